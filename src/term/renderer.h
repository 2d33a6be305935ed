// The renderer: from what the terminal shows now, the new video memory and
// cursor, and what the terminal can do, to the bytes that make it show the
// new screen. No I/O and no state of its own: everything it knows of the
// terminal is in the TerminalView it is given and updates.
//
// What the bytes cost is the point (the terminal is often at the end of a
// network link): only the cells that differ are sent, the colours are left
// as they are between frames, only the part of an attribute that changes is
// set (in one SGR where the terminal's sequences allow), rows that moved by
// one are scrolled rather than written again, and the cheapest cursor motion
// the terminal offers is taken, so that a typed character costs the
// character, the cursor's place saved, the trip to the status line and the
// place restored: 14 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "term/capabilities.h"
#include "types.h"

// A cell as the terminal shows it: its glyph, and its attribute as the
// video card's blink mode makes it look (ShownAttr).
struct ShownCell {
    std::uint8_t ch;
    ShownAttr attr;
    friend bool operator==(const ShownCell&, const ShownCell&) = default;
};
using ShownImage = std::array<ShownCell, screen_cols * screen_rows>;

// What the terminal shows, as far as it is known.
struct TerminalView {
    int rows = screen_rows, cols = screen_cols;  // the terminal's size
    ShownImage cells{};
    bool valid = false;  // false: nothing is known, the next frame starts afresh
    std::array<bool, screen_rows> row_unknown{};
    bool notice_shown = false;  // the too-small notice is what it shows
    int attr = -1;              // the attribute in force: -1 unknown, -2 the terminal's normal one
    int row = -1, col = -1;     // the cursor, -1 when unknown
    int cursor_visible = -1;    // -1 unknown
    int spare_row = 0;          // the screen row (from 1) the last frame left out; 0 none

    // The terminal was resized: what it shows can no longer be trusted.
    void forget_screen() { valid = notice_shown = false; }
    // The terminal was taken over afresh (at start, after a suspend).
    void forget_all() {
        forget_screen();
        attr = row = col = cursor_visible = -1;
    }
};

// 80x24 is the size most terminals open at, one row short of the screen:
// there every row is shown but one, the spare row, and the rows below it
// move up by one. Smaller than that, a notice is shown instead.
constexpr int least_rows = screen_rows - 1;
inline bool too_small(const TerminalView& v) { return v.rows < least_rows || v.cols < screen_cols; }

// The cell of the screen (from 1) that a cell of the terminal (from 1)
// shows as of the last frame: a row below the spare row shows the screen
// row below it. Column and row 0 for a cell that shows none.
struct ScreenPlace {
    int col = 0, row = 0;
};
ScreenPlace screen_place(const TerminalView& view, int terminal_col, int terminal_row);

// What the console shows: video memory, and the BIOS state its look depends
// on.
struct PcScreen {
    const ScreenImage& video;
    // The cursor in screen coordinates counted from 1, as the console keeps
    // it; outside the 80x25 screen, or on the spare row where that is left
    // out, it is hidden, as it is while not shown.
    int cursor_col = 0, cursor_row = 0;
    bool cursor_shown = true;
    // The video card's blink mode: attribute bit 7 blinks, or (off) gives
    // the bright background.
    bool blink = true;
    // The screen row, from 1, to leave out on a terminal of least_rows.
    int spare_row = 1;
};

// blink_shown: the phase of the blinking this renderer does itself where the
// terminal cannot blink (the foreground of blinking cells is shown, or
// hidden).
std::string render_frame(TerminalView& view, const PcScreen& screen, bool blink_shown, const Capabilities& caps);

// Whether video memory holds cells that blink on this terminal only because
// the renderer blinks them, so that someone must present again at each turn
// of the blink. blink: the video card's blink mode.
bool blinks_by_hand(const ScreenImage& video, bool blink, const Capabilities& caps);

// The PC blinks at about this rate: the foreground shown, then hidden, each
// for this long.
constexpr int blink_half_period_ms = 229;
