#include "screen/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "keys.h"
#include "screen/frontend.h"
#include "screen/prompt.h"

namespace {

ScreenImage video{};

// Window edges and the cursor are kept in absolute screen coordinates.
int win_left = 1, win_top = 1, win_right = screen_cols, win_bottom = screen_rows;
// The cursor can stand outside the window, because bios_set_cursor checks it against the screen
// only; the output calls allow for that.
int cur_col = 1, cur_row = 1;
Attr text_attr = 7;
constexpr Attr normal_attr = 7;
constexpr std::uint8_t video_mode_c80 = 3;

// A scan code that getch still owes its caller from an extended key.
int pending_scan = -1;

bool blink_on = true;
bool cursor_on = true;
MouseEvent mouse{};

// Rows lie one after another, so column 80 of row 25 is cell 24 * 80 + 79 = 1999, the last.
// Nothing is checked here: callers make sure of the position first.
Cell& cell_at(int col, int row) { return video[(row - 1) * screen_cols + (col - 1)]; }

bool on_screen(int col, int row) {
    return col >= 1 && col <= screen_cols && row >= 1 && row <= screen_rows;
}

// Two ordered corners on the screen are enough to put every cell between them on it too.
bool valid_rect(int left, int top, int right, int bottom) {
    return on_screen(left, top) && on_screen(right, bottom) && left <= right && top <= bottom;
}

void fill_rect(int left, int top, int right, int bottom, Attr attr) {
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) cell_at(c, r) = Cell{' ', attr};
}

// Moves the rows of a rectangle by one; the row left behind is blank in attr.
void scroll_rect(int left, int top, int right, int bottom, bool up, Attr attr) {
    const std::size_t bytes = static_cast<std::size_t>(right - left + 1) * sizeof(Cell);
    if (left == 1 && right == screen_cols) {
        // Whole rows lie one after another in video memory: one move.
        const std::size_t all = static_cast<std::size_t>(bottom - top) * bytes;
        // Source and destination overlap in all but one row, which memcpy does not allow.
        if (up)
            std::memmove(&cell_at(1, top), &cell_at(1, top + 1), all);
        else
            std::memmove(&cell_at(1, top + 1), &cell_at(1, top), all);
    } else if (up) {
        // Goes from the top down so that each row is read before it is overwritten; scrolling down
        // needs the opposite order. Two different rows never overlap, so memcpy will do.
        for (int r = top; r < bottom; ++r) std::memcpy(&cell_at(left, r), &cell_at(left, r + 1), bytes);
    } else {
        for (int r = bottom; r > top; --r) std::memcpy(&cell_at(left, r), &cell_at(left, r - 1), bytes);
    }
    const int blank_row = up ? bottom : top;
    fill_rect(left, blank_row, right, blank_row, attr);
}

void line_feed() {
    if (cur_row < win_bottom) {
        ++cur_row;
    } else {
        scroll_rect(win_left, win_top, win_right, win_bottom, true, text_attr);
        // Also brings a cursor that stood below the window back to its last row.
        cur_row = win_bottom;
    }
}

// The cursor after n glyphs drawn on its row: past the right edge it goes to
// the left column of the next row.
void advance_past_glyphs(int n) {
    cur_col += n;
    if (cur_col > win_right) {
        cur_col = win_left;
        line_feed();
    }
}

}  // namespace

// The front end's read access to what the console owns.
const ScreenImage& video_memory() { return video; }
int cursor_column() { return cur_col; }
int cursor_row() { return cur_row; }

ConsoleState console_state() {
    return ConsoleState{video,   win_left, win_top,      win_right, win_bottom, cur_col,
                        cur_row, text_attr, pending_scan, blink_on, cursor_on};
}

void set_console_state(const ConsoleState& s) {
    video = s.video;
    win_left = s.win_left, win_top = s.win_top, win_right = s.win_right, win_bottom = s.win_bottom;
    cur_col = s.cur_col, cur_row = s.cur_row;
    text_attr = s.text_attr;
    pending_scan = s.pending_scan;
    blink_on = s.blink, cursor_on = s.cursor_shown;
}

void console_reset() {
    video.fill(Cell{' ', normal_attr});
    win_left = 1, win_top = 1, win_right = screen_cols, win_bottom = screen_rows;
    cur_col = 1, cur_row = 1;
    text_attr = normal_attr;
    pending_scan = -1;
    blink_on = cursor_on = true;
}

void window(int left, int top, int right, int bottom) {
    // A bad rectangle leaves both the window and the cursor as they were.
    if (!valid_rect(left, top, right, bottom)) return;
    win_left = left, win_top = top, win_right = right, win_bottom = bottom;
    cur_col = left, cur_row = top;
}

void enter_whole_screen() { window(1, 1, screen_cols, screen_rows); }

void gotoxy(int x, int y) {
    // In a window whose left edge is column 10, x = 5 is screen column 14. A target outside the
    // window is ignored, not clamped.
    const int col = win_left + x - 1, row = win_top + y - 1;
    if (x < 1 || y < 1 || col > win_right || row > win_bottom) return;
    cur_col = col, cur_row = row;
}

int wherex() { return cur_col - win_left + 1; }
int wherey() { return cur_row - win_top + 1; }

void textattr(int attr) { text_attr = static_cast<Attr>(attr); }
// Replaces the foreground and the top bit and keeps the background: colour 14 on attribute 0x17
// gives 0x1E. A colour below 128 therefore clears the top bit, while textbackground keeps it.
void textcolor(int color) { text_attr = static_cast<Attr>((text_attr & 0x70) | (color & 0x8F)); }
void textbackground(int color) { text_attr = static_cast<Attr>((text_attr & 0x8F) | ((color & 7) << 4)); }

// Obeys bytes 7, 8, 10 and 13 and draws any other, tab and zero included. Backspace moves without
// erasing and stops at the window's left edge; a line feed keeps the column.
void putch(int ch) {
    switch (ch & 0xFF) {
    case 7:
        if (Frontend* fe = current_frontend()) fe->bell();
        return;
    case 8:
        if (cur_col > win_left) --cur_col;
        return;
    case 10:
        line_feed();
        return;
    case 13:
        cur_col = win_left;
        return;
    default:
        break;
    }
    if (on_screen(cur_col, cur_row)) cell_at(cur_col, cur_row) = Cell{static_cast<std::uint8_t>(ch), text_attr};
    advance_past_glyphs(1);
}

void putch_in_place(int ch) {
    if (on_screen(cur_col, cur_row)) cell_at(cur_col, cur_row) = Cell{static_cast<std::uint8_t>(ch), text_attr};
}

bool putch_within_window(int ch) {
    const int b = ch & 0xFF;
    const bool last_row = cur_row >= win_bottom;
    if (b == 10 && last_row) return false;
    // In the last cell a glyph would wrap and scroll, so it is drawn in place; 7, 8 and 13 cannot
    // scroll and still go to putch.
    if (last_row && cur_col >= win_right && b != 7 && b != 8 && b != 13) {
        putch_in_place(b);
        return false;
    }
    putch(b);
    return true;
}

void cputs(const char* s) {
    while (*s) putch(static_cast<unsigned char>(*s++));
}

void cprintf(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    // Cuts the result at 511 characters. Control bytes in it are obeyed, as cputs hands each one
    // to putch.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    cputs(text);
}

void clrscr() {
    fill_rect(win_left, win_top, win_right, win_bottom, text_attr);
    cur_col = win_left, cur_row = win_top;
}

void clreol() {
    // With the cursor right of the window the range is empty and nothing is cleared.
    if (on_screen(cur_col, cur_row)) fill_rect(cur_col, cur_row, win_right, cur_row, text_attr);
}

// The caller's buffer must hold width times height cells, packed without gaps. On a bad rectangle
// it is left untouched.
bool gettext(int left, int top, int right, int bottom, void* dest) {
    if (!valid_rect(left, top, right, bottom)) return false;
    auto* out = static_cast<Cell*>(dest);
    const int width = right - left + 1;
    for (int r = top; r <= bottom; ++r, out += width)
        std::memcpy(out, &cell_at(left, r), static_cast<std::size_t>(width) * sizeof(Cell));
    return true;
}

bool puttext(int left, int top, int right, int bottom, const void* src) {
    if (!valid_rect(left, top, right, bottom)) return false;
    const auto* in = static_cast<const Cell*>(src);
    const int width = right - left + 1;
    for (int r = top; r <= bottom; ++r, in += width)
        std::memcpy(&cell_at(left, r), in, static_cast<std::size_t>(width) * sizeof(Cell));
    return true;
}

// Window edges are reported in screen coordinates, the cursor relative to the window.
void gettextinfo(WindowInfo* info) {
    info->left = static_cast<std::uint8_t>(win_left);
    info->top = static_cast<std::uint8_t>(win_top);
    info->right = static_cast<std::uint8_t>(win_right);
    info->bottom = static_cast<std::uint8_t>(win_bottom);
    info->attribute = text_attr;
    info->normal_attribute = normal_attr;
    info->video_mode = video_mode_c80;
    info->screen_height = screen_rows;
    info->screen_width = screen_cols;
    info->cursor_x = static_cast<std::uint8_t>(wherex());
    info->cursor_y = static_cast<std::uint8_t>(wherey());
}

int getch() {
    if (pending_scan >= 0) {
        const int scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    for (;;) {
        const KeyCode k = read_key();
        // A wait for a key takes a click as one, and nothing else the mouse
        // does: a click's release or a drag would end the next wait too.
        if (k == key::mouse) {
            if (mouse.action == MouseEvent::Action::press) return 0;
            continue;
        }
        if (key_char(k) == 0) {
            pending_scan = key_scan(k);
            return 0;
        }
        return key_char(k);
    }
}

KeyCode read_key() {
    // Without a front end there is no keyboard; a key wait could never end.
    Frontend* fe = current_frontend();
    if (!fe) end_program(1);
    // A scan code that getch still owed belongs to a key whose wait is over
    // (the About box or the help page closed with an arrow); left behind it
    // would arrive as a typed letter at the next prompt.
    pending_scan = -1;
    const KeyCode k = fe->wait_key();
    if (k == key::mouse) mouse = fe->mouse_event();
    note_key_taken();
    notice_key_taken();
    return k;
}

MouseEvent last_mouse_event() { return mouse; }

void bios_scroll_rect(int function, int top, int left, int bottom, int right, Attr fill) {
    // Turns counts from 0 into counts from 1; function 6 scrolls up and 7 down, by one row. The
    // rectangle need not match the window, and the cursor stays.
    const int l = left + 1, t = top + 1, r = right + 1, b = bottom + 1;
    if (!valid_rect(l, t, r, b) || (function != 6 && function != 7)) return;
    scroll_rect(l, t, r, b, function == 6, fill);
}

void bios_set_cursor(int /*page*/, int row, int column) {
    if (!on_screen(column + 1, row + 1)) return;
    cur_col = column + 1, cur_row = row + 1;
}

std::uint16_t bios_read_cell(int /*page*/) {
    if (!on_screen(cur_col, cur_row)) return 0;
    const Cell c = cell_at(cur_col, cur_row);
    // Character in the low byte, attribute in the high one: 'A' in attribute 7 gives 0x0741.
    return static_cast<std::uint16_t>(c.ch | (c.attr << 8));
}

void bios_set_blink(bool blink) { blink_on = blink; }
bool bios_blink() { return blink_on; }
void bios_show_cursor(bool shown) { cursor_on = shown; }
bool bios_cursor_shown() { return cursor_on; }
