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
#include "ansi/reader.h"
#include "editor/drawing.h"
#include "screen/console.h"

struct LoadState {
    ConsoleState console;
    std::array<BufferLine, buffer_lines> buffer;
    std::int16_t x, y, top;
    std::array<std::uint8_t, 80> sequence;  // esc_buf; only the collected part counts
    std::uint8_t sequence_len, lead_in;
    Attr attr;
    std::uint8_t saved_col, saved_row;
};

inline LoadState take_load_state() {
    return LoadState{console_state(), text_buf, cur_x,    cur_y,    top_line, esc_buf,
                     esc_len,         wwiv_pending, load_attr, saved_x, saved_y};
}

inline void put_load_state(const LoadState& s) {
    set_console_state(s.console);
    text_buf = s.buffer;
    cur_x = s.x, cur_y = s.y, top_line = s.top;
    esc_buf = s.sequence;
    esc_len = s.sequence_len, wwiv_pending = s.lead_in;
    load_attr = s.attr;
    saved_x = s.saved_col, saved_y = s.saved_row;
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
        num("esc_len", want.sequence_len, got.sequence_len) || num("wwiv_pending", want.lead_in, got.lead_in) ||
        num("load_attr", want.attr, got.attr) || num("saved_x", want.saved_col, got.saved_col) ||
        num("saved_y", want.saved_row, got.saved_row))
        return what;
    // Outside a sequence esc_buf holds only what the last one left, which
    // nothing reads again.
    if (want.sequence_len > 0)
        for (int i = 0; i <= want.sequence_len && i < static_cast<int>(want.sequence.size()); ++i)
            if (num("esc_buf byte", want.sequence[i], got.sequence[i])) return what;
    return "";
}

// The console and the drawing as load_ansi leaves them before the first
// byte of a file: the drawing cleared, the name field on the prompt line in
// yellow on black, the load window set, the interpreter at rest.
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
}
