// The two colour pickers: pop-ups that choose the editor's drawing colours.
#pragma once

#include "editor/drawing.h"

void pick_foreground(Drawing& d);
void pick_background(Drawing& d);
