// Saving the drawing as an ANSI file.
#pragma once

#include "editor/drawing.h"

void save_ansi(Drawing& d);
