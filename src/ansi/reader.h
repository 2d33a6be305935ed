// The load command: asks for a file's name on the prompt line, opens it, and
// feeds it through the byte interpreter (feed.h) into the drawing; a name
// that cannot be opened gets the error box and leaves the drawing as it was,
// and Esc at the name calls the load off.
#pragma once

#include "editor/drawing.h"

void load_ansi(Drawing& d);
// The file named on the command line, loaded as the command loads a file
// once it has the name: a name that is not there yet is a new drawing of
// that name, one that cannot be read gets the error box over the empty
// drawing. `name` is as the name field would hold it (disk/name_case.h).
void load_file_at_start(Drawing& d, const char* name);
