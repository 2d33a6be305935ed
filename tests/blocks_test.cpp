// Blocks (Alt-M, then C, X, F, E or Esc), paste (Alt-V), the colour
// pick-up (Alt-P) and the page keys: what each does to the drawing and the
// view, the mark shown and never kept, and each change taken back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/drawing.h"
#include "editor/editor.h"
#include "scenario.h"
#include "screen_setup.h"
#include "script_keys.h"
#include "watch.h"

namespace {

// Scripted keys are fed to the editor, and the tests compare the snapshots (Seen) taken along the
// way. Snapshot 0 is the state before the first key, snapshot i follows the i-th key, and one more
// closes the list, so n keys give n + 2 snapshots. Adding or dropping a key therefore shifts every
// later index in that test. Columns and view rows count from 1 but drawing lines from 0, hence the
// - 1 in the cell indexes. Expected drawings are built from an earlier snapshot, through changed()
// or cell by cell, and undo and redo are checked by comparing snapshots with each other.
constexpr KeyCode undo = key::alt('z'), redo = key::alt('y');

// The rectangle between two corners, columns 1..80 and lines 0..248.
struct Rect {
    // All four edges are inclusive, so a single cell has left == right and top == bottom.
    int left, right, top, bottom;
    bool holds(int col, int line) const { return col >= left && col <= right && line >= top && line <= bottom; }
};

// The corners may come in any order, since a block can be marked upwards or leftwards from where
// it began.
Rect between(int x1, int line1, int x2, int line2) {
    return Rect{std::min(x1, x2), std::max(x1, x2), std::min(line1, line2), std::max(line1, line2)};
}

int line_of(const Seen& s) { return s.top_line + s.cur_y - 1; }

// What the mark shows a cell's colours as.
Attr marked(Attr a) {
    // Only the low three bits of each colour are kept, so the bright and blink bits drop out of
    // the mark. 0x1E has foreground 6 and background 1 here and is shown as 0x61.
    const int fg = a & 7, bg = (a >> 4) & 7;
    // Swapping two equal colours would change nothing and leave the cell unreadable, so 0x44, and
    // 0x08 once its bright bit is gone, show as 0x70.
    return fg == bg ? 0x70 : static_cast<Attr>(bg | fg << 4);
}

// The drawing `s` with every cell of `r` as `change` makes it.
template <typename Change>
std::vector<BufferLine> changed(const Seen& s, const Rect& r, Change change) {
    // Works on a copy, so the snapshot can still serve as the reference for later comparisons.
    std::vector<BufferLine> lines = s.lines;
    for (int n = r.top; n <= r.bottom; ++n)
        for (int c = r.left; c <= r.right; ++c) lines[n][c - 1] = change(lines[n][c - 1]);
    return lines;
}

TEST(Blocks, EachCommandOnEachShapeOfBlock) {
    struct Shape {
        const char* name;
        std::vector<KeyCode> moves;  // after Alt-M, from column 7 of line 34
    };
    const Shape shapes[] = {
        {"a single cell", {}},
        {"one row", {key::right, key::right, key::right, key::right, key::right}},
        {"many rows", {key::down, key::down, key::down, key::right, key::right}},
        {"up and to the left", {key::up, key::up, key::left, key::left, key::left}},
        {"across a scroll of the view", {key::pgdn, key::end}},
        {"over the top of the view and back", {key::up, key::up, key::up, key::up, key::up, key::up, key::down}},
    };
    // The mixed case is deliberate coverage, but the checks below compare with these exact
    // characters. Changing a letter's case here means changing it there too, or the test would
    // expect no change from that command.
    const KeyCode commands[] = {'c', 'X', 'f', 'E', key::esc};
    for (const Shape& shape : shapes)
        for (const KeyCode command : commands) {
            SCOPED_TRACE(::testing::Message() << shape.name << ", command " << static_cast<char>(command));
            // "One row" has five moves, so k is 6: snapshot 6 shows the finished mark and snapshot
            // 7 the result of the command.
            const std::size_t k = 1 + shape.moves.size();  // the wait at which the command is read
            const auto r = watch_editor(
                keys(std::vector<KeyCode>{key::alt('m')}, shape.moves, std::vector<KeyCode>{command, undo, redo}),
                busy_drawing, [&](const std::vector<Seen>& seen) {
                    // Must come before any indexing, as the checks reach seen[k + 3]. A failed
                    // ASSERT leaves only this lambda, not the test around it.
                    ASSERT_EQ(seen.size(), k + 5);
                    const Seen &before = seen[0], &marking = seen[k], &done = seen[k + 1];
                    // The anchor is where Alt-M was pressed and the opposite corner is wherever
                    // the cursor stands at the last marking wait.
                    const Rect b = between(7, 34, marking.cur_x, line_of(marking));
                    // While marked, the window shows the block in the mark's
                    // colours over the lines, which keep their own.
                    for (std::size_t i = 1; i <= k; ++i) {
                        const Seen& s = seen[i];
                        EXPECT_EQ(s.lines, before.lines) << "marking changes nothing";
                        for (int row = 1; row <= view_rows; ++row)
                            for (int col = 1; col <= screen_cols; ++col) {
                                // The view may scroll while marking, so the drawing line behind a
                                // row comes from this snapshot's own top_line.
                                const int n = s.top_line + row - 1;
                                // Recomputed for each wait, because the block grows and shrinks
                                // with the cursor; the shape that goes up six and down one would
                                // show a row left highlighted.
                                const Rect now = between(7, 34, s.cur_x, line_of(s));
                                const Cell cell = s.lines[n][col - 1];
                                const Cell want{cell.ch, now.holds(col, n) ? marked(cell.attr) : cell.attr};
                                ASSERT_EQ(s.window[row - 1][col - 1], want) << "wait " << i << ", row " << row << ", col " << col;
                            }
                        EXPECT_TRUE(s.row_25.starts_with("Block ")) << s.row_25;
                    }
                    // The status row gives the size as columns x rows with both edges counted, so
                    // one cell reads 1x1.
                    EXPECT_NE(marking.row_25.find(std::to_string(b.right - b.left + 1) + "x" +
                                                  std::to_string(b.bottom - b.top + 1)),
                              std::string::npos)
                        << marking.row_25;
                    // The command, then the cursor on the block's top-left
                    // corner and the mark gone.
                    std::vector<BufferLine> want = before.lines;
                    if (command == 'X' || command == 'E')
                        want = changed(before, b, [](Cell) { return blank_cell; });
                    // Fill replaces the attribute alone and keeps the characters. 0x0F is white on
                    // black.
                    if (command == 'f') want = changed(before, b, [](Cell c) { return Cell{c.ch, 0x0F}; });
                    EXPECT_EQ(done.lines, want);
                    EXPECT_EQ(done.cur_x, b.left);
                    EXPECT_EQ(line_of(done), b.top);
                    EXPECT_TRUE(done.view_shown) << "the mark is gone";
                    EXPECT_TRUE(done.row_25.starts_with("Set:")) << done.row_25;
                    // Taken back: the drawing, the cursor and the view as
                    // Alt-M found them; then done again.
                    const bool a_change = command == 'X' || command == 'E' || command == 'f';
                    // Copying and Esc must not add an undo step. Alt-Z then has nothing to take
                    // back, which is why the next check compares with `done` instead of `before`
                    // for them.
                    EXPECT_EQ(done.undo, a_change ? 1 : 0);
                    EXPECT_EQ(drawing_differences(a_change ? before : done, seen[k + 2]), "") << "Alt-Z";
                    EXPECT_EQ(drawing_differences(done, seen[k + 3]), "") << "Alt-Y";
                    EXPECT_TRUE(seen[k + 2].view_shown && seen[k + 3].view_shown);
                });
            ASSERT_TRUE(r.body_returned) << r.err;
        }
}

TEST(Blocks, ACutPastedElsewhereAndBothTakenBack) {
    const std::vector<KeyCode> k = {key::alt('m'), key::right, key::right, key::down, 'x', key::pgdn, key::end,
                                    key::left, key::left, key::alt('v'), undo, undo, redo, redo};
    const auto r = watch_editor(k, busy_drawing, [](const std::vector<Seen>& seen) {
        ASSERT_EQ(seen.size(), 16u);
        const Seen &before = seen[0], &cut = seen[5], &pasted = seen[10];
        const Rect from{7, 9, 34, 35};
        EXPECT_EQ(cut.lines, changed(before, from, [](Cell) { return blank_cell; }));
        // Pasted with its top-left corner at the cursor, which stays.
        EXPECT_EQ(pasted.cur_x, 78);
        EXPECT_EQ(line_of(pasted), 56);
        EXPECT_EQ(line_of(seen[9]), 56);
        std::vector<BufferLine> want = cut.lines;
        // Index 77 is column 78 and index 6 is column 7. The source is `before`, since the cut has
        // already blanked those cells in `want`.
        for (int n = 0; n < 2; ++n)
            for (int c = 0; c < 3; ++c) want[56 + n][77 + c] = before.lines[34 + n][6 + c];
        EXPECT_EQ(pasted.lines, want);
        EXPECT_TRUE(pasted.view_shown);
        EXPECT_EQ(drawing_differences(seen[9], seen[11]), "") << "the paste taken back";
        EXPECT_EQ(drawing_differences(before, seen[12]), "") << "the cut taken back";
        EXPECT_EQ(drawing_differences(seen[5], seen[13]), "") << "the cut done again";
        EXPECT_EQ(drawing_differences(pasted, seen[14]), "") << "the paste done again";
    });
    ASSERT_TRUE(r.body_returned) << r.err;
}

TEST(Blocks, APasteIsClippedAtColumn80AndTheLastLine) {
    // A 4x3 block copied from the top-left corner, pasted at column 79 of
    // line 248, the lowest the cursor goes: line 249 takes the second row,
    // and nothing wraps.
    std::vector<KeyCode> k = {key::alt('m'), key::right, key::right, key::right, key::down, key::down, 'c'};
    for (int i = 0; i < 12; ++i) k.push_back(key::pgdn);
    k = keys(k, std::vector<KeyCode>{key::end, key::left, key::alt('v'), undo});
    const auto r = watch_editor(k, [](Drawing& d) {
        busy_drawing(d);
        d.top_line = 0;
        d.cur_y = 1;
        d.cur_x = 1;
        redraw_view(d);
    }, [&k](const std::vector<Seen>& seen) {
        ASSERT_EQ(seen.size(), k.size() + 2);
        // The last two keys are the paste and its undo, so these are the snapshots just before and
        // just after the paste.
        const Seen &before = seen[k.size() - 2], &pasted = seen[k.size() - 1];
        ASSERT_EQ(line_of(before), 247);
        ASSERT_EQ(before.cur_x, 79);
        std::vector<BufferLine> want = before.lines;
        // Of the 4x3 block only columns 79 and 80 and line indexes 247 and 248 exist, leaving its
        // top-left 2x2 cells.
        for (int n = 0; n < 2; ++n)
            for (int c = 0; c < 2; ++c) want[247 + n][78 + c] = seen[0].lines[n][c];
        EXPECT_EQ(pasted.lines, want);
        EXPECT_EQ(pasted.cur_x, 79);
        EXPECT_EQ(drawing_differences(before, seen[k.size()]), "");
    });
    ASSERT_TRUE(r.body_returned) << r.err;
}

TEST(Blocks, APasteWithNothingCopiedDoesNothing) {
    const auto r = watch_editor({key::alt('v'), key::alt('m'), key::esc, key::alt('v')}, busy_drawing,
                                [](const std::vector<Seen>& seen) {
                                    ASSERT_EQ(seen.size(), 6u);
                                    // This includes the wait at which a block is marked, so
                                    // marking and then leaving with Esc must not show up as a
                                    // difference either.
                                    for (const Seen& s : seen) EXPECT_EQ(drawing_differences(seen[0], s), "");
                                    EXPECT_EQ(seen.back().undo, 0);
                                });
    ASSERT_TRUE(r.body_returned) << r.err;
}

// Other keys do nothing while a block is marked; the block's commands take
// either case.
TEST(Blocks, WhileMarkedOnlyTheCursorKeysAndTheCommandsAct) {
    const auto r = watch_editor({key::alt('m'), key::right, 'q', key::alt('i'), key::f(1), key::backspace, key::enter,
                                 key::alt('z'), key::alt('v'), key::right, 'e'},
                                busy_drawing, [](const std::vector<Seen>& seen) {
                                    ASSERT_EQ(seen.size(), 13u);
                                    // Snapshot 2 follows the first move right, and 3 to 9 follow
                                    // the seven keys that must be ignored, undo and paste among
                                    // them.
                                    for (int i = 2; i <= 9; ++i) {
                                        EXPECT_EQ(seen[i].lines, seen[0].lines) << i;
                                        EXPECT_EQ(seen[i].cur_x, 8) << i;
                                        EXPECT_TRUE(seen[i].row_25.starts_with("Block 2x1")) << i;
                                    }
                                    // The second move right still extends the block, which shows
                                    // that none of the ignored keys ended the marking.
                                    EXPECT_EQ(seen[10].cur_x, 9);
                                    EXPECT_EQ(seen[12].lines, changed(seen[0], Rect{7, 9, 34, 34}, [](Cell) {
                                                  return blank_cell;
                                              }));
                                });
    ASSERT_TRUE(r.body_returned) << r.err;
}

TEST(PickUp, TakesTheColoursOfTheCellUnderTheCursor) {
    struct Case {
        Attr cell;
        std::uint8_t fg, bg;
    };
    // The blink bit travels with the foreground: 0xCB splits into 0x8B and background 4, and 0x8B
    // | 4 << 4 gives 0xCB again.
    const Case cases[] = {{0x1E, 14, 1}, {0xCB, 0x8B, 4}, {0x07, 7, 0}, {0xF0, 0x80, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.cell));
        const auto r = run_scenario({key::alt('p'), key::right, 'q', key::esc}, [&c](Drawing& d) {
            fresh_start(d);
            draw_text(d, 1, 0, "#", c.cell);
            edit_screen(d);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(r.editor.fg_color, c.fg);
        EXPECT_EQ(r.editor.bg_color, c.bg);
        // Typing a character checks that the two colours recombine into the same attribute, blink
        // included.
        EXPECT_EQ(r.text_buf[0][1], (Cell{'q', c.cell})) << "written in the colours taken";
        EXPECT_EQ(r.text_buf[0][0], (Cell{'#', c.cell})) << "the cell itself stays";
    }
}

TEST(PickUp, FillsABlockWithTheColoursTaken) {
    const auto r = watch_editor({key::right, key::alt('p'), key::down, key::alt('m'), key::down, key::right, 'f'},
                                busy_drawing, [](const std::vector<Seen>& seen) {
                                    ASSERT_EQ(seen.size(), 9u);
                                    // Index 7 is column 8, where the first move right put the
                                    // cursor before Alt-P. The block is marked one line lower, so
                                    // the source cell lies outside the fill.
                                    const Attr taken = seen[0].lines[34][7].attr;
                                    EXPECT_EQ(seen.back().lines, changed(seen[0], Rect{8, 9, 35, 36}, [taken](Cell c) {
                                                  return Cell{c.ch, taken};
                                              }));
                                });
    ASSERT_TRUE(r.body_returned) << r.err;
}

TEST(Pages, PgDnAndPgUpMoveAWindowOfLinesTheViewFollowing) {
    struct Case {
        const char* name;
        int top, row;  // start
        std::vector<KeyCode> k;
        int expected_top, expected_row;
    };
    const Case cases[] = {
        {"PgDn from the top", 0, 1, {key::pgdn}, 1, 22},
        {"PgDn mid-window", 0, 5, {key::pgdn}, 5, 22},
        {"PgDn stops at line 248", 226, 15, {key::pgdn}, 226, 22},
        {"PgDn on line 248", 226, 22, {key::pgdn}, 226, 22},
        {"PgUp stops at line 1", 10, 5, {key::pgup}, 0, 1},
        {"PgUp on line 1", 0, 1, {key::pgup}, 0, 1},
        {"PgUp from the window's bottom", 100, 22, {key::pgup}, 99, 1},
        {"PgDn then PgUp", 50, 10, {key::pgdn, key::pgup}, 59, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The position is set after busy_drawing, which places the cursor itself, and the redraw
        // comes last so that the window matches the new top_line.
        const auto r = watch_editor(c.k, [&c](Drawing& d) {
            busy_drawing(d);
            d.top_line = c.top;
            d.cur_y = c.row;
            d.cur_x = 33;
            redraw_view(d);
        }, [&c](const std::vector<Seen>& seen) {
            const Seen& end = seen.back();
            EXPECT_EQ(end.top_line, c.expected_top);
            EXPECT_EQ(end.cur_y, c.expected_row);
            EXPECT_EQ(end.cur_x, 33);
            // The last snapshot but one is the wait right after the final key.
            EXPECT_TRUE(seen[seen.size() - 2].view_shown);
            EXPECT_EQ(end.lines, seen[0].lines);
            EXPECT_EQ(end.undo, 0) << "moving is no step";
        });
        ASSERT_TRUE(r.body_returned) << r.err;
    }
}

}  // namespace
