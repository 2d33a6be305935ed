#include "editor/drawing.h"

#include "screen/console.h"

std::array<BufferLine, buffer_lines> text_buf{};
std::int16_t cur_x = 1;
std::int16_t cur_y = 1;
std::int16_t top_line = 0;
std::int16_t char_set = 0;
std::uint8_t fg_color = 0;
std::uint8_t bg_color = 0;
KeyCode last_key = 0;
ScreenImage screen_save{};
bool screen_in_save = false;

void enter_drawing_window() { window(1, first_view_row, screen_cols, last_view_row); }
void enter_load_window() { window(1, first_view_row, screen_cols, prompt_row); }

void store_view() {
    for (int r = first_view_row; r <= last_view_row; ++r)
        gettext(1, r, screen_cols, r, text_buf[top_line + r - first_view_row].data());
}

void redraw_view() {
    for (int r = first_view_row; r <= last_view_row; ++r)
        puttext(1, r, screen_cols, r, text_buf[top_line + r - first_view_row].data());
}

void follow_cursor() {
    if (cur_y == view_rows + 1 && top_line != max_top_line) {
        store_view();
        ++top_line;
        scroll_view_up(1, first_view_row, screen_cols, last_view_row);
        puttext(1, last_view_row, screen_cols, last_view_row, text_buf[top_line + view_rows - 1].data());
        cur_y = view_rows;
    }
    if (cur_y == 0 && top_line != 0) {
        store_view();
        --top_line;
        scroll_view_down(1, first_view_row, screen_cols, last_view_row);
        puttext(1, first_view_row, screen_cols, first_view_row, text_buf[top_line].data());
        cur_y = 1;
    }
    if (cur_y == 0) cur_y = 1;
    if (cur_y == view_rows + 1) cur_y = view_rows;
}

void scroll_view_up(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    bios_scroll(static_cast<std::int16_t>(top - 1), static_cast<std::int16_t>(left - 1),
                static_cast<std::int16_t>(bottom - 1), static_cast<std::int16_t>(right - 1), 6);
}

void scroll_view_down(std::int16_t left, std::int16_t top, std::int16_t right, std::int16_t bottom) {
    bios_scroll(static_cast<std::int16_t>(top - 1), static_cast<std::int16_t>(left - 1),
                static_cast<std::int16_t>(bottom - 1), static_cast<std::int16_t>(right - 1), 7);
}

void bios_scroll(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
                 std::int16_t function) {
    WindowInfo info;
    gettextinfo(&info);
    bios_scroll_rect(function, top, left, bottom, right, info.attribute);
}

void clear_drawing() {
    textcolor(15);
    textbackground(0);
    enter_drawing_window();
    clrscr();
    for (auto& line : text_buf) gettext(1, first_view_row + 1, screen_cols, first_view_row + 1, line.data());
    cur_y = 1;
    cur_x = 1;
    top_line = 0;
    enter_drawing_window();
    clrscr();
}
