#include "ansi/escape.h"

#include <array>

#include "ansi/reader.h"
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

void run_escape() {
    // esc_buf always ends in a 0 within its 80 bytes; a length beyond that
    // cannot come from the reader, but must not lead the parse past the end.
    const int len = esc_len < esc_buf.size() ? esc_len : static_cast<int>(esc_buf.size()) - 1;
    if (len >= 3 && esc_buf[1] == '[') {
        EscapeParams params{};
        int count = 0;
        ParamText text;
        // Parameters past the tenth and characters past a text's ninth are
        // dropped, so an over-long parameter list can't reach past its storage.
        const auto store = [&] {
            const std::int16_t value = take_value(text);
            if (count < max_params) params[count++] = value;
        };
        for (int i = 2; i < len - 1; ++i) {
            if (esc_buf[i] == ';')
                store();
            else
                add_char(text, esc_buf[i]);
        }
        if (text.len > 0) store();
        esc_len = 0;
        carry_out_control(esc_buf[len - 1], params, count);
        return;
    }
    esc_len = 0;
    textattr(load_attr);
}
