#pragma once

#include "editor/drawing.h"

// The drawing mode: runs until Esc.
void edit_screen(Drawing& d);
