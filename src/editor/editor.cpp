#include "editor/editor.h"

#include <cstring>

#include "ansi/picture_export.h"
#include "ansi/reader.h"
#include "ansi/writer.h"
#include "editor/block.h"
#include "editor/cursor_keys.h"
#include "editor/history.h"
#include "editor/mouse.h"
#include "editor/pickers.h"
#include "editor/signing.h"
#include "editor/status.h"
#include "keys.h"
#include "screen/console.h"
#include "screen/help.h"

namespace {

// Cell `col` of the cursor's line becomes `c`, in the lines and in the window.
void put_cell(Drawing& d, int col, Cell c) {
    change_cell(d, cursor_line(d), col, c);
    show_line(d, cursor_line(d));
}

// The cursor's line becomes `now`, in the lines and in the window.
void put_line(Drawing& d, const BufferLine& now) {
    change_line(d, cursor_line(d), now);
    show_line(d, cursor_line(d));
}

// A run of typed characters and F1 to F8 glyphs, with no other key between
// them, is one step: a word typed is taken back at once. Any other key ends
// the run. The mouse's reports are no key: whatever the mouse does groups
// its own changes (mouse_in_editor).
void step_for_key(Drawing& d, KeyCode k) {
    const std::uint8_t ch = key_char(k);
    const int f = key::f_number(k);
    const bool glyph = ch != 0 ? ch != key::backspace_char && ch != key::enter_char && ch != key::esc_char
                               : f >= 1 && f <= 8;
    if (!glyph)
        end_step(d);
    else if (!step_open())
        begin_step(d);
}

// Typing never moves the view. Bytes 7 and 10 write nothing, as the
// console's own output has them: the bell, and a move down a row that the
// editor's cursor does not follow.
void type_byte(Drawing& d, std::uint8_t ch) {
    if (ch == 7) {
        putch(7);
    } else if (ch != 10) {
        put_cell(d, d.cur_x, Cell{ch, writing_attr(d)});
        d.brush = ch;
    }
    if (++d.cur_x == screen_cols + 1) {
        d.cur_x = 1;
        if (d.cur_y < view_rows) ++d.cur_y;
    }
}

void insert_cell(Drawing& d) {
    if (d.cur_x >= screen_cols) return;
    BufferLine line = line_copy(d, cursor_line(d));
    std::memmove(&line[d.cur_x], &line[d.cur_x - 1], sizeof(Cell) * (screen_cols - d.cur_x));
    line[d.cur_x - 1] = Cell{' ', writing_attr(d)};
    put_line(d, line);
}

void delete_cell(Drawing& d) {
    if (d.cur_x >= screen_cols) return;
    BufferLine line = line_copy(d, cursor_line(d));
    std::memmove(&line[d.cur_x - 1], &line[d.cur_x], sizeof(Cell) * (screen_cols - d.cur_x));
    line[screen_cols - 1] = Cell{' ', writing_attr(d)};
    put_line(d, line);
}

// Inserting and deleting a line moves every line below the cursor's, to the
// end of the buffer, so a drawing is never torn apart: an insert pushes the
// last line out, as Ins pushes out column 80, and a delete brings in a blank
// line at the end. Lines once travelled through the prompt line, one block
// copy each way, and the last line moved is still left there (pinned by
// Editor.InsertLineBlanksInCurrentColoursAndLeavesMovedLineOnRow25).
void leave_on_prompt_row(const Cell* line) {
    puttext(1, prompt_row, screen_cols, prompt_row, line);
    prompt_line_left_over();  // what a prompt left there is gone under it
}

void insert_line(Drawing& d) {
    leave_on_prompt_row(live_line(d, cursor_line(d)));
    insert_line_step(d, cursor_line(d), writing_attr(d));
    redraw_view(d);
}

void delete_line(Drawing& d) {
    leave_on_prompt_row(live_line(d, buffer_lines - 1));
    delete_line_step(d, cursor_line(d));
    redraw_view(d);
}

void clear_as_a_step(Drawing& d) {
    begin_drawing_step(d);
    clear_drawing(d);
    end_step(d);
}

// iCE colours on or off change how the drawing looks and what a save says
// of it: a step to take back.
void toggle_ice(Drawing& d) {
    begin_drawing_step(d);
    set_ice(d, !d.ice);
    end_step(d);
}

void show_help() {
    ScreenImage under;
    gettext(1, 1, screen_cols, screen_rows, under.data());
    bios_show_cursor(false);
    show_help_page(1);
    getch();
    bios_show_cursor(true);
    puttext(1, 1, screen_cols, screen_rows, under.data());
}

// Keys without a character: the function keys, the cursor keys and the
// Alt-letter commands.
void extended_key(Drawing& d, KeyCode k) {
    // F1 to F8 write the current set's characters; unlike typing, column 80
    // wraps to column 1 of the same row.
    const int n = key::f_number(k);
    if (n >= 1 && n <= 8) {
        d.brush = char_sets[d.char_set][n - 1];
        put_cell(d, d.cur_x, Cell{d.brush, writing_attr(d)});
        d.cur_x = d.cur_x == screen_cols ? 1 : d.cur_x + 1;
        return;
    }
    if (n == 9 || n == 10) {
        step_char_set(d, n == 10);
        return;
    }
    if (move_cursor(d, k)) return;
    switch (k) {
    case key::ins: insert_cell(d); break;
    case key::del: delete_cell(d); break;
    case key::alt('i'): insert_line(d); break;
    case key::alt('d'): delete_line(d); break;
    case key::alt('c'): clear_as_a_step(d); break;
    case key::alt('z'): undo_step(d); break;
    case key::alt('y'): redo_step(d); break;
    case key::alt('m'): mark_block(d); break;
    case key::alt('v'): paste_block(d); break;
    case key::alt('p'): pick_up_colours(d, cursor_line(d), d.cur_x); break;
    case key::alt('h'): show_help(); break;
    case key::alt('f'): pick_foreground(d); break;
    case key::alt('b'): pick_background(d); break;
    case key::alt('e'): toggle_ice(d); break;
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
    Drag drag;
    for (;;) {
        if (notice_waiting())
            enter_drawing_window();
        else
            draw_status_line(d);
        gotoxy(d.cur_x, d.cur_y);
        textattr(writing_attr(d));
        const KeyCode k = read_drawing_key(d);
        if (k == key::mouse) {
            mouse_in_editor(d, drag, last_mouse_event());
            continue;
        }
        end_drag(d, drag);
        step_for_key(d, k);
        const std::uint8_t ch = key_char(k);
        if (ch == 0) {
            extended_key(d, k);
        } else if (ch == key::backspace_char) {
            if (d.cur_x > 1) {
                begin_step(d);
                --d.cur_x;
                put_cell(d, d.cur_x, Cell{' ', writing_attr(d)});
                end_step(d);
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
