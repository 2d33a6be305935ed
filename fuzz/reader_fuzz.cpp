// Arbitrary bytes through the whole load loop into a drawing, two loads per
// input, so that whatever one file leaves unfinished (an unfinished or
// over-long sequence, a pending lead-in, a string, held music) meets the
// next load, which must start clean. The input's first byte chooses where it
// splits into the two files. Then the whole input goes once more through the
// fast load loop and the byte-by-byte one it stands in for, in reads whose
// sizes the input's bytes choose, and the two must leave the same state
// after every read.
//
// Besides the sanitizers, the harness checks the rules a load has to keep and
// aborts on a broken one, which libFuzzer reports like a crash: the cursor
// stays on the drawing's columns, the view shows the cursor's line (the load
// window's last row only at the lowest view, where it is line 249; past it
// the view is at its lowest), nothing touches the screen until the load is
// over, and after it the cursor is on the view's rows and the screen shows
// the view.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ansi/feed.h"
#include "editor/drawing.h"
#include "load_state.h"
#include "screen/console.h"
#include "screen/frontend.h"

namespace {

// The checks are the harness's, not the program's: left out of the coverage
// feedback, their loops neither slow the fuzzer down nor count as paths.
#define HARNESS_ONLY __attribute__((no_sanitize("coverage")))

Drawing drawing;
ScreenImage before_load;

[[noreturn]] void broken(const char* rule, const AnsiLoad& s) {
    std::fprintf(stderr, "broken rule: %s (line %d, column %d, top_line %d, sequence length %d)\n", rule, s.line, s.col,
                 drawing.top_line, s.length);
    std::abort();
}

// The program at start-up: power-on console and rows 1 and 2 that a stray
// write would disturb, blanks included.
void start_up() {
    console_reset();
    BufferLine title, menu;
    title.fill(Cell{'T', 0x70});
    menu.fill(Cell{'M', 0x1F});
    puttext(1, 1, screen_cols, 1, title.data());
    puttext(1, 2, screen_cols, 2, menu.data());
    drawing = Drawing{};
}

AnsiLoad start_load() {
    AnsiLoad s = start_test_load(drawing);
    before_load = video_memory();
    return s;
}

HARNESS_ONLY void check_between_bytes(const AnsiLoad& s) {
    const int top = drawing.top_line;
    if (top < 0 || top > max_top_line) broken("top_line within the buffer", s);
    if (s.col < 1 || s.col > screen_cols) broken("the cursor on the drawing's columns", s);
    if (s.line < 0) broken("the cursor on or below the drawing's first line", s);
    if (s.line >= buffer_lines - 1 ? top != max_top_line : s.line < top || s.line > top + view_rows - 1)
        broken("the view shows the cursor's line", s);
    if (s.length >= s.sequence.size() || s.sequence[s.length] != 0)
        broken("a sequence being collected ends in a 0 inside its buffer", s);
    if (s.music_length > s.music.size()) broken("held music fits", s);
}

HARNESS_ONLY void check_screen_untouched(const AnsiLoad& s) {
    if (std::memcmp(video_memory().data(), before_load.data(), sizeof before_load) != 0)
        broken("nothing is drawn on the screen during a load", s);
}

HARNESS_ONLY void check_after_load(const AnsiLoad& s) {
    const Drawing& d = drawing;
    if (d.top_line < 0 || d.top_line > max_top_line) broken("top_line within the buffer", s);
    if (d.cur_y < 1 || d.cur_y > view_rows || d.cur_x < 1 || d.cur_x > screen_cols)
        broken("after the load the cursor is on the view's rows", s);
    if (wherey() != d.cur_y || wherex() != d.cur_x) broken("the console cursor is where cur_x and cur_y say", s);
    const ScreenImage& screen = video_memory();
    if (std::memcmp(screen.data(), before_load.data(), 2 * sizeof(BufferLine)) != 0) broken("rows 1 and 2 untouched", s);
    for (int row = 0; row < view_rows; ++row)
        if (std::memcmp(&screen[(view_screen_row(row + 1) - 1) * screen_cols], live_line(d, d.top_line + row), sizeof(BufferLine)) != 0)
            broken("the drawing window shows the view", s);
}

void finish(AnsiLoad& s) {
    check_screen_untouched(s);
    end_load(s);
    show_loaded_drawing(s);
    check_after_load(s);
}

// The read sizes come from the input itself, so the fuzzer steers where
// sequences, strings and lead-ins are cut.
BothLoops both;

void compare_loops(const std::uint8_t* bytes, std::size_t size) {
    drawing = Drawing{};
    start_both(both, drawing);
    for (std::size_t at = 0, k = 0; at < size; ++k) {
        const std::size_t want = 1 + bytes[(k * 7) % size] % 251;
        const std::size_t n = want < size - at ? want : size - at;
        const std::string diff = feed_both(both, bytes + at, n);
        if (!diff.empty()) {
            std::fprintf(stderr, "the fast loop differs: %s, after bytes %zu to %zu\n", diff.c_str(), at, at + n);
            std::abort();
        }
        at += n;
    }
    if (const std::string diff = whole_difference(both); !diff.empty()) {
        std::fprintf(stderr, "the fast loop differs at the end: %s\n", diff.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    start_up();
    const std::size_t body = size > 0 ? size - 1 : 0;
    const std::size_t split = size > 0 ? body * data[0] / 256 : 0;
    const std::uint8_t* first = data + (size > 0 ? 1 : 0);
    const std::uint8_t* second = first + split;

    // The first file byte by byte, so the rules are checked after each byte.
    AnsiLoad s = start_load();
    for (std::size_t i = 0; i < split; ++i) {
        feed_bytes(s, first + i, 1);
        check_between_bytes(s);
    }
    finish(s);

    // The second file as one block, the loop exactly as load_ansi runs it.
    s = start_load();
    feed_bytes(s, second, body - split);
    check_between_bytes(s);
    finish(s);

    compare_loops(first, body);
    return 0;
}
