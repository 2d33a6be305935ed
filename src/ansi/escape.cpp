#include "ansi/escape.h"

#include <array>

#include "editor/drawing.h"
#include "screen/console.h"

Attr load_attr = 0;
std::uint8_t saved_x = 0, saved_y = 0;

namespace {

constexpr int max_params = max_escape_params;
constexpr int max_param_text = 9;

// While the view has scrolled by fewer than 20 lines, rows named in the file
// count from the drawing's first line, so art that positions its rows
// absolutely still lands on the lines it was drawn for.
int row_offset() { return top_line < 20 ? top_line : 0; }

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
    for (int i = 0; i < count; ++i) select_rendition(params[i]);
}

void carry_out_control(std::uint8_t command, const EscapeParams& params, int count) {
    const int offset = row_offset();
    int n = params[0];
    const int m = params[1];
    if (command >= 'A' && command <= 'D' && n == 0) n = 1;
    // gotoxy ignores a target outside the load window, so no move needs a
    // range check of its own: the cursor simply stays.
    switch (command) {
    // Relative moves count from the cursor, wherever the view stands.
    case 'A': gotoxy(wherex(), wherey() - n); break;
    case 'B': gotoxy(wherex(), wherey() + n); break;
    case 'C': gotoxy(wherex() + n, wherey()); break;
    case 'D': gotoxy(wherex() - n, wherey()); break;
    case 'H':
    case 'f': gotoxy(m, n - offset); break;
    case 'J':
        if (n == 2) clrscr();
        break;
    case 'K':
    case 'k': clreol(); break;
    case 'm': select_rendition(params, count); break;
    case 's':
        saved_x = static_cast<std::uint8_t>(wherex());
        saved_y = static_cast<std::uint8_t>(wherey());
        break;
    // Back to the very place s saved, which is already a window row.
    case 'u': gotoxy(saved_x, saved_y); break;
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
