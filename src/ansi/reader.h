// Loading an ANSI file onto the drawing window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

extern std::array<std::uint8_t, 80> esc_buf;
extern std::uint8_t esc_len;
extern std::uint8_t wwiv_pending;

void load_ansi();
void feed_char(std::uint8_t byte);
// The load loop over bytes already in memory, with the load window set: each
// byte after the view has followed the cursor, and the view once more after
// the last: the loop load_ansi runs a file through, for the fuzzer and the
// benchmark to drive without a file.
void load_bytes(const std::uint8_t* bytes, std::size_t count);
