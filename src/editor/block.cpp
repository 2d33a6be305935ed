#include "editor/block.h"

#include <algorithm>
#include <array>

#include "editor/cursor_keys.h"
#include "editor/history.h"
#include "editor/mouse.h"
#include "keys.h"
#include "screen/console.h"
#include "screen/prompt.h"

namespace {

// The cells C or X last took, for the whole run (not the terminal's
// clipboard).
struct Clipboard {
    int width = 0, height = 0;  // 0 while nothing was taken
    std::array<Cell, screen_cols * buffer_lines> cells;  // row by row, `width` to a row
};
Clipboard clipboard;

// Columns 1..80 and lines 0..248, both ends included.
struct Block {
    int left, right, top, bottom;
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

// A marked cell shows its colours changed round. Where the two are one
// colour (a blank on black, dark grey on black) that would hide the mark,
// which is black on light grey there.
Attr marked_attr(Attr a) {
    const int fg = a & 7, bg = (a >> 4) & 7;
    if (fg == bg) return pc::light_grey << 4;
    return static_cast<Attr>(bg | fg << 4);
}

// The view drawn from the lines with the mark over it: the lines never
// hold the mark's colours.
void show_marked(const Drawing& d, const Block& b) {
    for (int row = 1; row <= view_rows; ++row) {
        const int n = d.top_line + row - 1;
        BufferLine line = line_copy(d, n);
        if (n >= b.top && n <= b.bottom)
            for (int c = b.left; c <= b.right; ++c) line[c - 1].attr = marked_attr(line[c - 1].attr);
        const int r = view_screen_row(row);
        puttext(1, r, screen_cols, r, line.data());
    }
}

// Row 25 while a block is marked: its size and what the keys do.
void show_block_keys(const Block& b) {
    enter_whole_screen();
    gotoxy(1, prompt_row);
    textbackground(pc::black);
    textcolor(pc::green);
    cprintf("Block %ix%i:", b.width(), b.height());
    constexpr const char* keys[][2] = {{"C", "copy"}, {"X", "cut"}, {"F", "fill"}, {"E", "erase"}, {"Esc", "leave"}};
    for (const auto& k : keys) {
        textcolor(pc::yellow);
        cprintf("  %s", k[0]);
        textcolor(pc::white);
        cprintf(" %s", k[1]);
    }
    clreol();
    enter_drawing_window();
}

void copy_block(const Drawing& d, const Block& b) {
    clipboard.width = b.width();
    clipboard.height = b.height();
    for (int n = b.top; n <= b.bottom; ++n)
        std::copy_n(live_line(d, n) + b.left - 1, b.width(), &clipboard.cells[(n - b.top) * b.width()]);
}

// Every cell of the block as `cell` makes it from what it holds.
template <typename Change>
void change_block(Drawing& d, const Block& b, Change cell) {
    for (int n = b.top; n <= b.bottom; ++n) {
        BufferLine line = line_copy(d, n);
        for (int c = b.left; c <= b.right; ++c) line[c - 1] = cell(line[c - 1]);
        change_line(d, n, line);
    }
}

// The cursor on the block's top-left corner, the view following it up.
void go_to_corner(Drawing& d, const Block& b) {
    d.cur_x = b.left;
    if (b.top < d.top_line) d.top_line = b.top;
    d.cur_y = b.top - d.top_line + 1;
}

}  // namespace

void mark_block(Drawing& d) {
    const Attr colours = writing_attr(d);
    // The step begins here, so that taking a command back brings the cursor
    // and the view back to where the marking began.
    begin_step(d);
    int anchor_x = d.cur_x, anchor_line = cursor_line(d);
    for (;;) {
        const Block b{std::min(anchor_x, d.cur_x), std::max(anchor_x, d.cur_x),
                      std::min(anchor_line, cursor_line(d)), std::max(anchor_line, cursor_line(d))};
        show_marked(d, b);
        show_block_keys(b);
        gotoxy(d.cur_x, d.cur_y);
        const KeyCode k = read_drawing_key(d);
        if (k == key::mouse) {
            mouse_in_block(d, last_mouse_event(), anchor_x, anchor_line);
            continue;
        }
        if (move_cursor(d, k)) continue;
        const std::uint8_t ch = key_char(k);
        switch (upper_case(ch)) {
        case 'C': copy_block(d, b); break;
        case 'X':
            copy_block(d, b);
            change_block(d, b, [](Cell) { return blank_cell; });
            break;
        case 'F': change_block(d, b, [colours](Cell c) { return Cell{c.ch, colours}; }); break;
        case 'E': change_block(d, b, [](Cell) { return blank_cell; }); break;
        case key::esc_char: break;
        default: continue;
        }
        go_to_corner(d, b);
        redraw_view(d);
        end_step(d);
        return;
    }
}

void paste_block(Drawing& d) {
    if (clipboard.height == 0) return;
    begin_step(d);
    const int top = cursor_line(d);
    const int width = std::min(clipboard.width, screen_cols - d.cur_x + 1);
    for (int r = 0; r < clipboard.height && top + r < buffer_lines; ++r) {
        BufferLine line = line_copy(d, top + r);
        std::copy_n(&clipboard.cells[r * clipboard.width], width, &line[d.cur_x - 1]);
        change_line(d, top + r, line);
    }
    end_step(d);
    redraw_view(d);
}

void forget_clipboard() { clipboard.width = clipboard.height = 0; }
