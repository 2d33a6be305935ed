// SAUCE trailers: the comment block and the 128-byte record that scene art
// keeps after its end-of-file byte (Ctrl-Z). A load keeps the trailer as
// the drawing's (drawing_trailer) and draws only the art before it; a save
// writes it back after the art.
#pragma once

#include <cstddef>
#include <cstdint>

#include "types.h"

constexpr std::uint8_t end_of_file_byte = 26;
constexpr std::size_t sauce_record_bytes = 128;

// Finds where the art of the open file `fd` ends: before a SAUCE trailer
// at the file's end, and before the Ctrl-Z bytes that lead up to it or to
// the end of the file. The trailer becomes the drawing's (none when there
// is no record). Returns the number of bytes of art; when the file's size
// cannot be told, all of it is art.
std::uint64_t take_trailer(int fd);

// A Ctrl-Z as a file's last art byte would be read back as its end-of-file
// byte and the glyph lost. For the last line written (its cells up to column
// kept), the colour stated after such a glyph keeps it art: appends it to
// out (room for an SGR) and returns its length, else 0.
std::size_t keep_final_ctrl_z(const Cell* line, int kept, std::uint8_t* out);

// The bytes that follow a saved drawing's art: a Ctrl-Z and the drawing's
// trailer as loaded, its record telling the art's size in bytes, a width of
// 80 and the number of lines written. Writes into `out`, which holds
// 1 + max_trailer_bytes; returns the count, 0 when the drawing has none.
std::size_t saved_trailer(std::uint64_t art_bytes, int lines, std::uint8_t* out);
