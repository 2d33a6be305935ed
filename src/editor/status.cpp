#include "editor/status.h"

#include "editor/drawing.h"
#include "screen/console.h"

namespace {

constexpr std::array<std::array<std::uint8_t, 8>, 16> make_char_sets() {
    std::array<std::array<std::uint8_t, 8>, 16> sets{};
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 8; ++i) sets[k][i] = static_cast<std::uint8_t>(128 + 8 * k + i);
    // 255 is a blank on the PC screen; the last slot gets the house glyph instead.
    sets[15][7] = 127;
    return sets;
}

WindowInfo status_info;

}  // namespace

const std::array<std::array<std::uint8_t, 8>, 16> char_sets = make_char_sets();

void draw_status_line() {
    gettextinfo(&status_info);
    window(1, 1, 80, 25);
    gotoxy(1, 25);
    textcolor(2);
    textbackground(0);
    cprintf("Set:%c ", 'A' + char_set);
    for (int i = 1; i <= 8; ++i) {
        textcolor(14);
        cprintf("F%i:", i);
        textcolor(15);
        cprintf("%c ", char_sets[char_set][i - 1]);
    }
    textcolor(15);
    cprintf("  X:%i Y:%i P:%i  ", cur_x, top_line + cur_y, top_line / 25);
    textattr(status_info.attribute);
    window(1, 3, 80, 24);
}

void function_key(int n) {
    if (n >= 1 && n <= 8) {
        putch_within_window(char_sets[char_set][n - 1]);
        cur_x = static_cast<std::int16_t>(cur_x == 80 ? 1 : cur_x + 1);
    } else if (n == 9) {
        char_set = static_cast<std::int16_t>(char_set == 0 ? 15 : char_set - 1);
    } else if (n == 10) {
        char_set = static_cast<std::int16_t>(char_set == 15 ? 0 : char_set + 1);
    }
}
