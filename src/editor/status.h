// Row 25 while editing, and the sixteen sets of extended characters.
#pragma once

#include <array>
#include <cstdint>

#include "editor/drawing.h"

extern const std::array<std::array<std::uint8_t, 8>, 16> char_sets;

void draw_status_line(const Drawing& d);
// Function key n (1 to 10) in the editor: F1 to F8 write the current set's
// characters, F9 and F10 step to the set before and after.
void function_key(Drawing& d, int n);
