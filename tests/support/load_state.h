// Everything a load reads or changes, taken whole, so that the same bytes can
// be fed twice from one starting point (once through the reference loop, once
// through the fast one) and the two results compared. Header only: the fuzz
// target, built apart with clang, uses it too.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ansi/escape.h"
#include "ansi/feed.h"
#include "editor/drawing.h"
#include "screen/console.h"

struct LoadState {
    ConsoleState console;
    std::array<BufferLine, buffer_lines> buffer;
    int x, y, top;
    Collector collector;  // only the collected part of the sequence counts
    Attr attr;
    int saved_col, saved_line;
    bool below, at_end, last_line_live;
    int below_line, below_glyphs;
};

inline LoadState take_load_state() {
    return LoadState{console_state(), text_buf,     cur_x,         cur_y,          top_line,
                     collector_state(), load_attr, saved_col, saved_line, below_drawing,
                     at_drawing_end,  last_line_on_prompt_row, below_line, below_glyphs};
}

inline void put_load_state(const LoadState& s) {
    set_console_state(s.console);
    text_buf = s.buffer;
    cur_x = s.x, cur_y = s.y, top_line = s.top;
    set_collector_state(s.collector);
    load_attr = s.attr;
    saved_col = s.saved_col, saved_line = s.saved_line;
    below_drawing = s.below, at_drawing_end = s.at_end, last_line_on_prompt_row = s.last_line_live;
    below_line = s.below_line, below_glyphs = s.below_glyphs;
}

// "" when the two agree, otherwise what differs first.
inline std::string load_state_difference(const LoadState& want, const LoadState& got) {
    char what[160];
    const auto num = [&](const char* name, int a, int b) {
        if (a == b) return false;
        std::snprintf(what, sizeof what, "%s: %d, not %d", name, b, a);
        return true;
    };
    const ConsoleState &w = want.console, &g = got.console;
    // Cell by cell only where something differs: the fuzzer calls this often.
    const bool same_video = std::memcmp(w.video.data(), g.video.data(), sizeof w.video) == 0;
    const bool same_buffer = std::memcmp(want.buffer.data(), got.buffer.data(), sizeof want.buffer) == 0;
    for (int i = 0; !same_video && i < screen_cols * screen_rows; ++i)
        if (!(w.video[i] == g.video[i])) {
            std::snprintf(what, sizeof what, "screen column %d row %d: %02X/%02X, not %02X/%02X", i % screen_cols + 1,
                          i / screen_cols + 1, g.video[i].ch, g.video[i].attr, w.video[i].ch, w.video[i].attr);
            return what;
        }
    for (int n = 0; !same_buffer && n < buffer_lines; ++n)
        for (int c = 0; c < screen_cols; ++c)
            if (!(want.buffer[n][c] == got.buffer[n][c])) {
                std::snprintf(what, sizeof what, "buffer line %d column %d: %02X/%02X, not %02X/%02X", n, c + 1,
                              got.buffer[n][c].ch, got.buffer[n][c].attr, want.buffer[n][c].ch,
                              want.buffer[n][c].attr);
                return what;
            }
    if (num("cursor column", w.cur_col, g.cur_col) || num("cursor row", w.cur_row, g.cur_row) ||
        num("text attribute", w.text_attr, g.text_attr) || num("window left", w.win_left, g.win_left) ||
        num("window top", w.win_top, g.win_top) || num("window right", w.win_right, g.win_right) ||
        num("window bottom", w.win_bottom, g.win_bottom) || num("cur_x", want.x, got.x) ||
        num("cur_y", want.y, got.y) || num("top_line", want.top, got.top) ||
        num("sequence length", want.collector.length, got.collector.length) ||
        num("lead-in", want.collector.lead_in, got.collector.lead_in) ||
        num("load_attr", want.attr, got.attr) || num("saved column", want.saved_col, got.saved_col) ||
        num("saved line", want.saved_line, got.saved_line) || num("below the drawing", want.below, got.below) ||
        num("at the drawing's end", want.at_end, got.at_end) ||
        num("last line on the prompt row", want.last_line_live, got.last_line_live) ||
        (want.below && num("line below the drawing", want.below_line, got.below_line)) ||
        num("glyphs dropped below the drawing", want.below_glyphs, got.below_glyphs))
        return what;
    // Outside a sequence the buffer holds only what the last one left, which
    // nothing reads again.
    const Collector &wc = want.collector, &gc = got.collector;
    if (wc.length > 0)
        for (int i = 0; i <= wc.length && i < static_cast<int>(wc.sequence.size()); ++i)
            if (num("sequence byte", wc.sequence[i], gc.sequence[i])) return what;
    return "";
}

// The console and the drawing as load_ansi leaves them before the first
// byte of a file: the drawing cleared, the name field on the prompt line in
// yellow on black, the load window set, the interpreter at rest and the
// art begun in light grey on black.
inline void start_test_load() {
    begin_load();
    clear_drawing();
    window(1, 1, screen_cols, screen_rows);
    gotoxy(1, screen_rows);
    clreol();
    textattr(14);
    cputs("SCREEN.ANS");
    for (int i = 10; i < 70; ++i) putch('_');
    window(1, 3, screen_cols, screen_rows);
    begin_art(UINT64_MAX);
}

// One read of n bytes through the byte-by-byte loop and then, from the same
// starting point, through the fast one. Leaves the fast loop's state and
// returns how it differs from the other's ("" when they agree).
inline std::string feed_both_ways(const std::uint8_t* bytes, std::size_t n) {
    const LoadState before = take_load_state();
    load_bytes_one_at_a_time(bytes, n);
    const LoadState reference = take_load_state();
    put_load_state(before);
    load_bytes(bytes, n);
    return load_state_difference(reference, take_load_state());
}
