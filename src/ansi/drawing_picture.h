// The picture of a drawing, as Alt-G and `glyphmere --png` write it: the
// lines a save would write, drawn in the drawing's colours (iCE colours
// when the drawing is in them) through write_picture (picture.h).
#pragma once

#include "ansi/picture.h"
#include "editor/drawing.h"

// How many lines the picture holds: those a save writes (art.h's
// last_line_written).
int picture_line_count(const Drawing& d);

// Writes the picture to `target`, whole or not at all, as write_picture of
// lines does.
Picture write_drawing_picture(const Drawing& d, const char* target);
