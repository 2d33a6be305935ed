// The byte interpreter: a file's bytes onto the load window. Ordinary bytes
// are drawn at the cursor, WWIV colour codes set the colour, and escape
// sequences are collected to their final byte and handed whole to the escape
// interpreter (escape.h). Before each byte the view follows the cursor, so a
// long file scrolls the drawing window as it loads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The longest sequence collected: ESC, "[" and 77 more bytes, and a 0 after
// them. Bytes past that are not collected, but the sequence still runs to
// its final byte.
constexpr std::size_t max_sequence_bytes = 80;

void feed_char(std::uint8_t byte);
// The bytes of one read of a file, as feed_char would take them one by one,
// common stretches of real art taken a piece at a time: what load_ansi runs
// each read through.
void feed_bytes(const std::uint8_t* bytes, std::size_t count);
// The load loop over bytes already in memory, with the load window set: each
// byte after the view has followed the cursor, and the view once more after
// the last: the loop load_ansi runs a file through, for the fuzzer and the
// benchmark to drive without a file.
void load_bytes(const std::uint8_t* bytes, std::size_t count);
// The same loop byte by byte, each byte through feed_char: the plain
// reference that the faster load_bytes must match exactly.
void load_bytes_one_at_a_time(const std::uint8_t* bytes, std::size_t count);
// Every load starts with the interpreter at rest: no sequence, no lead-in,
// load_attr 7 (light grey on black) and the saved place line 1, column 1.
void begin_load();
// The file is open: its first `art_bytes` bytes are the art, drawn from
// light grey on black; the end-of-file byte and the trailer after them are
// not drawn.
void begin_art(std::uint64_t art_bytes);
// One read of the file through feed_bytes, cut where the art ends.
void feed_art(const std::uint8_t* bytes, std::size_t count);
// After a file's last byte: a lead-in that no digit followed is drawn as the
// glyph it is, the view follows the cursor once more, and the cursor is
// back on the view's rows, as the editor has it.
void end_load();

// What the interpreter carries from one byte to the next: the sequence
// collected so far (length 0 outside one; a 0 follows its last byte) and the
// lead-in byte whose digit is awaited, or 0. Taken and put back whole by the
// tests and the fuzzer, which run the same bytes twice from one starting
// point and compare.
struct Collector {
    std::array<std::uint8_t, max_sequence_bytes> sequence;
    std::uint8_t length;
    std::uint8_t lead_in;
};
Collector collector_state();
void set_collector_state(const Collector& collector);
