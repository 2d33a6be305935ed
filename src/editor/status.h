// Row 25 while editing, and the sixteen sets of extended characters.
#pragma once

#include <array>
#include <cstdint>

extern const std::array<std::array<std::uint8_t, 8>, 16> char_sets;

void draw_status_line();
// F1..F10 in the editor: scan codes 0x3B..0x44.
void function_key(std::uint8_t scan);
