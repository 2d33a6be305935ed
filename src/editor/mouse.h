// What the mouse does: in the drawing a left click puts the cursor on the
// cell, the wheel moves the view, a drag with the left button draws the
// brush and a right click takes a cell's colours; while a block is marked
// a drag marks it; the menus and pickers take a left click as a choice.
// All of it is added to the keys, which do what they did.
#pragma once

#include <optional>

#include "editor/drawing.h"

// A cell of the 80x25 screen, counted from 1.
struct ScreenSpot {
    int col, row;
};
// Where the left button went down, when `k` is the mouse's key and its
// report (last_mouse_event) is that press on a cell of the screen.
std::optional<ScreenSpot> left_click(KeyCode k);

// The view moves this many lines a notch of the wheel.
constexpr int wheel_lines = 3;

// A drag in the editor: from a press of the left button on the drawing
// window to its release, one step (history.h).
struct Drag {
    bool on = false;
    bool drawn = false;     // the brush is on the cell the drag was last at
    bool placed = false;    // that cell is known: the pointer was on the screen
    int line = 0, col = 0;  // a line of the drawing (those off the view too) and a column
};

// A mouse report in the editor, the brush drawn in the editor's colours.
void mouse_in_editor(Drawing& d, Drag& drag, const MouseEvent& m);
// The drag's step ended, and the drag with it: at its release, and at a
// key read in its middle (whose release the terminal never sent).
void end_drag(Drawing& d, Drag& drag);

// A mouse report while a block is marked from (anchor_x, anchor_line): a
// press of the left button on the drawing window starts the block afresh
// at that cell, a drag stretches it to the cell the pointer is on.
void mouse_in_block(Drawing& d, const MouseEvent& m, int& anchor_x, int& anchor_line);
