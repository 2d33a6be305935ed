#include "screen_setup.h"

#include "editor/drawing.h"
#include "screen/console.h"

void fresh_start() {
    textbackground(0);
    textcolor(15);
    clrscr();
    for (auto& line : text_buf) gettext(1, 1, 80, 1, line.data());
}

void paint_pattern(int first_row, int last_row) {
    for (int row = first_row; row <= last_row; ++row)
        for (int col = 1; col <= 80; ++col) {
            const Cell c{static_cast<std::uint8_t>('a' + (row * 3 + col) % 26), static_cast<Attr>((row * 11 + col) & 0xFF)};
            puttext(col, row, col, row, &c);
        }
}

ScreenImage whole_screen() {
    ScreenImage s;
    gettext(1, 1, 80, 25, s.data());
    return s;
}
