#include "editor/editor.h"

#include <cstring>

#include "ansi/picture_export.h"
#include "ansi/reader.h"
#include "ansi/writer.h"
#include "editor/pickers.h"
#include "editor/signing.h"
#include "editor/status.h"
#include "keys.h"
#include "screen/console.h"
#include "screen/help.h"

namespace {

// What the editor writes with: the console's text attribute, which every
// pass sets from fg_color and bg_color.
Attr writing_attr() {
    WindowInfo info;
    gettextinfo(&info);
    return info.attribute;
}

// Cell `col` of the cursor's line becomes `c`, in the lines and in the window.
void put_cell(Drawing& d, int col, Cell c) {
    line_to_change(d, cursor_line(d))[col - 1] = c;
    show_line(d, cursor_line(d));
}

// Typing never moves the view. Bytes 7 and 10 write nothing, as the
// console's own output has them: the bell, and a move down a row that the
// editor's cursor does not follow.
void type_byte(Drawing& d, std::uint8_t ch) {
    if (ch == 7)
        putch(7);
    else if (ch != 10)
        put_cell(d, d.cur_x, Cell{ch, writing_attr()});
    if (++d.cur_x == screen_cols + 1) {
        d.cur_x = 1;
        if (d.cur_y < view_rows) ++d.cur_y;
    }
}

void insert_cell(Drawing& d) {
    if (d.cur_x >= screen_cols) return;
    BufferLine& line = line_to_change(d, cursor_line(d));
    std::memmove(&line[d.cur_x], &line[d.cur_x - 1], sizeof(Cell) * (screen_cols - d.cur_x));
    put_cell(d, d.cur_x, Cell{' ', writing_attr()});
}

void delete_cell(Drawing& d) {
    if (d.cur_x >= screen_cols) return;
    BufferLine& line = line_to_change(d, cursor_line(d));
    std::memmove(&line[d.cur_x - 1], &line[d.cur_x], sizeof(Cell) * (screen_cols - d.cur_x));
    put_cell(d, screen_cols, Cell{' ', writing_attr()});
}

// Inserting and deleting a line moves every line below the cursor's, to the
// end of the buffer, so a drawing is never torn apart: an insert pushes the
// last line out, as Ins pushes out column 80, and a delete brings in a blank
// line at the end. Lines once travelled through the prompt line, one block
// copy each way, and the last line moved is still left there (pinned by
// Editor.InsertLineBlanksInCurrentColoursAndLeavesMovedLineOnRow25).
void leave_on_prompt_row(const BufferLine& line) {
    puttext(1, prompt_row, screen_cols, prompt_row, line.data());
    prompt_line_left_over();  // what a prompt left there is gone under it
}

void insert_line(Drawing& d) {
    settle_lines(d);
    const int c = cursor_line(d);
    leave_on_prompt_row(d.text_buf[c]);
    std::memmove(&d.text_buf[c + 1], &d.text_buf[c], sizeof(BufferLine) * (buffer_lines - 1 - c));
    d.text_buf[c].fill(Cell{' ', writing_attr()});
    redraw_view(d);
}

void delete_line(Drawing& d) {
    settle_lines(d);
    const int c = cursor_line(d);
    leave_on_prompt_row(d.text_buf[buffer_lines - 1]);
    std::memmove(&d.text_buf[c], &d.text_buf[c + 1], sizeof(BufferLine) * (buffer_lines - 1 - c));
    d.text_buf[buffer_lines - 1].fill(blank_cell);
    redraw_view(d);
}

void show_help(Drawing& d) {
    gettext(1, 1, screen_cols, screen_rows, d.screen_save.data());
    bios_show_cursor(false);
    show_help_page(1);
    getch();
    bios_show_cursor(true);
    puttext(1, 1, screen_cols, screen_rows, d.screen_save.data());
}

// Keys without a character: the function keys, the cursor keys and the
// Alt-letter commands.
void extended_key(Drawing& d, KeyCode k) {
    if (const int n = key::f_number(k); n >= 1 && n <= 10) {
        function_key(d, n);
        return;
    }
    switch (k) {
    case key::home: d.cur_x = 1; break;
    case key::end: d.cur_x = screen_cols; break;
    case key::left: d.cur_x = d.cur_x == 1 ? screen_cols : d.cur_x - 1; break;
    case key::right: d.cur_x = d.cur_x == screen_cols ? 1 : d.cur_x + 1; break;
    case key::up: --d.cur_y; follow_cursor(d); break;
    case key::down: ++d.cur_y; follow_cursor(d); break;
    case key::ins: insert_cell(d); break;
    case key::del: delete_cell(d); break;
    case key::alt('i'): insert_line(d); break;
    case key::alt('d'): delete_line(d); break;
    case key::alt('c'): clear_drawing(d); break;
    case key::alt('h'): show_help(d); break;
    case key::alt('f'): pick_foreground(d); break;
    case key::alt('b'): pick_background(d); break;
    case key::alt('e'): set_ice(d, !d.ice); break;
    case key::alt('s'): save_ansi(d); break;
    case key::alt('t'): sign_drawing(d); break;
    case key::alt('l'): load_ansi(d); break;
    case key::alt('g'): export_picture(d); break;
    default: break;
    }
}

}  // namespace

void edit_screen(Drawing& d) {
    // The window shows the view as the editor left it, or as something else
    // put it there: that is the drawing from here on.
    store_view(d);
    enter_drawing_window();
    d.fg_color = 15;
    d.bg_color = 0;
    for (;;) {
        if (notice_waiting())
            enter_drawing_window();
        else
            draw_status_line(d);
        gotoxy(d.cur_x, d.cur_y);
        // Bit 7 is fg_color's blink, or in iCE colours bg_color's bright half.
        textattr(d.fg_color | d.bg_color << 4);
        KeyCode k;
        do k = read_key();
        while (k == 0);
        d.last_key = k;
        const std::uint8_t ch = key_char(k);
        if (ch == 0) {
            extended_key(d, k);
        } else if (ch == key::backspace_char) {
            if (d.cur_x > 1) {
                --d.cur_x;
                put_cell(d, d.cur_x, Cell{' ', writing_attr()});
            }
        } else if (ch == key::enter_char) {
            ++d.cur_y;
            d.cur_x = 1;
            follow_cursor(d);
        } else if (ch == key::esc_char) {
            enter_whole_screen();
            return;
        } else {
            type_byte(d, ch);
        }
    }
}
