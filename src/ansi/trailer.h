// SAUCE trailers: the comment block and the 128-byte record that scene art
// keeps after its end-of-file byte (Ctrl-Z). A load keeps the trailer as
// the drawing's and draws only the art before it; a save writes it back
// after the art.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/drawing.h"

constexpr std::uint8_t end_of_file_byte = 26;
constexpr std::size_t sauce_record_bytes = 128;

// Finds where the art of the open file `fd` ends: before a SAUCE trailer at
// the file's end, and before end-of-file padding, a Ctrl-Z followed by
// nothing but Ctrl-Z, CR, LF and blanks up to the trailer or the end. The
// trailer is put in `trailer` (length 0 when there is no record). Returns
// the number of bytes of art; when the file's size cannot be told, all of
// it is art.
std::uint64_t take_trailer(int fd, Trailer& trailer);

// Whether the trailer's record says iCE colours (TFlags bit 0: the blink
// bit means a bright background).
bool trailer_says_ice(const Trailer& trailer);

// The bytes that follow a saved drawing's art: a Ctrl-Z and the drawing's
// trailer as loaded, its record telling the art's size in bytes, a width of
// 80 and the number of lines written. Writes into `out`, which holds
// 1 + max_trailer_bytes; returns the count, 0 when the drawing has none.
std::size_t saved_trailer(const Trailer& trailer, std::uint64_t art_bytes, int lines, std::uint8_t* out);
