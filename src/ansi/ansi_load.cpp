#include "ansi/ansi_load.h"

#include <algorithm>

void go_to(AnsiLoad& s, int line, int col) {
    s.line = std::clamp(line, 0, buffer_lines - 1);
    s.col = std::clamp(col, 1, screen_cols);
    follow_line(s);
}

// Below the drawing the view is where a line past it puts it, as go_to has
// it for the last line.
void go_to_or_below(AnsiLoad& s, int line, int col) {
    go_to(s, line, col);
    if (line >= buffer_lines) s.line = std::min(line, deepest_counted_line);
}

void blank_picture(AnsiLoad& s) {
    // A picture has no screen apart from itself: the whole of it is
    // blanked, and the cursor and the view go home.
    blank_every_line(*s.drawing, s.attr);
    s.line = 0;
    s.col = 1;
    s.drawing->top_line = 0;
    s.prompt_row = PromptRow::blanked;
    s.prompt_attr = s.attr;
}

void blank_to_line_end(AnsiLoad& s) {
    if (s.line >= buffer_lines) return;
    BufferLine& line = line_to_change(*s.drawing, s.line);
    for (int c = s.col; c <= screen_cols; ++c) line[c - 1] = Cell{' ', s.attr};
}
