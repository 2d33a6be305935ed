// Carrying out a collected escape sequence.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

extern Attr load_attr;
extern std::uint8_t saved_x, saved_y;

constexpr int max_escape_params = 10;
using EscapeParams = std::array<std::int16_t, max_escape_params>;

void run_escape();
// Carries out the command of a control sequence (ESC [ ... command) with
// the parameters already read, then ends it as every sequence ends: the
// text attribute becomes load_attr. For a reader that reads the common
// sequences straight from its input.
void carry_out_control(std::uint8_t command, const EscapeParams& params, int count);
void set_load_fg(std::uint8_t n);
void set_load_bg(std::uint8_t n);
