// Arbitrary bytes through the whole load loop into the console layer, two
// loads per input, so that whatever one file leaves unfinished (an
// unfinished or over-long sequence, a pending lead-in) meets the next load,
// which must start clean. The input's first byte chooses where it splits
// into the two files. Then the whole input goes once more through the fast
// load loop and the byte-by-byte one it stands in for, in reads whose sizes
// the input's bytes choose, and the two must leave the same state after
// every read.
//
// Besides the sanitizers, the harness checks the rules a load has to keep and
// aborts on a broken one, which libFuzzer reports like a crash: the cursor
// stays in the load window and is back on the drawing's rows before each
// byte (the load window's last row only where it is the buffer's last line,
// at the lowest view), the view stays within the buffer, nothing is written
// on the title and menu rows, only blanking reaches the prompt line until it
// shows the buffer's last line, and after the load the cursor is on the
// view's rows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ansi/escape.h"
#include "ansi/feed.h"
#include "editor/drawing.h"
#include "load_state.h"
#include "screen/console.h"
#include "screen/frontend.h"

namespace {

constexpr int load_top = 3, load_bottom = 25;

// The checks are the harness's, not the program's: left out of the coverage
// feedback, their loops neither slow the fuzzer down nor count as paths.
#define HARNESS_ONLY __attribute__((no_sanitize("coverage")))

[[noreturn]] void broken(const char* rule) {
    std::fprintf(stderr, "broken rule: %s (cur_x %d, cur_y %d, top_line %d, sequence length %d)\n", rule, cur_x,
                 cur_y, top_line, collector_state().length);
    std::abort();
}

// Rows 1 and 2 get something a stray write would disturb, blanks included.
BufferLine title_row, menu_row, prompt_row;
// Once the prompt line has been the buffer's last line, it holds art.
bool prompt_row_was_last_line = false;

HARNESS_ONLY Cell screen_cell(int col, int row) { return video_memory()[(row - 1) * screen_cols + (col - 1)]; }

HARNESS_ONLY bool row_is(int row, const BufferLine& want) {
    return std::memcmp(&video_memory()[(row - 1) * screen_cols], want.data(), sizeof want) == 0;
}

// The program at start-up: power-on console, blank buffer, interpreter state
// as the statics start.
void start_up() {
    console_reset();
    title_row.fill(Cell{'T', 0x70});
    menu_row.fill(Cell{'M', 0x1F});
    puttext(1, 1, screen_cols, 1, title_row.data());
    puttext(1, 2, screen_cols, 2, menu_row.data());
    begin_load();
    clear_drawing();
}

// What load_ansi leaves before the first byte, with the prompt line kept to
// tell a stray write there.
void start_load() {
    start_test_load();
    prompt_row_was_last_line = false;
    gettext(1, screen_rows, screen_cols, screen_rows, prompt_row.data());
}

HARNESS_ONLY void check_between_bytes() {
    WindowInfo info;
    gettextinfo(&info);
    if (info.left != 1 || info.top != load_top || info.right != screen_cols || info.bottom != load_bottom)
        broken("the load window stays set");
    if (top_line < 0 || top_line > max_top_line) broken("top_line within the buffer");
    const bool lowest = top_line == max_top_line;
    if (cur_y < 1 || cur_y > view_rows + (lowest ? 1 : 0)) broken("cur_y on the drawing's rows");
    if (at_drawing_end != (lowest && cur_y == view_rows + 1)) broken("at the drawing's end just on its last line");
    if (below_drawing && !at_drawing_end) broken("below the drawing only from its last line");
    if (last_line_on_prompt_row != lowest) broken("the prompt line is the last line at the lowest view alone");
    prompt_row_was_last_line |= last_line_on_prompt_row;
    if (cur_x < 1 || cur_x > screen_cols) broken("cur_x on the screen");
    if (wherey() != cur_y || wherex() != cur_x) broken("the cursor is where cur_x and cur_y say");
    const Collector c = collector_state();
    if (c.length >= c.sequence.size() || (c.length > 0 && c.sequence[c.length] != 0))
        broken("a sequence being collected ends in a 0 inside its buffer");
    if (!row_is(1, title_row) || !row_is(2, menu_row)) broken("rows 1 and 2 untouched");
    for (int c = 1; c <= screen_cols && !prompt_row_was_last_line; ++c) {
        const Cell cell = screen_cell(c, screen_rows);
        if (!(cell == prompt_row[c - 1]) && cell.ch != ' ') broken("only blanking reaches the prompt line");
    }
}

HARNESS_ONLY void check_after_load() {
    if (top_line < 0 || top_line > max_top_line) broken("top_line within the buffer");
    if (cur_y < 1 || wherey() != cur_y || wherex() != cur_x) broken("the cursor is where cur_x and cur_y say");
    if (!row_is(1, title_row) || !row_is(2, menu_row)) broken("rows 1 and 2 untouched");
    if (cur_y > view_rows || at_drawing_end || below_drawing || last_line_on_prompt_row)
        broken("after the load the cursor is on the view's rows");
}

// The read sizes come from the input itself, so the fuzzer steers where
// sequences and lead-ins are cut.
void compare_loops(const std::uint8_t* bytes, std::size_t size) {
    start_load();
    for (std::size_t at = 0, k = 0; at < size; ++k) {
        const std::size_t want = 1 + bytes[(k * 7) % size] % 251;
        const std::size_t n = want < size - at ? want : size - at;
        const std::string diff = feed_both_ways(bytes + at, n);
        if (!diff.empty()) {
            std::fprintf(stderr, "the fast loop differs: %s, after bytes %zu to %zu\n", diff.c_str(), at, at + n);
            std::abort();
        }
        at += n;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    start_up();
    const std::size_t body = size > 0 ? size - 1 : 0;
    const std::size_t split = size > 0 ? body * data[0] / 256 : 0;
    const std::uint8_t* first = data + (size > 0 ? 1 : 0);
    const std::uint8_t* second = first + split;

    // The first file byte by byte, so the rules are checked before each
    // byte; a call's closing follow_cursor changes nothing for the next.
    start_load();
    for (std::size_t i = 0; i < split; ++i) {
        load_bytes(first + i, 1);
        check_between_bytes();
    }
    end_load();
    check_after_load();

    // The second file as one block, the loop exactly as load_ansi runs it.
    start_load();
    load_bytes(second, body - split);
    end_load();
    check_after_load();

    compare_loops(first, body);
    return 0;
}
