// The drawing buffer, the editing state the editor and the ANSI code share,
// and the operations that keep the drawing window and the buffer in step.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "screen/prompt.h"
#include "types.h"

constexpr int buffer_lines = 249;
constexpr int view_rows = 22;

// The screen around the drawing: the title line on row 1 (where a save also
// shows each line it writes), the menu bar on row 2, the drawing window on
// rows 3 to 24 and the prompt line below it.
constexpr int title_row = 1;
constexpr int first_view_row = 3;
constexpr int last_view_row = first_view_row + view_rows - 1;
static_assert(last_view_row == prompt_row - 1, "the drawing window ends right above the prompt line");
// The screen row of row y of the drawing window.
constexpr int view_screen_row(int y) { return first_view_row + y - 1; }
constexpr int max_top_line = buffer_lines - 1 - view_rows - 0;  // line 248 is never shown
static_assert(max_top_line == 226);

// What every cell of a cleared drawing holds.
constexpr Cell blank_cell{' ', 15};

extern std::array<BufferLine, buffer_lines> text_buf;

extern int cur_x;              // 1..80
extern int cur_y;              // 1..22 between keys
extern int top_line;           // 0..226
extern int char_set;           // 0..15
extern std::uint8_t fg_color;  // 0..15 or 128..143
extern std::uint8_t bg_color;  // 0..7
// The key word most recently read by the editor, the menu bar, the File menu
// or a colour picker. Each of them acts on its key at once and none looks
// back; it stays as the system's record of the last key, part of the editing
// state a run leaves behind (the scenario tests read it to tell which key a
// menu took).
extern KeyCode last_key;

// Whole-screen scratch shared by help, character insert/delete and the writer.
extern ScreenImage screen_save;

// The drawing window as the console window, as the editor works in it.
void enter_drawing_window();
// The drawing window and the prompt line below it as the console window: a
// load draws in it (its files may use row 25), and a save blanks it while
// it shows each line on the title row.
void enter_load_window();

void store_view();
void redraw_view();
void follow_cursor();
// Blanks the drawing and forgets the trailer of the file it came from.
void clear_drawing();

// A load names lines of the whole drawing, and the load window (the drawing
// window and the prompt line below it) shows 23 of them: at the lowest view
// its last row, the prompt line, is the buffer's last line, which the
// editor's view never shows. While a load has the view there, that row is
// the line's live copy.
//
// True while a load has the view at its lowest and the prompt line holds
// the buffer's last line (text_buf's copy of it is then stale).
extern bool last_line_on_prompt_row;
// follow_cursor for a load: the cursor on the load window's last row stays
// there when that row is the buffer's last line.
void follow_load_view();
// Moves the view by the fewest lines that show drawing line `line` (0..248)
// in the load window: the view is stored, top_line becomes the line when it
// lies above, or puts it on the window's row 22 when it lies below, and the
// view is drawn again. Returns the line's row in the load window.
int show_load_line(int line);
// Every line of the drawing blank in `attr`, the view at the top.
void blank_whole_drawing(Attr attr);
// After a load: the buffer's last line back from the prompt line, and the
// cursor back on the view's rows, as the editor has it.
void end_load_view();

// The SAUCE trailer of the file the drawing was loaded from (the comment
// block, then the 128-byte record), kept as loaded until Alt-C or the next
// load so that a save can write it back; empty when there was none.
constexpr std::size_t max_trailer_bytes = 5 + 255 * 64 + 128;
struct Trailer {
    std::array<std::uint8_t, max_trailer_bytes> bytes;
    std::size_t length;  // 0: no trailer
};
extern Trailer drawing_trailer;
// The trailer of the drawing as it is now: drawing_trailer, or while a load
// holds the drawing aside, the one set aside with it.
const Trailer& live_trailer();

// The drawing as it is now. It is text_buf, but not all of it is always
// there:
//  - while the editor runs, and while the menus and dialogs are open over
//    it, the drawing window's rows are the live copy of lines top_line to
//    top_line + 21, and text_buf's copy of them is stale until store_view;
//    pop-ups keep the cells they cover in their slots;
//  - while the help page covers the screen, the screen it covers waits in
//    screen_save (put_screen_aside);
//  - while a load asks for its file's name, or says that it cannot open it,
//    the window is blank and the drawing waits in a copy set aside
//    (set_drawing_aside).
// live_line reads line n from wherever it is live: its 80 cells, valid
// until the next call.
const Cell* live_line(int n);
// False until start-up has blanked the buffer: the screen shows the start-up
// pages then, and there is no drawing.
bool drawing_begun();

// The help page covers the whole screen; the screen waits in screen_save
// until it comes back.
void put_screen_aside();
void bring_screen_back();
bool screen_is_aside();

// A load sets the drawing aside (the view stored first) before it clears
// the window to ask for the file's name. The drawing comes back when the
// file cannot be opened, and is let go once the file replaces it: one slip
// at the name prompt must not cost an unsaved drawing.
void set_drawing_aside();
void put_drawing_back();
void let_drawing_go();
