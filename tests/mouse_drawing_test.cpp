// The mouse in the drawing: a left click puts the cursor on the cell, the
// wheel moves the view, a drag draws the brush (one step, the cells a
// terminal skipped filled on a straight line), a right click takes the
// colours; while a block is marked a drag marks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/status.h"
#include "mouse_script.h"
#include "scenario.h"
#include "screen_setup.h"
#include "script_keys.h"
#include "watch.h"

namespace {

using namespace report;
constexpr KeyCode undo = key::alt('z'), redo = key::alt('y');
constexpr std::uint8_t right_button = 2, middle_button = 1;

// The editor run on a fresh drawing after `setup`, with `in` and then Esc;
// `check` gets the drawing at each key wait and as the editor left it.
ScenarioResult watch(const Inputs& in, const std::function<void(Drawing&)>& setup,
                     const std::function<void(const std::vector<Seen>&)>& check) {
    return watch_editor(keys_of(in), setup, check, with_mouse(in));
}

// A cell: a column and a row of the screen, or a line of the drawing.
struct Spot {
    int col, row;
    friend bool operator==(const Spot&, const Spot&) = default;
};

TEST(MouseInEditor, ALeftClickPutsTheCursorOnTheCellAndNothingElseMovesIt) {
    struct Case {
        const char* name;
        Inputs in;
        int cur_x, cur_y;
    };
    // The cursor starts at column 7 of the window's fifth row (busy_drawing).
    const Case cases[] = {
        {"a click in the window", {press(10, 5), release(10, 5)}, 10, 3},
        {"its top-left cell", {press(1, 3)}, 1, 1},
        {"its bottom-right cell", {press(80, 24)}, 80, 22},
        {"two clicks, the last one counts", {press(10, 5), release(10, 5), press(30, 20), release(30, 20)}, 30, 18},
        {"the title row", {press(10, 1)}, 7, 5},
        {"the menu bar", {press(10, 2)}, 7, 5},
        {"the status line", {press(10, 25)}, 7, 5},
        {"off the screen", {press(0, 0)}, 7, 5},
        {"the right button", {press(10, 5, right_button)}, 7, 5},
        {"the middle button", {press(10, 5, middle_button)}, 7, 5},
        {"a release alone", {release(10, 5)}, 7, 5},
        {"a drag with no press", {drag(10, 5), drag(12, 6)}, 7, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = watch(c.in, busy_drawing, [&c](const std::vector<Seen>& seen) {
            const Seen& last = seen.back();
            EXPECT_EQ(last.cur_x, c.cur_x);
            EXPECT_EQ(last.cur_y, c.cur_y);
            EXPECT_EQ(last.top_line, 30) << "the view stays";
            EXPECT_EQ(last.lines, seen[0].lines) << "nothing drawn";
            EXPECT_EQ(last.undo, 0) << "no step";
        });
        ASSERT_TRUE(r.body_returned) << r.err;
    }
}

TEST(MouseInEditor, TheWheelMovesTheViewThreeLinesWithinUpAndDownsBounds) {
    struct Case {
        const char* name;
        int top, cur_y;  // to start with
        Inputs in;
        int top_after, cur_y_after;
    };
    const Case cases[] = {
        {"down: the cursor keeps its line", 30, 5, {wheel_down()}, 33, 2},
        {"down twice: the cursor moves with the view", 30, 5, {wheel_down(), wheel_down()}, 36, 1},
        {"up: the cursor keeps its line", 30, 5, {wheel_up()}, 27, 8},
        {"up from the bottom row: the cursor moves with the view", 30, 22, {wheel_up()}, 27, 22},
        {"up near the top stops at line 0", 1, 5, {wheel_up()}, 0, 6},
        {"up at the top does nothing", 0, 5, {wheel_up()}, 0, 5},
        {"down near the bottom stops at 226", 225, 5, {wheel_down()}, 226, 4},
        {"down at the bottom does nothing", 226, 5, {wheel_down()}, 226, 5},
        {"over the menu bar too", 30, 5, {wheel_down(10, 2)}, 33, 2},
        {"down and back", 30, 5, {wheel_down(), wheel_up()}, 30, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = watch(
            c.in,
            [&c](Drawing& d) {
                busy_drawing(d);
                d.top_line = c.top;
                d.cur_y = c.cur_y;
                redraw_view(d);
            },
            [&c](const std::vector<Seen>& seen) {
                const Seen& last = seen.back();
                EXPECT_EQ(last.top_line, c.top_after);
                EXPECT_EQ(last.cur_y, c.cur_y_after);
                EXPECT_EQ(last.cur_x, 7);
                EXPECT_TRUE(last.view_shown) << "the window shows the lines of the view";
                EXPECT_EQ(last.lines, seen[0].lines);
            });
        ASSERT_TRUE(r.body_returned) << r.err;
    }
}

// Alt-B, Right, Enter first: blue behind white.
const Inputs blue = {key::alt('b'), key::right, key::enter};

// The view at line 10: row r of the screen shows line r + 7. The drawing is
// blank white on black but for the cells listed (column, line), which hold
// the brush in 0x1F.
TEST(MouseInEditor, ADragDrawsTheBrushOnEveryCellItPassesInTheCurrentColours) {
    struct Case {
        const char* name;
        Inputs in;
        std::vector<Spot> drawn;
        int cur_x, cur_y;
    };
    const Case cases[] = {
        {"cell by cell", {press(10, 5), drag(11, 5), drag(12, 5), release(12, 5)}, {{10, 12}, {11, 12}, {12, 12}}, 12, 3},
        {"a jump along a row",
         {press(10, 5), drag(15, 5), release(15, 5)},
         {{10, 12}, {11, 12}, {12, 12}, {13, 12}, {14, 12}, {15, 12}},
         15, 3},
        {"a jump up a column", {press(10, 9), drag(10, 6)}, {{10, 16}, {10, 15}, {10, 14}, {10, 13}}, 10, 4},
        {"a jump on the diagonal",
         {press(14, 5), drag(10, 9)},
         {{14, 12}, {13, 13}, {12, 14}, {11, 15}, {10, 16}},
         10, 7},
        {"back over itself", {press(10, 5), drag(13, 5), drag(11, 5)}, {{10, 12}, {11, 12}, {12, 12}, {13, 12}}, 11, 3},
        {"a click draws nothing", {press(10, 5), release(10, 5)}, {}, 10, 3},
        {"out of the window at the top: the line reaches its edge, no further",
         {press(10, 4), drag(10, 1), release(10, 1)},
         {{10, 11}, {10, 10}},
         10, 1},
        {"over the status line and back",
         {press(10, 23), drag(12, 25), drag(14, 23)},
         {{10, 30}, {11, 31}, {13, 31}, {14, 30}},
         14, 21},
        {"off the screen the line is broken",
         {press(10, 5), drag(12, 5), drag(0, 0), drag(20, 8), drag(22, 8)},
         {{10, 12}, {11, 12}, {12, 12}, {20, 15}, {21, 15}, {22, 15}},
         22, 6},
        {"the release ends it", {press(10, 5), drag(11, 5), release(11, 5), drag(14, 5)}, {{10, 12}, {11, 12}}, 11, 3},
        {"a key ends it", {press(10, 5), drag(11, 5), key::right, drag(14, 5)}, {{10, 12}, {11, 12}}, 12, 3},
        {"a press on the menu bar starts none", {press(10, 2), drag(10, 5), drag(12, 5)}, {}, 1, 1},
        {"the right button draws nothing", {press(10, 5, right_button), drag(12, 5, right_button)}, {}, 1, 1},
        // The view moves three lines under the pointer: the line goes on
        // from the last cell drawn to the one the pointer is on now.
        {"the wheel on the way",
         {press(10, 5), drag(11, 5), wheel_down(), drag(12, 5)},
         {{10, 12}, {11, 12}, {11, 13}, {12, 14}, {12, 15}},
         12, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = watch(
            inputs(blue, c.in),
            [](Drawing& d) {
                d.top_line = 10;
                redraw_view(d);
            },
            [&c](const std::vector<Seen>& seen) {
                std::vector<BufferLine> want = seen[0].lines;
                for (const Spot& s : c.drawn) want[s.row][s.col - 1] = Cell{219, 0x1F};
                const Seen& last = seen.back();
                EXPECT_EQ(last.lines, want);
                EXPECT_EQ(last.cur_x, c.cur_x);
                EXPECT_EQ(last.cur_y, c.cur_y);
                EXPECT_TRUE(last.view_shown);
            });
        ASSERT_TRUE(r.body_returned) << r.err;
    }
}

// However far apart two reports are, the cells between them make a line
// with no gap in it, one cell to each step along its longer side, never
// more than half a cell off the straight line through the two.
TEST(MouseInEditor, TheCellsBetweenTwoReportsFollowTheStraightLine) {
    const std::pair<Spot, Spot> jumps[] = {
        {{10, 3}, {12, 24}}, {{1, 24}, {80, 3}}, {{40, 12}, {47, 14}}, {{70, 20}, {33, 9}}, {{5, 5}, {6, 24}},
    };
    for (const auto& jump : jumps) {
        const Spot from = jump.first, to = jump.second;
        SCOPED_TRACE(std::to_string(from.col) + "," + std::to_string(from.row) + " to " + std::to_string(to.col) +
                     "," + std::to_string(to.row));
        const auto r = watch({press(from.col, from.row), drag(to.col, to.row)}, {}, [&](const std::vector<Seen>& seen) {
            std::vector<Spot> cells;
            for (int line = 0; line < view_rows; ++line)
                for (int col = 1; col <= screen_cols; ++col)
                    if (seen.back().lines[line][col - 1].ch == 219) cells.push_back({col, line + first_view_row});
            const int dx = std::abs(to.col - from.col), dy = std::abs(to.row - from.row);
            ASSERT_EQ(static_cast<int>(cells.size()), std::max(dx, dy) + 1);
            EXPECT_NE(std::find(cells.begin(), cells.end(), from), cells.end());
            EXPECT_NE(std::find(cells.begin(), cells.end(), to), cells.end());
            for (const Spot& s : cells) {
                // How far the cell is off the line along the shorter side, doubled.
                const long cross = std::labs(static_cast<long>(s.col - from.col) * (to.row - from.row) -
                                             static_cast<long>(s.row - from.row) * (to.col - from.col));
                EXPECT_LE(2 * cross, std::max(dx, dy)) << s.col << "," << s.row;
            }
            // Along the longer side one cell a step, each touching the one before.
            const bool by_columns = dx >= dy;
            const auto along = [by_columns](const Spot& s) { return by_columns ? s.col : s.row; };
            std::sort(cells.begin(), cells.end(), [&](const Spot& a, const Spot& b) { return along(a) < along(b); });
            for (std::size_t i = 1; i < cells.size(); ++i) {
                EXPECT_EQ(along(cells[i]), along(cells[i - 1]) + 1) << i;
                EXPECT_LE(std::abs(cells[i].col - cells[i - 1].col), 1) << i;
                EXPECT_LE(std::abs(cells[i].row - cells[i - 1].row), 1) << i;
            }
        });
        ASSERT_TRUE(r.body_returned) << r.err;
    }
}

TEST(MouseInEditor, TheBrushIsTheGlyphLastTypedOrWrittenWithF1ToF8) {
    struct Case {
        const char* name;
        Inputs before;  // at the cursor's home, out of the drag's way
        std::uint8_t brush;
    };
    const Case cases[] = {
        {"before any: the full block", {}, 219},
        {"a letter", {'x'}, 'x'},
        {"a blank", {' '}, ' '},
        {"F3 of set A", {key::f(3)}, char_sets[0][2]},
        {"F1 of set P", {key::f(9), key::f(1)}, char_sets[15][0]},
        {"typing after F3", {key::f(3), 'x'}, 'x'},
        {"F3 after typing", {'x', key::f(3)}, char_sets[0][2]},
        {"Ctrl-G writes nothing", {'x', key::ctrl('g')}, 'x'},
        {"nor Backspace", {'x', key::backspace}, 'x'},
        {"nor a paste", {'x', key::alt('m'), 'c', key::alt('v')}, 'x'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Inputs in = inputs(blue, c.before, Inputs{press(10, 12), drag(11, 12), release(11, 12)});
        const auto r = watch(in, {}, [&c](const std::vector<Seen>& seen) {
            EXPECT_EQ(seen.back().lines[9][9], (Cell{c.brush, 0x1F}));
            EXPECT_EQ(seen.back().lines[9][10], (Cell{c.brush, 0x1F}));
        });
        ASSERT_TRUE(r.body_returned) << r.err;
    }
}

TEST(MouseInEditor, ADragIsOneStepAndAClickOnTheDrawingEndsARunOfTyping) {
    // "ab" typed, then a drag from column 30 of the window's eighth row to
    // column 33 (with b, the glyph last typed): the drag is one step, taken
    // back and done again whole, the cursor back where it began and where
    // it ended.
    auto r = watch({'a', 'b', press(30, 10), drag(31, 10), drag(33, 10), release(33, 10), undo, undo, redo, redo}, {},
                   [](const std::vector<Seen>& seen) {
                       ASSERT_EQ(seen.size(), 12u);
                       const Seen &typed = seen[2], &drawn = seen[6];
                       EXPECT_EQ(text_of(drawn, 7, 30, 4), "bbbb");
                       EXPECT_EQ(drawn.undo, 2);
                       EXPECT_EQ(seen[7].lines, typed.lines) << "the drag taken back";
                       EXPECT_EQ(std::make_pair(seen[7].cur_x, seen[7].cur_y), std::make_pair(30, 8));
                       EXPECT_EQ(seen[8].lines, seen[0].lines) << "then the typing";
                       EXPECT_EQ(seen[9].lines, typed.lines);
                       EXPECT_EQ(seen[10].lines, drawn.lines) << "the drag done again";
                       EXPECT_EQ(std::make_pair(seen[10].cur_x, seen[10].cur_y), std::make_pair(33, 8));
                       EXPECT_TRUE(seen[10].unsaved);
                   });
    ASSERT_TRUE(r.body_returned) << r.err;

    // A click, a right click or the wheel between two runs of typing makes
    // them two steps: Alt-Z takes back the second alone. A click off the
    // drawing does nothing, and leaves them one.
    struct Between {
        const char* name;
        MouseEvent m;
        bool splits;
    };
    const Between betweens[] = {
        {"a click", press(30, 10), true},
        {"a right click", press(30, 10, right_button), true},
        {"the wheel", wheel_down(), true},
        {"a click on the menu bar", press(30, 2), false},
        {"a click on the status line", press(30, 25, right_button), false},
    };
    for (const Between& b : betweens) {
        SCOPED_TRACE(b.name);
        r = watch({'a', 'b', b.m, release(30, 10), 'c', 'd', undo}, {}, [&b](const std::vector<Seen>& seen) {
            ASSERT_EQ(seen.size(), 9u);
            EXPECT_EQ(seen.back().lines, b.splits ? seen[2].lines : seen[0].lines);
            EXPECT_EQ(seen.back().undo, b.splits ? 1 : 0);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
    }
}

TEST(MouseInEditor, ARightClickTakesTheCellsColoursAsAltPDoes) {
    struct Case {
        Attr cell;
        bool ice;
        std::uint8_t fg, bg;
    };
    const Case cases[] = {
        {0x1E, false, 14, 1}, {0xCB, false, 0x8B, 4}, {0x07, false, 7, 0}, {0xF0, false, 0x80, 7},
        // In iCE colours the blink bit is the bright half of the background.
        {0xCB, true, 0x0B, 12}, {0xF0, true, 0, 15}, {0x1E, true, 14, 1},
    };
    for (const Case& c : cases) {
        for (const bool mouse : {true, false}) {
            SCOPED_TRACE(std::to_string(c.cell) + (c.ice ? " in iCE colours" : "") + (mouse ? " clicked" : " Alt-P"));
            // A '#' at column 20 of line 5; the cursor on line 5 too, at its
            // column for Alt-P. Then a 'q' typed at column 1.
            const Inputs in = mouse ? Inputs{press(20, 8, right_button), release(20, 8, right_button), 'q'}
                                    : Inputs{key::alt('p'), key::home, 'q'};
            const auto r = run_scenario(
                keys_of(inputs(in, Inputs{key::esc})),
                [&c, mouse](Drawing& d) {
                    fresh_start(d);
                    if (c.ice) set_ice(d, true);
                    draw_text(d, 20, 5, "#", c.cell);
                    d.cur_y = 6;
                    d.cur_x = mouse ? 1 : 20;
                    edit_screen(d);
                },
                with_mouse(in));
            ASSERT_TRUE(r.body_returned) << r.err;
            EXPECT_EQ(r.editor.fg_color, c.fg);
            EXPECT_EQ(r.editor.bg_color, c.bg);
            EXPECT_EQ(r.text_buf[5][0], (Cell{'q', c.cell})) << "written in the colours taken";
            EXPECT_EQ(r.text_buf[5][19], (Cell{'#', c.cell})) << "the cell itself stays";
            EXPECT_EQ(r.editor.cur_x, 2) << "the cursor was not moved";
        }
    }
}

// The busy drawing's view starts at line 30, so row r of the screen is line
// 27 + r; the cursor is on column 7 of line 34.
TEST(MouseInBlock, ADragMarksTheBlock) {
    struct Case {
        const char* name;
        Inputs marking;  // after Alt-M, before E (erase)
        int left, right, top, bottom;
        std::string row_25;
    };
    const Case cases[] = {
        {"down and to the right", {press(5, 4), drag(6, 5), drag(8, 6), release(8, 6)}, 5, 8, 31, 33, "Block 4x3"},
        {"up and to the left", {press(8, 6), drag(5, 4)}, 5, 8, 31, 33, "Block 4x3"},
        {"a jump", {press(5, 4), drag(20, 10)}, 5, 20, 31, 37, "Block 16x7"},
        {"a click starts a block of one cell, the keys stretch it", {press(5, 4), release(5, 4), key::right}, 5, 6, 31,
         31, "Block 2x1"},
        {"a drag out of the window stretches to its last cell in it", {press(5, 4), drag(6, 3), drag(7, 2)}, 5, 6, 30, 31,
         "Block 2x2"},
        {"a press on the menu bar starts none; the drag stretches the block as it was",
         {press(5, 2), drag(8, 6)}, 7, 8, 33, 34, "Block 2x2"},
        {"the right button", {press(5, 4, right_button), drag(8, 6, right_button)}, 7, 7, 34, 34, "Block 1x1"},
        {"the wheel does nothing", {wheel_down()}, 7, 7, 34, 34, "Block 1x1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Inputs in = inputs(Inputs{key::alt('m')}, c.marking, Inputs{'e'});
        const auto r = watch(in, busy_drawing, [&c](const std::vector<Seen>& seen) {
            // At the wait for E.
            const std::string& row_25 = seen[seen.size() - 3].row_25;
            EXPECT_TRUE(row_25.starts_with(c.row_25)) << row_25;
            std::vector<BufferLine> want = seen[0].lines;
            for (int n = c.top; n <= c.bottom; ++n)
                for (int col = c.left; col <= c.right; ++col) want[n][col - 1] = blank_cell;
            const Seen& last = seen.back();
            EXPECT_EQ(last.lines, want);
            EXPECT_EQ(last.cur_x, c.left) << "on the block's top-left corner";
            EXPECT_EQ(last.top_line + last.cur_y - 1, c.top);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
    }
}

// A colour chosen with a click closes the picker; the click's release, and
// a drag after it, then reach the editor, which draws nothing for them.
TEST(MouseInEditor, TheReleaseOfAClickThatClosedAPickerDoesNothing) {
    const Inputs in = {key::alt('f'), press(51, 12), release(51, 12), drag(52, 12), 'x'};
    const auto r = watch(in, {}, [](const std::vector<Seen>& seen) {
        std::vector<BufferLine> want = seen[0].lines;
        want[0][0] = Cell{'x', pc::light_red};
        EXPECT_EQ(seen.back().lines, want);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
}

}  // namespace
