// The two colour pickers: pop-ups that choose the editor's drawing colours
// with the arrow keys or a click on a swatch; and the colour pick-up.
#pragma once

#include "editor/drawing.h"

void pick_foreground(Drawing& d);
void pick_background(Drawing& d);
// The colours of cell `col` (1..80) of line `line` become the ones the
// editor writes with, as the pickers would have chosen them (Alt-P, a
// right click).
void pick_up_colours(Drawing& d, int line, int col);
