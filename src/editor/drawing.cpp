#include "editor/drawing.h"

#include "screen/console.h"
#include "screen/popup.h"

std::array<BufferLine, buffer_lines> text_buf{};
int cur_x = 1;
int cur_y = 1;
int top_line = 0;
int char_set = 0;
std::uint8_t fg_color = 0;
std::uint8_t bg_color = 0;
KeyCode last_key = 0;
ScreenImage screen_save{};
Trailer drawing_trailer{};
bool last_line_on_prompt_row = false;

namespace {

bool screen_in_save = false;

// The drawing a load set aside: the whole buffer, view included, and where
// the editor stood in it.
struct DrawingAside {
    std::array<BufferLine, buffer_lines> lines;
    Trailer trailer;
    int x, y, top;
    bool held;  // until the file is open, or the drawing is back
};
DrawingAside aside;

// The screen as it would be with every pop-up closed, for live_line.
ScreenImage under_popups;

constexpr int last_line = buffer_lines - 1;

void keep_last_line() {
    if (!last_line_on_prompt_row) return;
    gettext(1, prompt_row, screen_cols, prompt_row, text_buf[last_line].data());
    last_line_on_prompt_row = false;
}

void show_last_line_if_lowest() {
    if (top_line != max_top_line || last_line_on_prompt_row) return;
    puttext(1, prompt_row, screen_cols, prompt_row, text_buf[last_line].data());
    last_line_on_prompt_row = true;
}

// The BIOS scroll (function 6 up, 7 down) of a screen rectangle, rows and
// columns counted from 0, by one line; the row left behind is blank in the
// current text attribute.
void bios_scroll(int top, int left, int bottom, int right, int function) {
    WindowInfo info;
    gettextinfo(&info);
    bios_scroll_rect(function, top, left, bottom, right, info.attribute);
}

// The same in screen coordinates counted from 1.
void scroll_view_up(int left, int top, int right, int bottom) {
    bios_scroll(top - 1, left - 1, bottom - 1, right - 1, 6);
}
void scroll_view_down(int left, int top, int right, int bottom) {
    bios_scroll(top - 1, left - 1, bottom - 1, right - 1, 7);
}

}  // namespace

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

void follow_load_view() {
    if (cur_y == view_rows + 1 && top_line == max_top_line) return;
    if (cur_y >= 1 && cur_y <= view_rows) return;
    keep_last_line();
    if (cur_y == view_rows + 1) {
        // Art goes down the page a line at a time, so this is the scroll a
        // load makes most: only the line that leaves the view needs to be
        // in the buffer, the 21 that stay are still the live ones.
        gettext(1, first_view_row, screen_cols, first_view_row, text_buf[top_line].data());
        ++top_line;
        scroll_view_up(1, first_view_row, screen_cols, last_view_row);
        puttext(1, last_view_row, screen_cols, last_view_row, text_buf[top_line + view_rows - 1].data());
        cur_y = view_rows;
    } else {
        follow_cursor();
    }
    show_last_line_if_lowest();
}

int show_load_line(int line) {
    int top = top_line;
    if (line < top)
        top = line;
    else if (line > top + view_rows - 1)
        top = line - (view_rows - 1) < max_top_line ? line - (view_rows - 1) : max_top_line;
    if (top != top_line) {
        store_view();
        keep_last_line();
        top_line = top;
        redraw_view();
        show_last_line_if_lowest();
    }
    return line - top_line + 1;
}

void blank_whole_drawing(Attr attr) {
    BufferLine blank;
    blank.fill(Cell{' ', attr});
    text_buf.fill(blank);
    top_line = 0;
    last_line_on_prompt_row = false;
}

void end_load_view() {
    // The prompt line is no part of the editor's view: the copy of the last
    // line there goes, so it cannot pass for a row of the drawing.
    if (last_line_on_prompt_row) {
        keep_last_line();
        BufferLine blank;
        blank.fill(blank_cell);
        puttext(1, prompt_row, screen_cols, prompt_row, blank.data());
    }
    follow_cursor();
}

void clear_drawing() {
    drawing_trailer.length = 0;
    last_line_on_prompt_row = false;
    textcolor(15);
    textbackground(0);
    enter_drawing_window();
    clrscr();
    // Kept on purpose, the system's way: every line from the cleared window, then a second clear that changes
    // nothing (Editor.ClearBlanksDrawingAndBufferAndHomesCursor pins what it leaves).
    for (auto& line : text_buf) gettext(1, first_view_row + 1, screen_cols, first_view_row + 1, line.data());
    cur_y = 1;
    cur_x = 1;
    top_line = 0;
    enter_drawing_window();
    clrscr();
}

const Cell* live_line(int n) {
    if (aside.held) return aside.lines[n].data();
    const bool on_prompt_row = n == last_line && last_line_on_prompt_row;
    if (!on_prompt_row && (n < top_line || n >= top_line + view_rows)) return text_buf[n].data();
    const ScreenImage* screen = &screen_save;
    if (!screen_in_save) {
        screen_without_popups(under_popups);
        screen = &under_popups;
    }
    return &(*screen)[(view_screen_row(n - top_line + 1) - 1) * screen_cols];
}

bool drawing_begun() {
    for (const auto& line : text_buf)
        for (const Cell c : line)
            if (!(c == Cell{0, 0})) return true;
    return false;
}

void put_screen_aside() {
    gettext(1, 1, screen_cols, screen_rows, screen_save.data());
    screen_in_save = true;
}

void bring_screen_back() {
    screen_in_save = false;
    puttext(1, 1, screen_cols, screen_rows, screen_save.data());
}

bool screen_is_aside() { return screen_in_save; }

void set_drawing_aside() {
    store_view();
    aside.lines = text_buf;
    aside.trailer = drawing_trailer;
    aside.x = cur_x, aside.y = cur_y, aside.top = top_line;
    aside.held = true;
}

void put_drawing_back() {
    text_buf = aside.lines;
    drawing_trailer = aside.trailer;
    cur_x = aside.x, cur_y = aside.y, top_line = aside.top;
    redraw_view();
    aside.held = false;
}

void let_drawing_go() { aside.held = false; }

const Trailer& live_trailer() { return aside.held ? aside.trailer : drawing_trailer; }
