// Row 25 while editing, and the sixteen sets of extended characters.
#pragma once

#include <array>
#include <cstdint>

#include "editor/drawing.h"

extern const std::array<std::array<std::uint8_t, 8>, 16> char_sets;

void draw_status_line(const Drawing& d);
// F10 (forward) and F9: the set after and before, round from P back to A.
void step_char_set(Drawing& d, bool forward);
