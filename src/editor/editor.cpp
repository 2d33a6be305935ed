#include "editor/editor.h"

#include "ansi/reader.h"
#include "ansi/writer.h"
#include "editor/drawing.h"
#include "editor/pickers.h"
#include "editor/status.h"
#include "keys.h"
#include "screen/console.h"
#include "screen/help.h"

namespace {

// Typing never moves the view: a scroll of the window by the console would
// put the drawing out of step with top_line and the buffer.
void type_byte(std::uint8_t ch) {
    putch_within_window(ch);
    if (++cur_x == screen_cols + 1) {
        cur_x = 1;
        if (cur_y < view_rows) ++cur_y;
    }
}

void insert_cell() {
    if (cur_x >= screen_cols) return;
    const int row = view_screen_row(cur_y);
    gettext(cur_x, row, screen_cols - 1, row, screen_save.data());
    puttext(cur_x + 1, row, screen_cols, row, screen_save.data());
    gotoxy(cur_x, cur_y);
    putch(' ');
}

void delete_cell() {
    if (cur_x >= screen_cols) return;
    const int row = view_screen_row(cur_y);
    gettext(cur_x + 1, row, screen_cols, row, screen_save.data());
    puttext(cur_x, row, screen_cols - 1, row, screen_save.data());
    gotoxy(screen_cols, cur_y);
    putch_within_window(' ');
}

// Buffer lines travel through the prompt line, one block copy each way.
// Kept on purpose, the system's way (pinned by Editor.InsertLineBlanksInCurrentColoursAndLeavesMovedLineOnRow25).
void copy_line(int from, int to) {
    puttext(1, prompt_row, screen_cols, prompt_row, text_buf[from].data());
    gettext(1, prompt_row, screen_cols, prompt_row, text_buf[to].data());
}

// Inserting and deleting a line moves every line below the cursor's, to the
// end of the buffer, so a drawing is never torn apart: an insert pushes the
// last line out, as Ins pushes out column 80, and a delete brings in a blank
// line at the end.
void insert_line() {
    const int c = top_line + cur_y - 1;
    store_view();
    for (int n = buffer_lines - 2; n >= c; --n) copy_line(n, n + 1);
    redraw_view();
    gotoxy(1, wherey());
    clreol();
}

void delete_line() {
    const int c = top_line + cur_y - 1;
    store_view();
    for (int n = c + 1; n <= buffer_lines - 1; ++n) copy_line(n, n - 1);
    // Straight into the buffer: the prompt line keeps showing the last line moved.
    text_buf[buffer_lines - 1].fill(blank_cell);
    redraw_view();
}

void show_help() {
    put_screen_aside();
    show_help_page(1);
    getch();
    bring_screen_back();
}

// Keys without a character: the function keys, the cursor keys and the
// Alt-letter commands.
void extended_key(KeyCode k) {
    if (const int n = key::f_number(k); n >= 1 && n <= 10) {
        function_key(n);
        return;
    }
    switch (k) {
    case key::home: cur_x = 1; break;
    case key::end: cur_x = screen_cols; break;
    case key::left: cur_x = cur_x == 1 ? screen_cols : cur_x - 1; break;
    case key::right: cur_x = cur_x == screen_cols ? 1 : cur_x + 1; break;
    case key::up: --cur_y; follow_cursor(); break;
    case key::down: ++cur_y; follow_cursor(); break;
    case key::ins: insert_cell(); break;
    case key::del: delete_cell(); break;
    case key::alt('i'): insert_line(); break;
    case key::alt('d'): delete_line(); break;
    case key::alt('c'): clear_drawing(); break;
    case key::alt('h'): show_help(); break;
    case key::alt('f'): pick_foreground(); break;
    case key::alt('b'): pick_background(); break;
    case key::alt('s'): save_ansi(); break;
    case key::alt('l'): load_ansi(); break;
    default: break;
    }
}

}  // namespace

void edit_screen() {
    enter_drawing_window();
    fg_color = 15;
    bg_color = 0;
    for (;;) {
        draw_status_line();
        gotoxy(cur_x, cur_y);
        textcolor(fg_color);
        textbackground(bg_color);
        KeyCode k;
        do k = read_key();
        while (k == 0);
        last_key = k;
        const std::uint8_t ch = key_char(k);
        if (ch == 0) {
            extended_key(k);
        } else if (ch == key::backspace_char) {
            if (cur_x > 1) {
                --cur_x;
                gotoxy(cur_x, cur_y);
                putch(' ');
            }
        } else if (ch == key::enter_char) {
            ++cur_y;
            cur_x = 1;
            follow_cursor();
        } else if (ch == key::esc_char) {
            enter_whole_screen();
            return;
        } else {
            type_byte(ch);
        }
    }
}
