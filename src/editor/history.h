// Undo and redo. Every change to the drawing is made as a step: cell
// changes (a run of typing, Backspace, Ins, Del, a block command), a line
// pushed in or taken out (Alt-I, Alt-D), or the whole drawing replaced (a
// load, Alt-C). A step keeps what it changed, not the drawing, with the
// cursor and the view before and after it and the drawing's contents
// number on either side (drawing.h). Alt-Z takes the last step back, Alt-Y
// does it again; a new change drops whatever could have been done again.
//
// Cell changes are grouped into one step by the caller, which is how a run
// of typing, a block command and a drag of the mouse each become one:
//
//     begin_step(d);                   // the cursor and the view now are "before"
//     change_cell(d, line, col, cell); // as often as needed; the caller shows the lines
//     end_step(d);                     // the cursor and the view now are "after"
//
// A step in which nothing was written leaves no trace, and keeps what could
// be done again. The steps live in one fixed arena of history_capacity
// bytes, touched only as it fills; when it is full the oldest steps go.
#pragma once

#include <cstddef>

#include "editor/drawing.h"

inline constexpr std::size_t history_capacity = std::size_t{32} << 20;

// A step of cell changes begins (ending any step still open) or ends.
void begin_step(Drawing& d);
void end_step(Drawing& d);
bool step_open();
// Cell `col` (1..80) of line `line` (0..248) becomes `c`, as part of the
// open step (a step of its own when none is open). Nothing is drawn.
void change_cell(Drawing& d, int line, int col, Cell c);
// Line `line` becomes `now`: the cells that differ are changed as
// change_cell changes them. Nothing is drawn.
void change_line(Drawing& d, int line, const BufferLine& now);

// Alt-I and Alt-D at line `line`, each a step of its own: push_line_in and
// take_line_out (drawing.h). Nothing is drawn.
void insert_line_step(Drawing& d, int line, Attr blank);
void delete_line_step(Drawing& d, int line);

// A step that replaces the whole drawing (a load, Alt-C) begins: the
// drawing as it is now is kept, with its name, trailer and iCE colours;
// end_step keeps it as it is then. The lines are changed by whoever
// replaces them, as they like.
void begin_drawing_step(Drawing& d);

// The last step taken back, or the last one taken back done again: its
// cells, the cursor and the view as they were, the view drawn. False when
// there is none.
bool undo_step(Drawing& d);
bool redo_step(Drawing& d);

// How many steps can be taken back and done again, and the bytes they
// keep: for the tests and the benchmarks.
int steps_to_undo();
int steps_to_redo();
std::size_t history_bytes();
// Every step forgotten, as a new run starts (for a harness that runs the
// program more than once in one process).
void forget_history();
