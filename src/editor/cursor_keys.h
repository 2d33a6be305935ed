// The keys that move the editor's cursor, in the editor and while a block
// is marked.
#pragma once

#include "editor/drawing.h"

// Home and End go to column 1 and 80; Left and Right move a column,
// wrapping within the row; Up and Down move a row, the view following past
// the window's edges; PgUp and PgDn move a window's height of rows as that
// many Ups and Downs would, stopping at the first and the last line the
// cursor reaches. True when `k` is one of them.
bool move_cursor(Drawing& d, KeyCode k);
