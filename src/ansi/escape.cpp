#include "ansi/escape.h"

#include <array>

#include "editor/drawing.h"
#include "palette.h"
#include "screen/console.h"

Attr load_attr = 7;
int saved_col = 1, saved_line = 0;
bool below_drawing = false;
int below_line = buffer_lines;
int below_glyphs = 0;
bool at_drawing_end = false;

void settle_below() {
    const int at = wherex() - 1 + below_glyphs;
    below_glyphs = 0;
    below_line += at / screen_cols;
    gotoxy(at % screen_cols + 1, wherey());
}

int cursor_line() { return below_drawing ? below_line : top_line + wherey() - 1; }

void next_line_below() {
    below_line = below_drawing ? below_line + 1 : buffer_lines;
    below_drawing = true;
    gotoxy(1, wherey());
}

namespace {

constexpr int max_params = max_escape_params;
constexpr int max_param_text = 9;

constexpr int clamped(int v, int low, int high) { return v < low ? low : v > high ? high : v; }

// Rows in a file are lines of the whole picture, as every ANSI viewer takes
// them: the view moves to show the line, and a target past an edge stops at
// the edge.
void go_to(int line, int col);

// A relative move from below the drawing, or a return to a place saved
// there, that stays below it keeps the cursor there, on its line and in its
// column. Below the drawing is always past its last line, with the view at
// its lowest: from inside the drawing the cursor goes there first.
void go_to_or_below(int line, int col) {
    if (line < buffer_lines) {
        go_to(line, col);
        return;
    }
    if (!below_drawing) go_to(buffer_lines - 1, col);
    below_drawing = true;
    below_line = line;
    gotoxy(clamped(col, 1, screen_cols), wherey());
}

void go_to(int line, int col) {
    line = clamped(line, 0, buffer_lines - 1);
    below_drawing = false;
    const int row = show_load_line(line);
    gotoxy(clamped(col, 1, screen_cols), row);
    at_drawing_end = line == buffer_lines - 1;
}

// ESC [ 2 J: a picture has no screen apart from itself, so the whole of it
// is blanked, in the attribute in force, and the cursor and the view go home.
void blank_drawing() {
    WindowInfo info;
    gettextinfo(&info);
    blank_whole_drawing(info.attribute);
    clrscr();
    below_drawing = at_drawing_end = false;
}

constexpr bool is_channel(int v) { return v >= 0 && v <= 255; }

// An extended colour onto load_attr: the foreground as the nearest of the
// sixteen, the background as the nearest of the eight dark ones; blink and
// the other half stay.
void set_load_rgb(bool foreground, int r, int g, int b) {
    if (!is_channel(r) || !is_channel(g) || !is_channel(b)) return;
    if (foreground)
        load_attr = static_cast<Attr>((load_attr & 0xF0) | nearest_pc_colour(r, g, b, 16));
    else
        load_attr = static_cast<Attr>((load_attr & 0x8F) | nearest_pc_colour(r, g, b, 8) << 4);
}

void set_load_rgb(bool foreground, unsigned rgb) {
    set_load_rgb(foreground, static_cast<int>(rgb >> 16), static_cast<int>(rgb >> 8 & 0xFF), static_cast<int>(rgb & 0xFF));
}

// SGR 38 or 48 at params[at - 1]: "5;n" (the 256-colour palette) or
// "2;r;g;b" take their numbers with them; another form takes only its own
// number, and a form cut short changes nothing. Returns the numbers taken
// after the 38 or 48.
[[gnu::noinline]] int extended_colour(bool foreground, const EscapeParams& params, int at, int count) {
    if (at >= count) return 0;
    const int form = params[at];
    if (form == 5) {
        if (at + 1 >= count) return count - at;
        if (is_channel(params[at + 1])) set_load_rgb(foreground, palette256_rgb(params[at + 1]));
        return 2;
    }
    if (form == 2) {
        if (at + 3 >= count) return count - at;
        set_load_rgb(foreground, params[at + 1], params[at + 2], params[at + 3]);
        return 4;
    }
    return 1;
}

// What each SGR code up to 47 does to load_attr: keep some bits, set
// others. Code 7 swaps the colours and is done apart; codes the table does
// not name do nothing.
struct SgrStep {
    Attr keep, set;
};

// The steps of SGR 30-37 and 40-47: bits 0-2 (the foreground without its
// bright bit), or bits 4-6 (the background), become PC colour n.
constexpr SgrStep set_load_fg(std::uint8_t n) { return {0xF8, static_cast<Attr>(n & 0x07)}; }
constexpr SgrStep set_load_bg(std::uint8_t n) { return {0x8F, static_cast<Attr>((n & 0x07) << 4)}; }

constexpr std::array<SgrStep, 48> sgr_steps = [] {
    std::array<SgrStep, 48> t{};
    for (SgrStep& step : t) step = {0xFF, 0};
    t[0] = {0, 7};
    t[1] = {0xFF, 0x08};
    t[5] = {0xFF, 0x80};
    t[8] = {0, 0};
    for (int d = 0; d < 8; ++d) {
        t[30 + d] = set_load_fg(static_cast<std::uint8_t>(ansi_digit(d)));
        t[40 + d] = set_load_bg(static_cast<std::uint8_t>(ansi_digit(d)));
    }
    return t;
}();

bool is_space(std::uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); }
bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// A parameter text, converted as it is read one character at a time: leading
// blanks, a sign, then digits up to the first other character. Nine
// characters cannot overflow the 32 bits the value is gathered in.
enum class Phase : std::uint8_t { leading, digits, done };
struct ParamText {
    int len = 0;
    Phase phase = Phase::leading;
    bool negative = false;
    std::uint32_t value = 0;
};

void add_char(ParamText& t, std::uint8_t c) {
    if (t.len == max_param_text) return;
    ++t.len;
    if (t.phase == Phase::leading) {
        if (is_space(c)) return;
        t.phase = Phase::digits;
        if (c == '+' || c == '-') {
            t.negative = c == '-';
            return;
        }
    }
    if (t.phase == Phase::digits) {
        if (is_digit(c))
            t.value = t.value * 10 + (c - '0');
        else
            t.phase = Phase::done;
    }
}

// The parameter's value, cut to its low 16 bits as the PC's integers are;
// the text starts afresh.
std::int16_t take_value(ParamText& t) {
    const std::uint32_t v = t.negative ? 0u - t.value : t.value;
    t = ParamText{};
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
}

}  // namespace

void select_rendition(int p) {
    if (p == 7) {
        load_attr = static_cast<Attr>((load_attr & 0x88) | ((load_attr & 0x07) << 4) | ((load_attr >> 4) & 0x07));
    } else if (p >= 0 && p < static_cast<int>(sgr_steps.size())) {
        const SgrStep step = sgr_steps[p];
        load_attr = static_cast<Attr>((load_attr & step.keep) | step.set);
    }
}

void select_rendition(const EscapeParams& params, int count) {
    if (count == 0) count = 1;
    for (int i = 0; i < count; ++i) {
        const int p = params[i];
        if (p == 38 || p == 48) [[unlikely]]
            i += extended_colour(p == 38, params, i + 1, count);
        else
            select_rendition(p);
    }
}

void carry_out_control(std::uint8_t command, const EscapeParams& params, int count) {
    if (below_glyphs != 0) settle_below();
    int n = params[0];
    const int m = params[1];
    if (command >= 'A' && command <= 'D' && n == 0) n = 1;
    switch (command) {
    // From inside the drawing a move stops at its edges (a count past 16
    // bits makes A go down); below it, the cursor goes on as over a longer
    // picture.
    case 'A': (below_drawing ? go_to_or_below : go_to)(cursor_line() - n, wherex()); break;
    case 'B': (below_drawing ? go_to_or_below : go_to)(cursor_line() + n, wherex()); break;
    // Along the row, below the drawing too: the line stays what it is.
    case 'C': gotoxy(clamped(wherex() + n, 1, screen_cols), wherey()); break;
    case 'D': gotoxy(clamped(wherex() - n, 1, screen_cols), wherey()); break;
    // A missing or 0 row or column is the first.
    case 'H':
    case 'f': go_to((n < 1 ? 1 : n) - 1, m < 1 ? 1 : m); break;
    case 'J':
        if (n == 2) blank_drawing();
        break;
    case 'K':
    case 'k':
        if (!below_drawing) clreol();
        break;
    case 'm': select_rendition(params, count); break;
    case 's':
        saved_col = wherex();
        saved_line = cursor_line();
        break;
    case 'u': go_to_or_below(saved_line, saved_col); break;
    // The 24-bit colour some editors write: ESC [ 0 ; r ; g ; b t for the
    // background, ESC [ 1 ; r ; g ; b t for the foreground.
    case 't':
        if (count >= 4 && (n == 0 || n == 1)) set_load_rgb(n == 1, params[1], params[2], params[3]);
        break;
    default: break;
    }
    textattr(load_attr);
}

// Out of line on purpose: it ends a sequence, not every byte, and inlined
// into the byte interpreter it made feed too large to stay inline in the
// load loops, which then paid a call per byte.
[[gnu::noinline]] void run_escape(const std::uint8_t* sequence, int length) {
    if (length >= 3 && sequence[1] == '[') {
        EscapeParams params{};
        int count = 0;
        ParamText text;
        // Parameters past the tenth and characters past a text's ninth are
        // dropped, so an over-long parameter list can't reach past its storage.
        const auto store = [&] {
            const std::int16_t value = take_value(text);
            if (count < max_params) params[count++] = value;
        };
        for (int i = 2; i < length - 1; ++i) {
            if (sequence[i] == ';')
                store();
            else
                add_char(text, sequence[i]);
        }
        if (text.len > 0) store();
        carry_out_control(sequence[length - 1], params, count);
        return;
    }
    textattr(load_attr);
}
