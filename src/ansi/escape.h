// Carrying out a collected escape sequence.
#pragma once

#include <cstdint>

#include "types.h"

extern Attr load_attr;
extern std::uint8_t saved_x, saved_y;

void run_escape();
void set_load_fg(std::uint8_t n);
void set_load_bg(std::uint8_t n);
