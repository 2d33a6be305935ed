#include "ansi/feed.h"

#include <algorithm>
#include <cstring>

#include "ansi/encoder.h"
#include "ansi/escape.h"
#include "screen/console.h"

namespace {

constexpr std::uint8_t ctrl_c = wwiv_ctrl_c, ctrl_p = wwiv_ctrl_p, esc = 27, bel = 7, ctrl_n = 14;

// The ESC, the "[" and 77 more bytes, with room left for the closing 0.
constexpr std::uint8_t esc_full = max_sequence_bytes - 1;

bool is_final(std::uint8_t b) { return b >= 'A' && b <= 127 && b != '['; }

// What a byte does outside a sequence, a string, music or a pending
// lead-in: one table for both load loops.
enum class ByteRole : std::uint8_t { glyph, lead_in, escape, bell, backspace, line_feed, carriage_return };

constexpr std::array<ByteRole, 256> byte_roles = [] {
    std::array<ByteRole, 256> t{};
    t.fill(ByteRole::glyph);
    t[ctrl_c] = t[ctrl_p] = ByteRole::lead_in;
    t[esc] = ByteRole::escape;
    t[bel] = ByteRole::bell;
    t[8] = ByteRole::backspace;
    t['\n'] = ByteRole::line_feed;
    t['\r'] = ByteRole::carriage_return;
    return t;
}();

bool at_rest(const AnsiLoad& s) { return (s.length | s.lead_in | s.string_left | s.in_music) == 0; }

// Inside a sequence every byte but 0 and the lead-ins is collected, until a
// final byte, or at once when the ESC is not followed by "[". A full buffer
// takes no more bytes, but the sequence still runs to its final byte, the
// way a terminal swallows an over-long control sequence, and run_escape
// then finds a last stored byte that is no command.
void collect(AnsiLoad& s, std::uint8_t byte) {
    if (byte == 0) return;
    if (s.length < esc_full) {
        s.sequence[s.length++] = byte;
        s.sequence[s.length] = 0;
    }
    if (is_final(byte) || s.sequence[1] != '[') {
        const int length = s.length;
        s.length = 0;
        run_escape(s, s.sequence.data(), length);
        std::fill_n(s.sequence.begin(), length + 1, std::uint8_t{0});
    }
}

// A string runs to BEL or ST (ESC \), to the end of the file, or for as
// long as it may; an ESC followed by anything but "\" ends it and starts a
// sequence of its own.
void pass_string(AnsiLoad& s, std::uint8_t byte) {
    if (s.string_esc) {
        s.string_esc = false;
        s.string_left = 0;
        if (byte == '\\') return;
        s.sequence[0] = esc;
        s.length = 1;
        feed(s, byte);
        return;
    }
    if (byte == bel) {
        s.string_left = 0;
        return;
    }
    s.string_esc = byte == esc;
    if (--s.string_left == 0) s.string_esc = false;
}

// What ESC [ M held back was no tune: it is drawn as the text it is.
void draw_held_music(AnsiLoad& s) {
    std::array<std::uint8_t, max_music_bytes> held = s.music;
    const int n = s.music_length;
    s.in_music = false;
    s.music_length = 0;
    std::fill_n(s.music.begin(), n, std::uint8_t{0});
    for (int i = 0; i < n; ++i) feed(s, held[i]);
}

// A tune is text up to a Ctrl-N; anything else shows that it was none.
void hold_music(AnsiLoad& s, std::uint8_t byte) {
    if (byte == ctrl_n) {
        std::fill_n(s.music.begin(), s.music_length, std::uint8_t{0});
        s.music_length = 0;
        s.in_music = false;
        return;
    }
    if (byte >= ' ' && byte <= '~' && s.music_length < max_music_bytes) {
        s.music[s.music_length++] = byte;
        return;
    }
    draw_held_music(s);
    feed(s, byte);
}

// How many of the first n bytes are glyphs, all of them drawn one after
// another as they stand.
[[gnu::always_inline]] inline std::size_t run_of_glyphs(const std::uint8_t* bytes, std::size_t n) {
    // Most runs of real art are a few glyphs long: those are looked at one
    // by one, longer ones sixteen at a time.
    std::size_t i = 0;
    for (const std::size_t few = n < 8 ? n : 8; i < few; ++i)
        if (byte_roles[bytes[i]] != ByteRole::glyph) return i;
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Sixteen bytes at a time: a byte that is no glyph shows as 0xFF in the
    // mask, the first of them in its lowest set byte.
    using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
    while (i + 16 <= n) {
        Bytes16 x;
        std::memcpy(&x, bytes + i, 16);
        const auto mask = (x == ctrl_c) | (x == ctrl_p) | (x == esc) | (x == bel) | (x == 8) | (x == '\n') | (x == '\r');
        std::uint64_t low, high;
        std::memcpy(&low, &mask, 8);
        std::memcpy(&high, reinterpret_cast<const char*>(&mask) + 8, 8);
        if (low) return i + static_cast<std::size_t>(__builtin_ctzll(low) / 8);
        if (high) return i + 8 + static_cast<std::size_t>(__builtin_ctzll(high) / 8);
        i += 16;
    }
#endif
    while (i < n && byte_roles[bytes[i]] == ByteRole::glyph) ++i;
    return i;
}

}  // namespace

void feed(AnsiLoad& s, std::uint8_t byte) {
    if (s.in_music) {
        hold_music(s, byte);
        return;
    }
    if (s.string_left) {
        pass_string(s, byte);
        return;
    }
    if (s.lead_in) {
        const std::uint8_t lead_in = s.lead_in;
        s.lead_in = 0;
        if (byte >= '0' && byte <= '8') {
            s.attr = wwiv_color_attrs[byte == '8' ? 0 : byte - '0'];  // "8" is light grey, as "0" is
            return;
        }
        // Without its digit the byte was no colour code but the heart or the
        // arrow that bytes 3 and 16 show, common in scene art and typed with
        // Ctrl-C and Ctrl-P. It is drawn where it came, and the byte after it
        // goes its own way; inside a sequence it is simply left out.
        if (s.length == 0) put_glyph(s, lead_in);
    }
    if (byte == ctrl_c || byte == ctrl_p) {
        s.lead_in = byte;
        return;
    }
    if (s.length != 0) {
        collect(s, byte);
        return;
    }
    switch (byte_roles[byte]) {
    case ByteRole::escape:
        s.sequence[0] = esc;
        s.length = 1;
        return;
    case ByteRole::bell: putch(bel); return;
    case ByteRole::backspace:
        if (s.col > 1) --s.col;
        return;
    case ByteRole::carriage_return: s.col = 1; return;
    // A line feed ends its line, as CR LF does: art stored with bare line
    // feeds is drawn as its artist saw it, not as a staircase.
    case ByteRole::line_feed: next_line(s); return;
    default: put_glyph(s, byte);  // a NUL too: a blank cell, as the PC shows it
    }
}

void feed_one_at_a_time(AnsiLoad& s, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) feed(s, bytes[i]);
}

// The fast loop gives the same effects as feed byte by byte, taking the
// common cases of real art a piece at a time: runs of glyphs along a row
// (or, past the drawing's last line, whole), and control sequences read
// straight from the input when all of one is there and short enough to
// have been collected whole.
void feed_bytes(AnsiLoad& s, const std::uint8_t* bytes, std::size_t count) {
    std::size_t i = 0;
    while (i < count) {
        // At rest, nothing but glyph runs and the sequences read in place
        // change that, but ESC [ M starting music.
        while (i < count && at_rest(s)) {
            const std::uint8_t b = bytes[i];
            const ByteRole role = byte_roles[b];
            if (role == ByteRole::glyph) {
                if (s.line >= buffer_lines) {
                    const std::size_t n = run_of_glyphs(bytes + i, count - i);
                    pass_below(s, static_cast<int>(std::min<std::size_t>(n, 1u << 30)));
                    i += n;
                    continue;
                }
                const std::size_t room = static_cast<std::size_t>(screen_cols + 1 - s.col);
                const std::size_t n = run_of_glyphs(bytes + i, std::min(room, count - i));
                Cell* cells = &line_to_change(*s.drawing, s.line)[static_cast<std::size_t>(s.col - 1)];
                const Attr a = s.attr;
                for (std::size_t k = 0; k < n; ++k) cells[k] = Cell{bytes[i + k], a};
                s.col += static_cast<int>(n);
                if (s.col > screen_cols) next_line(s);
                i += n;
                continue;
            }
            if (role != ByteRole::escape || i + 2 >= count || bytes[i + 1] != '[') break;
            const std::uint8_t* sequence = bytes + i;
            const int end = static_cast<int>(std::min<std::size_t>(count - i, esc_full));
            // Most sequences of real art set one colour, ESC [ 3 7 m and the
            // like: one parameter of one or two digits, read at a glance (no
            // rule of longer parameters reaches one this short).
            if (end >= 4 && is_digit(sequence[2])) {
                int p = -1, length = 0;
                if (sequence[3] == 'm') {
                    p = sequence[2] - '0', length = 4;
                } else if (end >= 5 && is_digit(sequence[3]) && sequence[4] == 'm') {
                    p = (sequence[2] - '0') * 10 + (sequence[3] - '0'), length = 5;
                }
                if (p >= 0 && p != 38 && p != 48) {
                    select_rendition(s.load_attr, s.negative, s.ice, p);
                    end_sequence(s);
                    i += static_cast<std::size_t>(length);
                    continue;
                }
            }
            EscapeParams params{};
            int found;
            const int j = 2 + read_plain_parameters(sequence + 2, end - 2, params, found);
            if (j < end && is_final(sequence[j])) {
                carry_out_control(s, sequence[j], params, found, j == 2);
                i += static_cast<std::size_t>(j) + 1;
                continue;
            }
            // Anything else that would be collected whole is carried out as
            // collected.
            int k = j;
            while (k < end && !is_final(sequence[k]) && sequence[k] != 0 && byte_roles[sequence[k]] != ByteRole::lead_in)
                ++k;
            if (k >= end || !is_final(sequence[k])) break;
            run_escape(s, sequence, k + 1);
            i += static_cast<std::size_t>(k) + 1;
        }
        if (i < count) feed(s, bytes[i++]);
    }
}

AnsiLoad begin_load(Drawing& d, bool ice) {
    clear_drawing(d);
    AnsiLoad s;
    s.drawing = &d;
    s.ice = ice;
    return s;
}

void end_load(AnsiLoad& s) {
    if (s.in_music) draw_held_music(s);
    // A file's last byte cannot be a lead-in with its digit still to come.
    if (s.lead_in && s.length == 0) put_glyph(s, s.lead_in);
    s.lead_in = 0;
    Drawing& d = *s.drawing;
    settle_lines(d);
    // The editor's cursor never stands on line 249 or below it: it is on the
    // view's last row there.
    d.cur_x = s.col;
    d.cur_y = s.line >= buffer_lines - 1 ? view_rows : s.line - d.top_line + 1;
    set_ice(d, s.ice);
}

void show_loaded_drawing(const AnsiLoad& s) {
    const Drawing& d = *s.drawing;
    redraw_view(d);
    if (s.prompt_row != PromptRow::as_it_was) {
        BufferLine row;
        row.fill(s.prompt_row == PromptRow::blanked ? Cell{' ', s.prompt_attr} : blank_cell);
        puttext(1, prompt_row, screen_cols, prompt_row, row.data());
    }
    enter_load_window();
    textattr(s.attr);
    gotoxy(d.cur_x, d.cur_y);
}
