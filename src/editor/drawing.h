// The drawing: its 249 lines, the view of them the drawing window shows, the
// editing state the editor and the ANSI code share, and what came with the
// file it was loaded from. One Drawing lives for the whole run; its owner
// (the program's entry, or a test) passes it to whatever works on it.
//
// The lines are the drawing as it is at every moment: every change is made
// to them and then shown in the window. The window shows lines top_line to
// top_line + 21 on screen rows 3 to 24 and is never the only copy of
// anything, so a help page, a dialog or the writer may cover or blank it
// and the drawing is still whole (a rescue reads the lines alone).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "screen/prompt.h"
#include "types.h"

constexpr int buffer_lines = 249;
constexpr int view_rows = 22;

// The screen around the drawing: the title line on row 1 (types.h), the
// menu bar on row 2, the drawing window on rows 3 to 24 and the prompt line
// below it.
constexpr int first_view_row = 3;
constexpr int last_view_row = first_view_row + view_rows - 1;
static_assert(last_view_row == prompt_row - 1, "the drawing window ends right above the prompt line");
// The screen row of row y of the drawing window.
constexpr int view_screen_row(int y) { return first_view_row + y - 1; }
// The editor never shows line 248: the view stops one short of it.
constexpr int max_top_line = buffer_lines - 1 - view_rows;
static_assert(max_top_line == 226);

// What every cell of a cleared drawing holds.
constexpr Cell blank_cell{' ', 15};

// The SAUCE trailer of the file the drawing was loaded from (the comment
// block, then the 128-byte record), kept as loaded until Alt-C or the next
// load so that a save can write it back; empty when there was none.
constexpr std::size_t max_trailer_bytes = 5 + 255 * 64 + 128;
struct Trailer {
    std::array<std::uint8_t, max_trailer_bytes> bytes;
    std::size_t length;  // 0: no trailer
    friend bool operator==(const Trailer&, const Trailer&) = default;
};

struct Drawing {
    std::array<BufferLine, buffer_lines> text_buf{};
    int cur_x = 1;      // 1..80
    int cur_y = 1;      // 1..22 between keys
    int top_line = 0;   // 0..226
    int char_set = 0;   // 0..15
    // What a drag of the mouse draws (mouse.h): the glyph last typed or
    // written with F1 to F8, kept for the whole run as the set is; before
    // any, the full block, which art is painted with most.
    std::uint8_t brush = 219;
    std::uint8_t fg_color = 0;  // 0..15 or 128..143; in iCE colours 0..15
    std::uint8_t bg_color = 0;  // 0..7; in iCE colours 0..15
    // The key word most recently read by the editor, a block's marking, the
    // menu bar, the File menu or a colour picker. Each of them acts on its key at once and none
    // looks back; it stays as the record of the last key, part of the
    // editing state a run leaves behind (the scenario tests read it to tell
    // which key a menu took).
    KeyCode last_key = 0;
    // The name the drawing was last loaded or saved under in this run, as
    // typed; empty until there is one.
    std::array<char, file_name_chars + 1> name{};
    // iCE colours: the blink bit of every cell is the bright form of its
    // background, and nothing blinks (the SAUCE record's TFlags bit 0).
    bool ice = false;
    Trailer trailer{};
    // What the drawing holds, as a number: a new one at every change, the
    // one before it again when the change is taken back (history.h); and
    // the number it had when it was last saved whole or loaded.
    std::uint64_t contents = 0;
    std::uint64_t saved_contents = 0;
    // Whole-screen scratch for the writer, which puts the screen back as it
    // found it after its pass.
    ScreenImage screen_save{};
    // ESC [ 2 J in a file blanks all 249 lines; a file of nothing else must
    // not cost 40 KB of writes a time, so the blank reaches a line only when
    // the line is next written or read: a line whose stamp is behind
    // blank_stamp is blank in blank_attr. live_line and line_to_change see
    // to it; settle_lines carries it out everywhere.
    std::uint32_t blank_stamp = 0;
    Attr blank_attr = 0;
    std::array<std::uint32_t, buffer_lines> line_stamp{};
    friend bool operator==(const Drawing&, const Drawing&) = default;
};

// The buffer line the cursor is on.
constexpr int cursor_line(const Drawing& d) { return d.top_line + d.cur_y - 1; }
// What the editor writes with. Bit 7 is fg_color's blink, or in iCE colours
// bg_color's bright half.
constexpr Attr writing_attr(const Drawing& d) { return static_cast<Attr>(d.fg_color | d.bg_color << 4); }

// The next key for the editor's own key waits (the editor, a block's
// marking, the colour pickers), kept as last_key; a 0 from read_key, which
// is no key, is passed over.
KeyCode read_drawing_key(Drawing& d);

// What both name fields start with: the name the drawing was last loaded or
// saved under, SCREEN.ANS until there is one.
const char* name_to_offer(const Drawing& d);
// The name a load or a save has just used, as the field holds it (cut to
// the field's length).
void take_name(Drawing& d, const char* name);

// The drawing window as the console window, as the editor works in it.
void enter_drawing_window();
// The drawing window and the prompt line below it as the console window: a
// load draws in it (its files may use row 25), and a save blanks it while
// it shows each line on the title row.
void enter_load_window();

// The drawing window's rows into lines top_line..top_line + 21: for a
// drawing put on the screen by other means, which the editor's entry and a
// save take as the view.
void store_view(Drawing& d);
// Lines top_line..top_line + 21 onto the drawing window's rows.
void redraw_view(const Drawing& d);
// Line n onto its row of the drawing window, when the view shows it.
void show_line(const Drawing& d, int n);
// After the cursor went one row past the window's top or bottom: the view
// moves by a line where it can (one BIOS scroll and one row drawn), and the
// cursor is back on the window's rows.
void follow_cursor(Drawing& d);
// Blanks the drawing and forgets the trailer of the file it came from, and
// with it iCE colours: a new drawing, as at start. The cursor and the view
// go home.
void clear_drawing(Drawing& d);
// iCE colours on or off. The video card's blink mode follows, so that the
// drawing shows as it is meant, and the editor's colours go on writing the
// same attribute: its bit 7 is fg_color's blink outside iCE colours and
// bg_color's bright half (8-15) in them.
void set_ice(Drawing& d, bool on);

// Lines n..247 move down a line and line 248 is pushed out; line n is
// then blank in `attr`.
void push_line_in(Drawing& d, int n, Attr attr);
// Line n is taken out and lines n+1..248 move up a line; line 248 is then
// blank as a cleared drawing has it.
void take_line_out(Drawing& d, int n);

// Whether the drawing holds what no file it was saved to or loaded from
// holds: what Exit asks about.
bool drawing_unsaved(const Drawing& d);
// The drawing was saved whole, or a load has ended.
void mark_saved(Drawing& d);

// Line n (0..248) to be written, the pending blank carried out on it first.
BufferLine& line_to_change(Drawing& d, int n);
// Every line blank in `attr`, at once for whoever reads, a line at a time
// in memory.
void blank_every_line(Drawing& d, Attr attr);
// The pending blank carried out on every line it has not reached.
void settle_lines(Drawing& d);
// Line n as it is now: its 80 cells, valid until the next call. Makes only
// the calls a signal handler may make.
const Cell* live_line(const Drawing& d, int n);
// A copy of line n as it is now, to change and write back.
BufferLine line_copy(const Drawing& d, int n);
// False until start-up has blanked the buffer: the screen shows the start-up
// pages then, and there is no drawing.
bool drawing_begun(const Drawing& d);
