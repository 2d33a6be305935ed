// A drawing's art as the bytes of an ANSI file, for the save, the rescue
// and anything else that writes a drawing out: each line as the encoder
// makes it, and nothing a reader would take for end-of-file padding at the
// end. Fixed memory only, so that a signal handler can use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "ansi/encoder.h"
#include "ansi/trailer.h"
#include "editor/drawing.h"

// Where the bytes go, a piece at a time and in order.
struct ArtSink {
    void (*put)(void* context, const std::uint8_t* bytes, std::size_t n);
    void* context;
};

// A reader takes a Ctrl-Z followed by nothing but Ctrl-Z, CR, LF and blanks
// for padding and draws none of it; the bytes since the last one that is
// none of those are held back until it is known whether the art ends there.
constexpr std::size_t max_held_art_bytes = buffer_lines * (screen_cols + 2);

struct ArtOut {
    ArtSink sink;
    std::uint8_t lead_in;
    SgrState state;
    std::array<std::uint8_t, max_line_bytes> line;
    std::array<std::uint8_t, max_held_art_bytes> held;
    std::size_t held_length;
    std::uint64_t written;  // bytes of art passed on so far
};

void begin_art_out(ArtOut& out, std::uint8_t lead_in, ArtSink sink);
// One line: its cells up to column `kept`, then its line end.
void put_art_line(ArtOut& out, const Cell* cells, int kept);
// The end of the art: a Ctrl-Z glyph that a reader would take for padding
// is followed by its colour, so that it stays art. Returns the art's size.
std::uint64_t end_art_out(ArtOut& out);

// The last line a save writes: the text before the cursor (the cursor in
// column 1 ends it with the line above, anywhere else with its own line),
// but never short of the last line that holds anything (a cursor moved up
// to mend the top of a picture must not cut off its bottom), and at least
// the first line. A load leaves the cursor just after the art, so a load
// and a save give the file back without a line more.
int last_line_written(const Drawing& d);

// The end of the art of lines 0..last of `d` (end_art_out), then the
// drawing's trailer (a record made new is dated `date`) to the same sink.
// Returns the bytes of both.
std::uint64_t end_drawing_out(ArtOut& out, const Drawing& d, int last, const RecordDate& date);

// Lines 0..last of the drawing as they are now, in plain SGR, then its
// trailer, to `sink`. Returns the number of bytes.
std::uint64_t write_drawing(ArtOut& out, const Drawing& d, int last, const RecordDate& date, ArtSink sink);
