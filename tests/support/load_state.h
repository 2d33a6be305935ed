// Everything a load reads or changes, taken whole, so that the same bytes can
// be fed twice from one starting point (once byte by byte, once through the
// fast loop) and the two results compared. Header only: the fuzz target,
// built apart with clang, uses it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ansi/feed.h"
#include "editor/drawing.h"

// A load's state and its drawing, compared whole: a field added to either
// cannot escape the comparison.
struct LoadState {
    AnsiLoad load;
    Drawing drawing;
    friend bool operator==(const LoadState& a, const LoadState& b) {
        // Each load points at its own drawing; what it points at is compared.
        AnsiLoad a_load = a.load;
        a_load.drawing = b.load.drawing;
        return a_load == b.load && a.drawing == b.drawing;
    }
};

// "" when the two agree, otherwise the first thing that differs.
// `whole` compares every field of both (slow under the sanitizers, for the
// end of a run); otherwise the load's state and the drawing's lines, view
// and stamps, which is what a load changes (for after every read).
inline std::string load_state_difference(const LoadState& want, const LoadState& got, bool whole) {
    if (whole) {
        if (want == got) return "";
    } else {
        AnsiLoad w_load = want.load;
        w_load.drawing = got.load.drawing;
        const Drawing &w = want.drawing, &g = got.drawing;
        if (w_load == got.load && std::memcmp(w.text_buf.data(), g.text_buf.data(), sizeof w.text_buf) == 0 &&
            std::memcmp(w.line_stamp.data(), g.line_stamp.data(), sizeof w.line_stamp) == 0 &&
            w.blank_stamp == g.blank_stamp && w.blank_attr == g.blank_attr && w.top_line == g.top_line &&
            w.cur_x == g.cur_x && w.cur_y == g.cur_y)
            return "";
    }
    char what[160];
    const Drawing &w = want.drawing, &g = got.drawing;
    for (int n = 0; n < buffer_lines; ++n) {
        // live_line's answer lasts until its next call: each line is copied.
        BufferLine wl, gl;
        std::copy_n(live_line(w, n), screen_cols, wl.begin());
        std::copy_n(live_line(g, n), screen_cols, gl.begin());
        for (int c = 0; c < screen_cols; ++c)
            if (!(wl[c] == gl[c])) {
                std::snprintf(what, sizeof what, "line %d column %d: %02X/%02X, not %02X/%02X", n, c + 1, gl[c].ch,
                              gl[c].attr, wl[c].ch, wl[c].attr);
                return what;
            }
    }
    const auto num = [&](const char* name, long long a, long long b) {
        if (a == b) return false;
        std::snprintf(what, sizeof what, "%s: %lld, not %lld", name, b, a);
        return true;
    };
    const AnsiLoad &ws = want.load, &gs = got.load;
    if (num("line", ws.line, gs.line) || num("column", ws.col, gs.col) || num("attribute", ws.attr, gs.attr) ||
        num("load_attr", ws.load_attr, gs.load_attr) || num("negative image", ws.negative, gs.negative) ||
        num("iCE colours", ws.ice, gs.ice) || num("saved column", ws.saved_col, gs.saved_col) ||
        num("saved line", ws.saved_line, gs.saved_line) || num("sequence length", ws.length, gs.length) ||
        num("lead-in", ws.lead_in, gs.lead_in) || num("string left", ws.string_left, gs.string_left) ||
        num("string ESC", ws.string_esc, gs.string_esc) || num("in music", ws.in_music, gs.in_music) ||
        num("music length", ws.music_length, gs.music_length) ||
        num("prompt row", static_cast<int>(ws.prompt_row), static_cast<int>(gs.prompt_row)) ||
        num("prompt row colour", ws.prompt_attr, gs.prompt_attr) || num("deepest line", ws.deepest_line, gs.deepest_line) ||
        num("top_line", w.top_line, g.top_line) || num("cur_x", w.cur_x, g.cur_x) || num("cur_y", w.cur_y, g.cur_y))
        return what;
    for (std::size_t i = 0; i < ws.sequence.size(); ++i)
        if (num("sequence byte", ws.sequence[i], gs.sequence[i])) return what;
    for (std::size_t i = 0; i < ws.music.size(); ++i)
        if (num("held music byte", ws.music[i], gs.music[i])) return what;
    return "the drawings differ in a line not yet blanked or in their stamps";
}

// A load as load_ansi begins it once the file has given its first block.
inline AnsiLoad start_test_load(Drawing& d) { return begin_load(d, false); }

// The same bytes through both loops, side by side from one starting point:
// each load on a drawing of its own.
struct BothLoops {
    LoadState byte_by_byte, fast;
};

inline void start_both(BothLoops& both, Drawing& d) {
    const AnsiLoad s = start_test_load(d);
    both.byte_by_byte = both.fast = LoadState{s, d};
    both.byte_by_byte.load.drawing = &both.byte_by_byte.drawing;
    both.fast.load.drawing = &both.fast.drawing;
}

// One read of n bytes through each loop; returns how the fast one's state
// differs from the other's ("" when they agree).
inline std::string feed_both(BothLoops& both, const std::uint8_t* bytes, std::size_t n) {
    feed_one_at_a_time(both.byte_by_byte.load, bytes, n);
    feed_bytes(both.fast.load, bytes, n);
    return load_state_difference(both.byte_by_byte, both.fast, false);
}

// After the last read: every field of both.
inline std::string whole_difference(const BothLoops& both) {
    return load_state_difference(both.byte_by_byte, both.fast, true);
}
