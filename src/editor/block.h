// Blocks: Alt-M marks a rectangle of the drawing from the cursor, the
// cursor keys stretch it (a drag of the mouse marks one afresh), and C
// (copy), X (cut), F (fill), E (erase) or Esc end it; Alt-V writes what C
// or X took at the cursor. Each change is one step (history.h).
#pragma once

#include "editor/drawing.h"

// Marks a block until one of its commands ends it, with the cursor then on
// the block's top-left corner. F fills with the editor's colours, the
// glyphs kept.
void mark_block(Drawing& d);
// The clipboard with its top-left corner at the cursor; what would fall
// past column 80 or the drawing's last line is left out. The cursor stays.
void paste_block(Drawing& d);
// The clipboard emptied, as a new run starts (for a harness that runs the
// program more than once in one process).
void forget_clipboard();
