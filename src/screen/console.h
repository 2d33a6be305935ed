// The console: one window, one text attribute and one cursor over the 80x25
// video memory, with the character output and block copies the rest of the
// program draws through, plus the few BIOS video and keyboard services it uses.
#pragma once

#include <cstdint>

#include "types.h"

// Window-relative cursor, absolute window edges, all counted from 1.
void window(int left, int top, int right, int bottom);
// The whole screen as the window; the cursor goes to its top-left corner.
void enter_whole_screen();
void gotoxy(int x, int y);
int wherex();
int wherey();

void textattr(int attr);
void textcolor(int color);
void textbackground(int color);

void putch(int ch);
// Draws the glyph of any byte at the cursor in the current attribute, as the
// BIOS write-character service does: the cursor stays, nothing wraps or
// scrolls, and no byte counts as a control. For the cells where putch would
// scroll (a window's last cell) or obey a control byte.
void putch_in_place(int ch);
// putch that never scrolls the window: a glyph in the window's last cell is
// drawn in place, and a line feed on its last row is dropped. Returns false
// when one of those happened, so that text beyond it can be cut.
bool putch_within_window(int ch);
void cputs(const char* s);
void cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void clrscr();
void clreol();

// Block copies in absolute screen coordinates; cells row by row.
bool gettext(int left, int top, int right, int bottom, void* dest);
bool puttext(int left, int top, int right, int bottom, const void* src);
void gettextinfo(WindowInfo* info);

// Waits for a key; an extended key gives 0 now and its scan code next call.
// A press of a mouse button is a key too, 0 with nothing after it; the
// mouse's other reports are none.
int getch();

// BIOS keyboard read: the whole key word. A scan code getch still owes is
// dropped: the key it belongs to was read by a wait that is over.
KeyCode read_key();

// The report behind the last key::mouse that read_key gave.
MouseEvent last_mouse_event();

// BIOS video services; rows and columns counted from 0.
void bios_scroll_rect(int function, int top, int left, int bottom, int right, Attr fill);
void bios_set_cursor(int page, int row, int column);
std::uint16_t bios_read_cell(int page);
// The video card's attribute bit 7: blinking (the PC's default), or the
// bright background (INT 10h, AX 1003h). Video memory is the same either
// way; only how the front end shows it changes (bios_blink, frontend.h).
void bios_set_blink(bool blink);
// The text cursor shown or hidden (INT 10h, function 1).
void bios_show_cursor(bool shown);

// The console's whole state, for tests that run the same work twice from
// one starting point and compare.
struct ConsoleState {
    ScreenImage video;
    int win_left, win_top, win_right, win_bottom;
    int cur_col, cur_row;
    Attr text_attr;
    int pending_scan;
    bool blink, cursor_shown;
    friend bool operator==(const ConsoleState&, const ConsoleState&) = default;
};
ConsoleState console_state();
void set_console_state(const ConsoleState& state);

// Puts the console back to its power-on state (whole-screen window, attribute
// 7, blank screen, cursor home). Used at start-up and by tests.
void console_reset();
