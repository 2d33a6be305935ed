// Alt-G: the drawing as a PNG picture. Asks for the picture's name on the
// prompt line, offering the drawing's name with .png for its extension, and
// writes the picture of the lines a save would write (drawing_picture.h);
// row 25 then says what was written until the next key, or the error box
// gives the reason it was not. Esc at the name writes nothing.
#pragma once

#include "editor/drawing.h"

void export_picture(Drawing& d);
