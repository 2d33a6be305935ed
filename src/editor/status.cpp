#include "editor/status.h"

#include "screen/console.h"
#include "screen/prompt.h"

namespace {

constexpr std::array<std::array<std::uint8_t, 8>, 16> make_char_sets() {
    std::array<std::array<std::uint8_t, 8>, 16> sets{};
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 8; ++i) sets[k][i] = static_cast<std::uint8_t>(128 + 8 * k + i);
    // 255 is a blank on the PC screen; the last slot gets the house glyph instead.
    sets[15][7] = 127;
    return sets;
}

// P counts pages of 25 lines from the top of the drawing.
constexpr int page_lines = 25;

// In iCE colours the status line says so right of the position, which
// never goes past column 64: from column 65, whatever the position's width.
constexpr int ice_mark_col = 65;
constexpr char ice_mark[] = " iCE";
constexpr int ice_mark_len = sizeof ice_mark - 1;
constexpr Attr ice_mark_attr = pc::light_cyan;

// Outside iCE colours row 25 right of the position keeps what it holds,
// except the mark itself, left there while iCE colours were on.
void show_ice_mark(bool ice) {
    if (ice) {
        gotoxy(ice_mark_col, prompt_row);
        textattr(ice_mark_attr);
        cputs(ice_mark);
        return;
    }
    Cell shown[ice_mark_len];
    gettext(ice_mark_col, prompt_row, ice_mark_col + ice_mark_len - 1, prompt_row, shown);
    for (int i = 0; i < ice_mark_len; ++i)
        if (!(shown[i] == Cell{static_cast<std::uint8_t>(ice_mark[i]), ice_mark_attr})) return;
    Cell blanks[ice_mark_len];
    for (Cell& c : blanks) c = Cell{' ', 0x0F};
    puttext(ice_mark_col, prompt_row, ice_mark_col + ice_mark_len - 1, prompt_row, blanks);
}

}  // namespace

const std::array<std::array<std::uint8_t, 8>, 16> char_sets = make_char_sets();

void draw_status_line(const Drawing& d) {
    // Unlike the other routines, this one gives back the attribute it found.
    WindowInfo found;
    gettextinfo(&found);
    enter_whole_screen();
    gotoxy(1, prompt_row);
    textcolor(2);
    textbackground(0);
    cprintf("Set:%c ", 'A' + d.char_set);
    for (int i = 1; i <= 8; ++i) {
        textcolor(14);
        cprintf("F%i:", i);
        textcolor(15);
        cprintf("%c ", char_sets[d.char_set][i - 1]);
    }
    textcolor(15);
    cprintf("  X:%i Y:%i P:%i  ", d.cur_x, d.top_line + d.cur_y, d.top_line / page_lines);
    // A name field or a question leaves its end right of the status text;
    // a line Alt-I or Alt-D moved through row 25 stays there.
    if (prompt_line_left_over()) clreol();
    show_ice_mark(d.ice);
    textattr(found.attribute);
    enter_drawing_window();
}

void step_char_set(Drawing& d, bool forward) {
    d.char_set = forward ? (d.char_set + 1) % 16 : (d.char_set + 15) % 16;
}
