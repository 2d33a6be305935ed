#include "editor/mouse.h"

#include <algorithm>
#include <cstdlib>

#include "editor/history.h"
#include "editor/pickers.h"
#include "keys.h"
#include "screen/console.h"

namespace {

using Action = MouseEvent::Action;
constexpr std::uint8_t left_button = 0, right_button = 2;

// The row of the drawing window (1..22) a report points at, or 0 when it
// points at another row or off the screen.
int view_row(const MouseEvent& m) {
    if (m.col < 1 || m.row < first_view_row || m.row > last_view_row) return 0;
    return m.row - first_view_row + 1;
}

void cursor_to(Drawing& d, int col, int y) {
    d.cur_x = col;
    d.cur_y = y;
}

// The view `lines` further down (up when negative), within the lines Up and
// Down reach; the cursor stays on its line while the view shows it, and
// else on the view's edge nearest to it.
void move_view(Drawing& d, int lines) {
    const int line = cursor_line(d);
    const int top = std::clamp(d.top_line + lines, 0, max_top_line);
    if (top == d.top_line) return;
    d.top_line = top;
    d.cur_y = std::clamp(line - top + 1, 1, view_rows);
    redraw_view(d);
}

// The brush on one cell, where the view shows it; the cursor goes there.
void brush_cell(Drawing& d, int line, int col, Cell brush) {
    if (line < d.top_line || line >= d.top_line + view_rows) return;
    if (!(live_line(d, line)[col - 1] == brush)) {
        change_cell(d, line, col, brush);
        show_line(d, line);
    }
    cursor_to(d, col, line - d.top_line + 1);
}

// The brush on every cell of the straight line from (line0, col0) to
// (line1, col1), both ends included unless `from_drawn` (the first is the
// last one drawn): a terminal reports a drag only at some of the cells it
// passes.
void brush_line(Drawing& d, int line0, int col0, int line1, int col1, bool from_drawn, Cell brush) {
    const int dx = std::abs(col1 - col0), dy = -std::abs(line1 - line0);
    const int sx = col0 < col1 ? 1 : -1, sy = line0 < line1 ? 1 : -1;
    int err = dx + dy;
    for (int col = col0, line = line0;;) {
        if (!from_drawn || col != col0 || line != line0) brush_cell(d, line, col, brush);
        if (col == col1 && line == line1) return;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, col += sx;
        if (e2 <= dx) err += dx, line += sy;
    }
}

// The pointer moved with the left button held: the brush from where the
// drag was to where it is. Off the screen there is no cell: the line is
// broken there, and goes on from the cell where the pointer comes back.
void drag_on(Drawing& d, Drag& drag, const MouseEvent& m, Cell brush) {
    if (m.col < 1 || m.row < 1) {
        drag.placed = false;
        return;
    }
    // Rows above and below the window stand for the lines beyond the view's
    // edges, so that a line drawn out of the window reaches its edge.
    const int line = d.top_line + m.row - first_view_row;
    if (drag.placed)
        brush_line(d, drag.line, drag.col, line, m.col, drag.drawn, brush);
    else
        brush_cell(d, line, m.col, brush);
    drag.line = line, drag.col = m.col;
    drag.placed = drag.drawn = true;
}

}  // namespace

std::optional<ScreenSpot> left_click(KeyCode k) {
    if (k != key::mouse) return std::nullopt;
    const MouseEvent m = last_mouse_event();
    if (m.action != Action::press || m.button != left_button || m.col < 1 || m.row < 1) return std::nullopt;
    return ScreenSpot{m.col, m.row};
}

void mouse_in_editor(Drawing& d, Drag& drag, const MouseEvent& m) {
    const int y = view_row(m);
    switch (m.action) {
    case Action::press:
        end_drag(d, drag);  // whose release never came
        // A press elsewhere does nothing at all; on the drawing it ends a
        // run of typing, as every key but typing does.
        if (y == 0) return;
        end_step(d);
        if (m.button == left_button) {
            cursor_to(d, m.col, y);
            // The cursor is back on the drag's first cell when it is taken back.
            begin_step(d);
            drag = Drag{.on = true, .drawn = false, .placed = true, .line = cursor_line(d), .col = m.col};
        } else if (m.button == right_button) {
            pick_up_colours(d, d.top_line + y - 1, m.col);
        }
        return;
    case Action::drag:
        if (drag.on && m.button == left_button) drag_on(d, drag, m, Cell{d.brush, writing_attr(d)});
        return;
    case Action::release:
        if (m.button == left_button) end_drag(d, drag);
        return;
    case Action::wheel_up:
    case Action::wheel_down:
        if (!drag.on) end_step(d);
        move_view(d, m.action == Action::wheel_up ? -wheel_lines : wheel_lines);
        return;
    }
}

void end_drag(Drawing& d, Drag& drag) {
    if (!drag.on) return;
    end_step(d);
    drag = Drag{};
}

void mouse_in_block(Drawing& d, const MouseEvent& m, int& anchor_x, int& anchor_line) {
    const int y = view_row(m);
    if (y == 0 || m.button != left_button) return;
    if (m.action == Action::press) {
        cursor_to(d, m.col, y);
        anchor_x = d.cur_x;
        anchor_line = cursor_line(d);
    } else if (m.action == Action::drag) {
        cursor_to(d, m.col, y);
    }
}
