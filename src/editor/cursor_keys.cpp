/*
 * Turns a key into a cursor move, wrapping columns within the row and leaving any other key to the
 * caller.
 */
#include "editor/cursor_keys.h"

#include "keys.h"

namespace {

// Steps one row at a time because follow_cursor acts only on rows 0 and view_rows + 1; a longer
// jump would miss both.
void rows(Drawing& d, int step, int count) {
    for (int i = 0; i < count; ++i) {
        d.cur_y += step;
        follow_cursor(d);
    }
}

}  // namespace

bool move_cursor(Drawing& d, KeyCode k) {
    switch (k) {
    case key::home: d.cur_x = 1; return true;
    case key::end: d.cur_x = screen_cols; return true;
    case key::left: d.cur_x = d.cur_x == 1 ? screen_cols : d.cur_x - 1; return true;
    case key::right: d.cur_x = d.cur_x == screen_cols ? 1 : d.cur_x + 1; return true;
    case key::up: rows(d, -1, 1); return true;
    case key::down: rows(d, 1, 1); return true;
    case key::pgup: rows(d, -1, view_rows); return true;
    case key::pgdn: rows(d, 1, view_rows); return true;
    default: return false;
    }
}
