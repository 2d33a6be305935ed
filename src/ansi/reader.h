// Loading an ANSI file onto the drawing window.
#pragma once

#include <array>
#include <cstdint>

extern std::array<std::uint8_t, 80> esc_buf;
extern std::uint8_t esc_len;
extern std::uint8_t wwiv_pending;

void load_ansi();
void feed_char(std::uint8_t byte);
