#include "ansi/feed.h"

#include "ansi/encoder.h"
#include "ansi/escape.h"
#include "editor/drawing.h"
#include "screen/console.h"

namespace {

// The sequence being collected (ESC, "[" and what follows, always ended by a
// 0 inside the buffer), and the lead-in byte whose digit is awaited, or 0.
std::array<std::uint8_t, max_sequence_bytes> esc_buf{};
std::uint8_t esc_len = 0;
std::uint8_t wwiv_pending = 0;

// What is left of the file's art, before its end-of-file byte and trailer.
std::uint64_t art_left = 0;

// The ESC, the "[" and 77 more bytes, with room left for the closing 0.
constexpr std::uint8_t esc_full = max_sequence_bytes - 1;

constexpr std::uint8_t ctrl_c = wwiv_ctrl_c, ctrl_p = wwiv_ctrl_p, esc = 27;

bool is_final(std::uint8_t b) { return b >= 'A' && b <= 127 && b != '['; }

// The view follows the cursor when it stands off the view's rows: on the
// load window's last row, or above the window where the BIOS may have put
// it. At the lowest view that last row is the buffer's last line, where the
// cursor stays, every byte then taking the careful road.
[[gnu::noinline]] void follow_load_edge(int row) {
    follow_load_view();
    at_drawing_end = cur_y == view_rows + 1;
    if (!at_drawing_end) below_drawing = false;
    if (cur_y != row) {
        cur_x = wherex();
        gotoxy(cur_x, cur_y);
    }
}

// The same for every byte of the file, where it has to be cheap: the row is
// taken, and cur_x and the cursor only when the row changed; the last follow
// of a load loop takes cur_x from the screen.
inline void follow_load_cursor_fast() {
    const int row = wherey();
    cur_y = row;
    if (static_cast<unsigned>(row - 1) >= view_rows) follow_load_edge(row);
}

void follow_load_cursor() {
    if (below_glyphs != 0) settle_below();
    follow_load_cursor_fast();
    cur_x = wherex();
}

// A glyph on the buffer's last line or below it. Below nothing is drawn but
// the cursor moves on as the glyph would take it; in column 80 of the last
// line the glyph is drawn in place and the cursor goes below the drawing,
// where a wrap would have scrolled the load window.
[[gnu::noinline]] void draw_at_end(std::uint8_t glyph) {
    if (below_drawing) {
        ++below_glyphs;
        return;
    }
    if (wherex() < screen_cols) {
        putch(glyph);
        return;
    }
    putch_in_place(glyph);
    next_line_below();
}

inline void draw(std::uint8_t glyph) {
    if (at_drawing_end)
        draw_at_end(glyph);
    else
        putch(glyph);
}

// A line feed in a file ends its line, as CR LF does: art stored with bare
// line feeds is drawn as its artist saw it, not as a staircase. From the
// buffer's last line it goes below the drawing.
void line_end() {
    if (at_drawing_end) {
        if (below_glyphs != 0) settle_below();
        next_line_below();
        return;
    }
    putch('\r');
    putch('\n');
}

// feed_char's steps, kept inline so the load loop pays no call per byte.
inline void feed(std::uint8_t byte) {
    // Most bytes of real art are glyphs outside any sequence or colour code;
    // every byte above ESC that arrives then has nothing to do but be drawn.
    if (byte > esc && (esc_len | wwiv_pending | at_drawing_end) == 0) {
        putch(byte);
        return;
    }
    if (wwiv_pending) {
        const std::uint8_t lead_in = wwiv_pending;
        wwiv_pending = 0;
        if (byte >= '0' && byte <= '8') {
            textattr(wwiv_color_attrs[byte == '8' ? 0 : byte - '0']);  // "8" is light grey, as "0" is
            return;
        }
        // Without its digit the byte was no colour code but the heart or the
        // arrow that bytes 3 and 16 show, common in scene art and typed with
        // Ctrl-C and Ctrl-P. It is drawn where it came, and the byte after it
        // goes its own way; inside a sequence it is simply left out.
        if (esc_len == 0) {
            draw(lead_in);
            follow_load_cursor_fast();
        }
    }
    if (byte == ctrl_c || byte == ctrl_p) {
        wwiv_pending = byte;
        return;
    }
    if (esc_len != 0) {
        if (byte == 0) return;
        // A full esc_buf takes no more bytes, but the sequence still runs to
        // its final byte, the way a terminal swallows an over-long control
        // sequence. run_escape then finds a last stored byte that is no
        // command (a final byte would have ended the sequence) and does
        // nothing but end it.
        if (esc_len < esc_full) {
            esc_buf[esc_len++] = byte;
            esc_buf[esc_len] = 0;
        }
        if (is_final(byte) || esc_buf[1] != '[') {
            const int length = esc_len;
            esc_len = 0;
            run_escape(esc_buf.data(), length);
        }
        return;
    }
    if (byte == esc) {
        esc_buf[0] = esc;
        esc_buf[1] = 0;
        esc_len = 1;
        return;
    }
    switch (byte) {
    case 0: return;
    case 7:
    case 8:
    case '\r':
        if (below_glyphs != 0) settle_below();
        putch(byte);
        return;
    case '\n': line_end(); return;
    default: draw(byte);
    }
}

// The reference loop: before each byte the view follows the cursor, then
// the byte goes through feed_char's steps.
void feed_block(const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        follow_load_cursor_fast();
        feed(bytes[i]);
    }
}

// The fast loop below gives the same effects as the reference loop, taking
// the common cases of real art a piece at a time instead of a byte at a time.

// Bytes drawn as glyphs when no sequence or lead-in is pending: all but
// byte 0, the lead-ins, the console's controls and ESC.
constexpr std::array<bool, 256> glyph_bytes = [] {
    std::array<bool, 256> t{};
    t.fill(true);
    for (const std::uint8_t b : {std::uint8_t{0}, ctrl_c, std::uint8_t{7}, std::uint8_t{8}, std::uint8_t{10}, std::uint8_t{13}, ctrl_p, esc})
        t[b] = false;
    return t;
}();

// The common form of a control sequence, ESC "[" digits and ";" then a final
// byte, read straight from the input and carried out; returns the bytes it
// took, or 0 when the bytes here are not that form, are cut off by the end
// of the block, or would not fit in esc_buf (which the reference loop then
// handles: a sequence over 79 bytes is dropped, not carried out).
std::size_t run_plain_sequence(const std::uint8_t* bytes, std::size_t count) {
    const std::size_t end = count < esc_full ? count : esc_full;
    if (end < 3 || bytes[1] != '[') return 0;
    // Most of real art's sequences set one colour, ESC [ 37 m and the like;
    // they are taken whole, the rest digit by digit below.
    const auto digit = [](std::uint8_t b) { return static_cast<unsigned>(b - '0') <= 9; };
    if (end >= 5 && bytes[4] == 'm' && digit(bytes[2]) && digit(bytes[3])) {
        select_rendition((bytes[2] - '0') * 10 + (bytes[3] - '0'));
        textattr(load_attr);
        return 5;
    }
    if (end >= 4 && bytes[3] == 'm' && digit(bytes[2])) {
        select_rendition(bytes[2] - '0');
        textattr(load_attr);
        return 4;
    }
    EscapeParams params{};
    int found = 0;
    // Digits past a parameter's ninth and parameters past the tenth are
    // dropped, as the interpreter drops them.
    std::uint32_t value = 0;
    int digits = 0;
    const auto store = [&] {
        if (found < max_escape_params) params[found++] = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
        value = 0;
        digits = 0;
    };
    for (std::size_t i = 2; i < end; ++i) {
        const std::uint8_t b = bytes[i];
        if (b >= '0' && b <= '9') {
            if (digits < 9) value = value * 10 + (b - '0');
            ++digits;
        } else if (b == ';') {
            store();
        } else if (is_final(b)) {
            if (digits > 0) store();
            // Colour changes are most of the sequences in real art.
            if (b == 'm') {
                select_rendition(params, found);
                textattr(load_attr);
            } else {
                carry_out_control(b, params, found);
            }
            return i + 1;
        } else {
            return 0;
        }
    }
    return 0;
}

}  // namespace

void feed_char(std::uint8_t byte) { feed(byte); }

void feed_bytes(const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        // The view has something to do only while the cursor is off the
        // drawing's rows (on the prompt line, or above the window where the
        // BIOS may have put it), and not on the buffer's last line or below
        // it, where the view is at its lowest and stays. cur_y is left as it
        // stands in between: only following the cursor reads it, and every
        // load loop ends by taking it from the screen.
        if (static_cast<unsigned>(wherey() - 1) >= view_rows && !at_drawing_end) follow_load_cursor_fast();
        if ((esc_len | wwiv_pending) == 0) {
            const std::uint8_t b = bytes[i];
            // A glyph moves the cursor along its row and at most wraps it to
            // the next, so a run of them within one row needs the view to
            // follow only after it.
            if (glyph_bytes[b]) {
                int most = count - i < screen_cols ? static_cast<int>(count - i) : screen_cols;
                if (at_drawing_end) {
                    // Below the drawing a run is dropped whole; on its last
                    // line it stops short of column 80, whose glyph sends the
                    // cursor below.
                    if (below_drawing) {
                        const std::size_t from = i;
                        while (i < count && glyph_bytes[bytes[i]]) ++i;
                        below_glyphs += static_cast<int>(i - from);
                        continue;
                    }
                    if (screen_cols - wherex() < most) most = screen_cols - wherex();
                }
                if (most > 0) {
                    i += static_cast<std::size_t>(putch_run(bytes + i, most, glyph_bytes));
                    continue;
                }
            } else if (b == esc) {
                if (const std::size_t used = run_plain_sequence(bytes + i, count - i)) {
                    i += used;
                    continue;
                }
            }
        }
        feed(bytes[i++]);
    }
}

Collector collector_state() { return Collector{esc_buf, esc_len, wwiv_pending}; }

void set_collector_state(const Collector& c) {
    esc_buf = c.sequence;
    esc_len = c.length;
    wwiv_pending = c.lead_in;
}

void begin_load() {
    esc_len = 0;
    esc_buf[0] = 0;
    wwiv_pending = 0;
    load_attr = 7;
    saved_col = 1, saved_line = 0;
    below_drawing = at_drawing_end = false;
    below_line = buffer_lines;
    below_glyphs = 0;
    art_left = 0;
}

void begin_art(std::uint64_t art_bytes) {
    textattr(load_attr);
    art_left = art_bytes;
}

void feed_art(const std::uint8_t* bytes, std::size_t count) {
    const std::size_t n = count < art_left ? count : static_cast<std::size_t>(art_left);
    art_left -= n;
    feed_bytes(bytes, n);
}

void load_bytes(const std::uint8_t* bytes, std::size_t count) {
    feed_bytes(bytes, count);
    follow_load_cursor();
}

void load_bytes_one_at_a_time(const std::uint8_t* bytes, std::size_t count) {
    feed_block(bytes, count);
    follow_load_cursor();
}

void end_load() {
    // A file's last byte cannot be a lead-in with its digit still to come.
    if (wwiv_pending && esc_len == 0) draw(wwiv_pending);
    wwiv_pending = 0;
    follow_load_cursor();
    end_load_view();
    gotoxy(cur_x, cur_y);
    below_drawing = at_drawing_end = false;
}
