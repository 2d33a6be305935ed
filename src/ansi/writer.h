// Saving the drawing as an ANSI file.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

// The attributes WWIV colour digits 0..7 stand for.
extern const std::array<Attr, 8> wwiv_color_attrs;
// PC colour <-> ANSI colour digit; the mapping is its own inverse.
extern const char ansi_digit_map[9];

void save_ansi();
