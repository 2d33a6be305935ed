// The state of one load, owned by the load and passed first to everything
// that works on it, and the cursor's few ways of moving through the
// drawing. A load writes straight into the drawing's lines; the screen is
// drawn from them once the load is over.
//
// Rows in a file are lines of the whole 249-line picture. The cursor goes
// on past its last line as over a taller picture (line 249 and on), where
// nothing is drawn, until a move brings it back. The view follows the
// cursor as a terminal's screen would follow it down the picture: by the
// fewest lines that show the cursor's line in the load window, whose last
// row (the prompt line) shows line 249 at the lowest view.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "editor/drawing.h"
#include "types.h"

// The longest sequence collected: ESC, "[" and 77 more bytes, and a 0 after
// them. Bytes past that are not collected, but the sequence still runs to
// its final byte, and is then dropped.
constexpr std::size_t max_sequence_bytes = 80;
// ANSI music (ESC [ M, its notes, Ctrl-N) is at most this long after the
// ESC [ M; longer text was never a tune and is drawn.
constexpr std::size_t max_music_bytes = 256;
// A string (OSC, DCS, APC, PM, SOS) swallows at most this much: a stray
// ESC ] in a picture must not eat the rest of it.
constexpr std::uint32_t max_string_bytes = 64 * 1024;

// What row 25, the load window's last row, holds once a load is over: the
// name prompt as it was; the blank an ESC [ 2 J left there; or nothing,
// where it showed the drawing's last line (the editor's view never does).
enum class PromptRow : std::uint8_t { as_it_was, blanked, left_blank };

struct AnsiLoad {
    Drawing* drawing = nullptr;
    int line = 0;       // 0..248, or past the drawing from 249 on
    int col = 1;        // 1..80
    Attr attr = 7;      // the colour glyphs are drawn in
    Attr load_attr = 7; // what colour sequences build; attr after each sequence
    bool negative = false;  // SGR 7 until SGR 27 or 0: load_attr drawn with its colours swapped
    bool ice = false;       // iCE colours: the blink bit is a bright background
    int saved_col = 1, saved_line = 0;  // where ESC [ s saved the cursor
    // The sequence being collected (length 0 outside one; a 0 follows its
    // last byte, and the bytes of one that ended are 0 again).
    std::array<std::uint8_t, max_sequence_bytes> sequence{};
    std::uint8_t length = 0;
    std::uint8_t lead_in = 0;  // the WWIV lead-in byte whose digit is awaited, or 0
    // A string being passed over: how many more bytes it may swallow (0
    // outside one), and whether its last byte was an ESC (ST is ESC \).
    std::uint32_t string_left = 0;
    bool string_esc = false;
    // After ESC [ M or ESC [ N: the text held back until it proves a tune
    // (a Ctrl-N ends it) or not (it is then drawn). Bytes past music_length
    // are 0.
    bool in_music = false;
    std::uint16_t music_length = 0;
    std::array<std::uint8_t, max_music_bytes> music{};
    PromptRow prompt_row = PromptRow::as_it_was;
    Attr prompt_attr = 0;   // the blank's colour, when blanked
    int deepest_line = -1;  // the lowest line past the drawing a glyph fell on, or -1
    friend bool operator==(const AnsiLoad&, const AnsiLoad&) = default;
};

// The colour load_attr is drawn in: in the negative image the foreground
// and background change places, as a terminal shows them. A background has
// no bright form but in iCE colours (the blink bit), so without them a
// bright foreground gives the dark background of its colour, and the
// blink bit stays blink.
constexpr Attr drawn_attr(Attr a, bool negative, bool ice) {
    if (!negative) return a;
    const int fg = a & 0x0F, bg = (a >> 4) & 7, blink = a & blink_bit;
    if (ice)
        return static_cast<Attr>((blink ? bg | 8 : bg) | (fg & 7) << 4 | (fg & 8 ? blink_bit : 0));
    return static_cast<Attr>(bg | (fg & 7) << 4 | blink);
}

// Past the drawing, lines are counted no further than this: 20 GB of line
// ends must not overflow the count.
constexpr int deepest_counted_line = 1 << 30;

// The view follows the cursor's line by the fewest lines.
inline void follow_line(AnsiLoad& s) {
    Drawing& d = *s.drawing;
    if (s.line >= buffer_lines - 1) {
        d.top_line = max_top_line;
    } else if (s.line < d.top_line) {
        d.top_line = s.line;
    } else if (s.line > d.top_line + view_rows - 1) {
        d.top_line = s.line - (view_rows - 1);
    } else {
        return;
    }
    if (d.top_line == max_top_line) s.prompt_row = PromptRow::left_blank;
}

// To the start of the next line, as a line feed or a wrap after column 80
// takes it.
inline void next_line(AnsiLoad& s) {
    s.col = 1;
    if (s.line < deepest_counted_line) ++s.line;
    if (s.line < buffer_lines) follow_line(s);
}

// n glyphs past the drawing's last line: nothing drawn, the cursor moves on
// as they would take it.
inline void pass_below(AnsiLoad& s, int n) {
    if (s.col + n <= screen_cols) [[likely]] {
        s.col += n;
        if (s.line > s.deepest_line) s.deepest_line = s.line;
        return;
    }
    const long long at = s.col - 1LL + n;
    const long long line = s.line + at / screen_cols;
    s.line = line < deepest_counted_line ? static_cast<int>(line) : deepest_counted_line;
    s.col = static_cast<int>(at % screen_cols) + 1;
    const int fell_on = s.col == 1 ? s.line - 1 : s.line;
    if (fell_on > s.deepest_line) s.deepest_line = fell_on;
}

// One glyph at the cursor, which moves on and wraps after column 80.
inline void put_glyph(AnsiLoad& s, std::uint8_t ch) {
    if (s.line >= buffer_lines) {
        pass_below(s, 1);
        return;
    }
    line_to_change(*s.drawing, s.line)[s.col - 1] = Cell{ch, s.attr};
    if (++s.col > screen_cols) next_line(s);
}

// The cursor to line `line` (clamped to the drawing) and column `col`
// (clamped to 1..80), the view following.
void go_to(AnsiLoad& s, int line, int col);
// The same, but a line past the drawing's last one is kept: the cursor goes
// there as over a taller picture.
void go_to_or_below(AnsiLoad& s, int line, int col);
// ESC [ 2 J: every line blank in the colour glyphs are drawn in, the cursor
// and the view home.
void blank_picture(AnsiLoad& s);
// ESC [ K: the cursor's line blank from the cursor to column 80.
void blank_to_line_end(AnsiLoad& s);
