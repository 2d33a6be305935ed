/*
 * Encodes a drawing's lines one at a time and hands the bytes to a caller's sink. One ArtOut
 * carries the colour state, the byte count and the held padding from line to line, so
 * begin_art_out comes first, then the lines in order, then one closing call. Padding waits in the
 * held buffer until a later byte proves it is not the end of the art.
 */
#include "ansi/art.h"

#include <cstring>

#include "ansi/trailer.h"

namespace {

void pass_on(ArtOut& out, const std::uint8_t* bytes, std::size_t n) {
    if (n == 0) return;
    out.sink.put(out.sink.context, bytes, n);
    out.written += n;
}

}  // namespace

void begin_art_out(ArtOut& out, std::uint8_t lead_in, ArtSink sink) {
    out.sink = sink;
    out.lead_in = lead_in;
    out.state = fresh_sgr_state();
    out.held_length = 0;
    out.written = 0;
}

void put_art_line(ArtOut& out, const Cell* cells, int kept) {
    const std::size_t n = encode_line(out.state, cells, kept, out.lead_in, out.line.data());
    // Everything up to the line's last byte that is no padding goes on, and
    // what was held before it; the rest is held.
    std::size_t last = n;
    while (last > 0 && is_padding(out.line[last - 1])) --last;
    if (last > 0) {
        pass_on(out, out.held.data(), out.held_length);
        out.held_length = 0;
        pass_on(out, out.line.data(), last);
    }
    // A line that encodes to 12 bytes, the last 3 padding, sends 9 and holds 3; an all-padding
    // line only lengthens the held run.
    std::memcpy(out.held.data() + out.held_length, out.line.data() + last, n - last);
    out.held_length += n - last;
}

std::uint64_t end_art_out(ArtOut& out) {
    std::size_t ctrl_z = out.held_length;
    // Searches backwards, so it stops at the last Ctrl-Z held; held_length means none was found.
    for (std::size_t i = out.held_length; i > 0 && ctrl_z == out.held_length; --i)
        if (out.held[i - 1] == end_of_file_byte) ctrl_z = i - 1;
    if (ctrl_z == out.held_length) {
        pass_on(out, out.held.data(), out.held_length);
    } else {
        // No colour change stands in the held bytes, so the Ctrl-Z has the
        // colour of the last cell written.
        std::array<std::uint8_t, max_color_bytes> colour;
        pass_on(out, out.held.data(), ctrl_z + 1);
        pass_on(out, colour.data(), encode_whole_color(static_cast<Attr>(out.state.attr), colour.data()));
        pass_on(out, out.held.data() + ctrl_z + 1, out.held_length - ctrl_z - 1);
    }
    out.held_length = 0;
    return out.written;
}

int last_line_written(const Drawing& d) {
    const int last = cursor_line(d) - (d.cur_x == 1 ? 1 : 0);
    for (int n = buffer_lines - 1; n > last; --n)
        if (line_holds_anything(live_line(d, n), d.ice)) return n;
    return last < 0 ? 0 : last;
}

std::uint64_t end_drawing_out(ArtOut& out, const Drawing& d, int last, const RecordDate& date) {
    // Must precede the trailer: it flushes the held bytes, and its count, which excludes the
    // trailer, goes into it.
    const std::uint64_t art = end_art_out(out);
    static std::array<std::uint8_t, 1 + max_trailer_bytes> trailer;
    const std::size_t n = saved_trailer(d.trailer, d.ice, date, art, last + 1, trailer.data());
    if (n > 0) out.sink.put(out.sink.context, trailer.data(), n);
    return art + n;
}

std::uint64_t write_drawing(ArtOut& out, const Drawing& d, int last, const RecordDate& date, ArtSink sink) {
    begin_art_out(out, wwiv_off, sink);
    for (int n = 0; n <= last; ++n) {
        const Cell* cells = live_line(d, n);
        put_art_line(out, cells, last_kept_column(cells, d.ice));
    }
    return end_drawing_out(out, d, last, date);
}
