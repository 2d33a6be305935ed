// Reading what `tmux capture-pane -p -e` prints: UTF-8 text with SGR colour
// sequences, one line per row, colours carried over from one line to the
// next. The end-to-end tests read the screen through it, and capture_to_ans
// turns a capture back into PC cells with it.
#pragma once

#include <functional>
#include <string_view>

// A terminal colour as a capture gives it.
struct CaptureColour {
    enum Kind { standard, indexed, direct } kind = standard;
    int index = -1;  // standard: ANSI 0-15, -1 the terminal's default; indexed: 0-255
    int r = 0, g = 0, b = 0;  // direct
};

// What the SGR sequences so far have set.
struct CapturePen {
    CaptureColour fg, bg;
    bool bold = false, blink = false, reverse = false;
};

// One SGR sequence's parameters (";" or ":" between them, an empty one
// being 0) applied to the pen.
void apply_sgr(CapturePen& pen, std::string_view params);

// Walks a capture from its start: each glyph with the pen it is drawn in,
// and each line end. Escape sequences other than SGR are skipped. Either
// callback returns false to stop the walk, which then returns false.
bool walk_capture(std::string_view captured, const std::function<bool(const CapturePen&, char32_t)>& glyph,
                  const std::function<bool()>& line_end);
