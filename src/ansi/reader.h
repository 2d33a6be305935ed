// The load command: asks for a file's name on the prompt line, opens it, and
// feeds it through the byte interpreter (feed.h) into the drawing; a name
// that cannot be opened gets the error box and leaves the drawing as it was.
#pragma once

#include "editor/drawing.h"

void load_ansi(Drawing& d);
