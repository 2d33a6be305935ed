// Saving the drawing as an ANSI file.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

// The attributes WWIV colour digits 0..7 stand for.
extern const std::array<Attr, 8> wwiv_color_attrs;

void save_ansi();
