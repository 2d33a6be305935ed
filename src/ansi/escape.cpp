#include "ansi/escape.h"

#include <algorithm>
#include <array>

#include "palette.h"

namespace {

// The nearest PC colour of each entry of the 256-colour palette, among the
// sixteen and among the eight dark ones: worked out once, at compile time.
template <int colours>
constexpr std::array<std::uint8_t, 256> nearest_of_palette = [] {
    std::array<std::uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(nearest_pc_colour(palette256_rgb(i), colours));
    return t;
}();

// Art that gives every cell a 24-bit colour gives the same few colours
// again and again: the last answers are kept, so that each colour's
// distances are worked out once, not once per cell.
int nearest_rgb(unsigned rgb, int colours) {
    struct Memo {
        unsigned key;  // rgb | colours << 24, and bit 31 for a used slot
        std::uint8_t pc;
    };
    static std::array<Memo, 64> memo{};
    const unsigned key = rgb | static_cast<unsigned>(colours) << 24 | 1u << 31;
    Memo& m = memo[(rgb * 2654435761u) >> 26];
    if (m.key != key) m = Memo{key, static_cast<std::uint8_t>(nearest_pc_colour(rgb, colours))};
    return m.pc;
}

constexpr bool is_channel(int v) { return v >= 0 && v <= 255; }

// A PC colour as the foreground, or as the background: one of the eight
// dark ones, or in iCE colours one of sixteen, the bright ones through the
// blink bit.
void set_foreground(AnsiLoad& s, int pc) { s.load_attr = static_cast<Attr>((s.load_attr & 0xF0) | pc); }
void set_background(AnsiLoad& s, int pc) {
    Attr a = static_cast<Attr>((s.load_attr & 0x8F) | (pc & 7) << 4);
    if (s.ice) a = static_cast<Attr>((a & 0x7F) | (pc & 8 ? blink_bit : 0));
    s.load_attr = a;
}
void set_rgb(AnsiLoad& s, bool foreground, unsigned rgb) {
    if (foreground)
        set_foreground(s, nearest_rgb(rgb, 16));
    else
        set_background(s, nearest_rgb(rgb, s.ice ? 16 : 8));
}
void set_rgb(AnsiLoad& s, bool foreground, int r, int g, int b) {
    if (is_channel(r) && is_channel(g) && is_channel(b))
        set_rgb(s, foreground, static_cast<unsigned>(r) << 16 | static_cast<unsigned>(g) << 8 | static_cast<unsigned>(b));
}

// SGR 38 or 48 at params[at - 1]: "5;n" (the 256-colour palette) or
// "2;r;g;b" take their numbers with them; another form takes only its own
// number, and a form cut short changes nothing. Returns the numbers taken
// after the 38 or 48.
[[gnu::noinline]] int extended_colour(AnsiLoad& s, bool foreground, const EscapeParams& params, int at, int count) {
    if (at >= count) return 0;
    const int form = params[at];
    if (form == 5) {
        if (at + 1 >= count) return count - at;
        const int index = params[at + 1];
        if (is_channel(index)) {
            if (foreground)
                set_foreground(s, nearest_of_palette<16>[index]);
            else
                set_background(s, s.ice ? nearest_of_palette<16>[index] : nearest_of_palette<8>[index]);
        }
        return 2;
    }
    if (form == 2) {
        if (at + 3 >= count) return count - at;
        set_rgb(s, foreground, params[at + 1], params[at + 2], params[at + 3]);
        return 4;
    }
    return 1;
}

bool is_space(std::uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); }

// The string introducers: ESC then ] (OSC), P (DCS), _ (APC), ^ (PM), X (SOS).
bool starts_string(std::uint8_t c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }

// The careful reading of the parameters (see escape.h), for text that is
// not digits and ";" alone.
int read_parameters(const std::uint8_t* text, int length, EscapeParams& params) {
    int count = 0;
    for (int i = 0;;) {
        // One parameter, up to the next ";" or the end, from its first nine bytes.
        const int start = i;
        while (i < length && text[i] != ';') ++i;
        const int end = i - start > max_param_text ? start + max_param_text : i;
        int k = start;
        while (k < end && is_space(text[k])) ++k;
        bool negative = false;
        if (k < end && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
        int value = 0;  // nine digits fit
        while (k < end && is_digit(text[k])) value = value * 10 + (text[k++] - '0');
        const bool last = i == length;
        if (last && i == start) return count;  // nothing after the last ";"
        if (count < max_escape_params)
            params[count++] = static_cast<std::int16_t>(std::clamp(negative ? -value : value, -32768, 32767));
        if (last) return count;
        ++i;  // the ";"
    }
}

// Select graphic rendition: each parameter in turn changes load_attr; no
// parameters at all mean a reset, as a single 0 would. Then the sequence
// ends as every sequence ends: glyphs are drawn in load_attr again.
void select_graphic_rendition(AnsiLoad& s, const EscapeParams& params, int count) {
    if (count == 0) count = 1;
    for (int i = 0; i < count; ++i) {
        const int p = params[i];
        if (p == 38 || p == 48)
            i += extended_colour(s, p == 38, params, i + 1, count);
        else
            select_rendition(s.load_attr, s.negative, s.ice, p);
    }
    end_sequence(s);
}

}  // namespace

void carry_out_control(AnsiLoad& s, std::uint8_t command, const EscapeParams& params, int count, bool bare) {
    // SGR: colour changes are most of the sequences of real art.
    if (command == 'm') [[likely]] {
        select_graphic_rendition(s, params, count);
        return;
    }
    int n = params[0];
    const int m = params[1];
    if (command >= 'A' && command <= 'D' && n == 0) n = 1;
    const bool below = s.line >= buffer_lines;
    switch (command) {
    // CUU, CUD: from inside the drawing a move stops at its edges; from
    // below it the cursor goes on as over a taller picture.
    case 'A': (below ? go_to_or_below : go_to)(s, s.line - n, s.col); break;
    case 'B': (below ? go_to_or_below : go_to)(s, s.line + n, s.col); break;
    // CUF, CUB: along the row, below the drawing too.
    case 'C': s.col = std::clamp(s.col + n, 1, screen_cols); break;
    case 'D': s.col = std::clamp(s.col - n, 1, screen_cols); break;
    // CUP: a missing or 0 row or column is the first.
    case 'H':
    case 'f': go_to(s, (n < 1 ? 1 : n) - 1, m < 1 ? 1 : m); break;
    // ED: only the whole picture.
    case 'J':
        if (n == 2) blank_picture(s);
        break;
    // EL, whatever its parameter.
    case 'K':
    case 'k': blank_to_line_end(s); break;
    // SCP, RCP.
    case 's':
        s.saved_col = s.col;
        s.saved_line = s.line;
        break;
    case 'u': go_to_or_below(s, s.saved_line, s.saved_col); break;
    // The 24-bit colour some editors write: ESC [ 0 ; r ; g ; b t for the
    // background, ESC [ 1 ; r ; g ; b t for the foreground.
    case 't':
        if (count >= 4 && (n == 0 || n == 1)) set_rgb(s, n == 1, params[1], params[2], params[3]);
        break;
    // ESC [ M and ESC [ N alone may start ANSI music: what follows is held
    // back until it shows.
    case 'M':
    case 'N': s.in_music = bare; break;
    default: break;
    }
    end_sequence(s);
}

// Out of line on purpose: it ends a sequence, not every byte, and inlined
// into the byte interpreter it made feed too large to stay inline in the
// load loops, which then paid a call per byte.
[[gnu::noinline]] void run_escape(AnsiLoad& s, const std::uint8_t* sequence, int length) {
    if (length >= 3 && sequence[1] == '[') {
        const std::uint8_t* text = sequence + 2;
        const int text_length = length - 3;
        const std::uint8_t command = sequence[length - 1];
        EscapeParams params{};
        int count;
        if (read_plain_parameters(text, text_length, params, count) != text_length) {
            // ESC [ ? 33 h and ESC [ ? 33 l: iCE colours on and off.
            if ((command == 'h' || command == 'l') && text_length == 3 && text[0] == '?' && text[1] == '3' &&
                text[2] == '3') {
                s.ice = command == 'h';
                end_sequence(s);
                return;
            }
            params = EscapeParams{};
            count = read_parameters(text, text_length, params);
        }
        carry_out_control(s, command, params, count, text_length == 0);
        return;
    }
    if (length == 2 && starts_string(sequence[1])) {
        s.string_left = max_string_bytes;
        s.string_esc = false;
    }
    end_sequence(s);
}
