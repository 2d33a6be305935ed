/*
 * Puts the screen and the drawing into known states through the console's text calls, and reads
 * the screen back. Screen positions count from 1, while lines of the drawing count from 0.
 */
#include "screen_setup.h"

#include "editor/drawing.h"
#include "screen/console.h"

void fresh_start(Drawing& d) {
    textbackground(0);
    textcolor(15);
    clrscr();
    // Each buffer line is a copy of the screen's top row, so the clear has to come first.
    for (auto& line : d.text_buf) gettext(1, 1, 80, 1, line.data());
}

// Each row is shifted three letters from the one above, so a moved row shows. Row 1, column 1 is
// 'e' in attribute 12.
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

void put_text(int col, int row, const std::string& text, Attr a) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const Cell c{static_cast<std::uint8_t>(text[i]), a};
        puttext(col + static_cast<int>(i), row, col + static_cast<int>(i), row, &c);
    }
}

void draw_text(Drawing& d, int col, int line, const std::string& text, Attr a) {
    for (std::size_t i = 0; i < text.size(); ++i)
        line_to_change(d, line)[col - 1 + i] = Cell{static_cast<std::uint8_t>(text[i]), a};
    redraw_view(d);
}

BufferLine blank_line(Attr a) {
    BufferLine line;
    line.fill(Cell{' ', a});
    return line;
}

// The text must fit: col - 1 plus its length may not pass the line's end.
BufferLine text_line(const std::string& text, Attr a, int col) {
    BufferLine line = blank_line();
    for (std::size_t i = 0; i < text.size(); ++i)
        line[col - 1 + i] = Cell{static_cast<std::uint8_t>(text[i]), a};
    return line;
}
