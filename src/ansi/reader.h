// Loading an ANSI file onto the drawing window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "editor/drawing.h"

extern std::array<std::uint8_t, 80> esc_buf;
extern std::uint8_t esc_len;
extern std::uint8_t wwiv_pending;  // the lead-in byte whose digit is awaited, or 0

void load_ansi();
void feed_char(std::uint8_t byte);
// The load loop over bytes already in memory, with the load window set: each
// byte after the view has followed the cursor, and the view once more after
// the last: the loop load_ansi runs a file through, for the fuzzer and the
// benchmark to drive without a file.
void load_bytes(const std::uint8_t* bytes, std::size_t count);
// The same loop byte by byte, each byte through feed_char: the plain
// reference that the faster load_bytes must match exactly.
void load_bytes_one_at_a_time(const std::uint8_t* bytes, std::size_t count);
// Every load starts with the interpreter at rest: no sequence, no lead-in,
// load_attr 0 and the saved place 0, 0.
void begin_load();
// After a file's last byte: a lead-in that no digit followed is drawn as the
// glyph it is, and the view follows the cursor once more.
void end_load();
