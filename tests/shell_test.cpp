// The program's start-up, the menu bar, the About box and the farewell.
#include <gtest/gtest.h>

#include <string>

#include "editor/drawing.h"
#include "script_keys.h"
#include "scenario.h"
#include "screen_setup.h"
#include "screen/console.h"
#include "shell/app.h"

namespace {

// One key for each of the two help pages shown at start-up. They use up waits 0 and 1, so in the
// tests that begin with these keys wait 2 is the first one at the menu bar.
const std::vector<KeyCode> start_keys = {key::space, key::space};

// The pages shown at start-up come from help.dat, so tests that run the whole start-up pass these
// options. The number handed to on_wait counts from 0, like the index into the result's waits.
ScenarioOptions with_help(std::function<void(int)> on_wait = {}) {
    ScenarioOptions o;
    o.files["help.dat"] = test_help_dat();
    o.on_wait = std::move(on_wait);
    return o;
}

// Index of each menu item's first column on row 2.
constexpr int item_start[6] = {1, 32, 41, 50, 60, 73};
// The items tile the row without gaps: each start plus its width is the next start (1 + 31 = 32,
// 32 + 9 = 41), and the last ends at 73 + 8 - 1 = 80. Change a start and a width together.
constexpr int item_width[6] = {31, 9, 9, 10, 13, 8};

// An item counts as lit only if every one of its cells, padding included, is 0x4F (white on red).
// Gives -1 when none is lit; two lit items fail the test and the later one is returned.
int highlighted_item(const ScreenImage& s) {
    int found = -1;
    for (int i = 0; i < 6; ++i) {
        bool red = true;
        for (int c = item_start[i]; c < item_start[i] + item_width[i]; ++c)
            red &= cell(s, c, 2).attr == 0x4F;
        if (red) {
            EXPECT_EQ(found, -1) << "two items highlighted";
            found = i;
        }
    }
    return found;
}

TEST(MenuBar, TitleLineAndItemsFillRowsOneAndTwo) {
    const auto r = run_scenario(keys(start_keys), {}, with_help());
    // Running out of keys is the expected end here: the menu was still waiting for input when the
    // script was used up.
    ASSERT_TRUE(r.ran_out_of_keys) << r.err;
    const ScreenImage& s = r.screen;
    EXPECT_EQ(row_text(s, 1), "Tarnwick:Glyphmere                   (C) 2026 The Glyphmere authors, MIT licence")
        << "the rights notice of the licence ends in column 80";
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(cell(s, c, 1).attr, 0x1F) << "title column " << c;
    EXPECT_EQ(row_text(s, 2),
              "   Glyphmere                     File     Edit      Draw      Options     Exit  ");
    EXPECT_EQ(highlighted_item(s), 0);
    // Starts at 32 because columns 1 to 31 belong to item 0, which is lit.
    for (int c = 32; c <= 80; ++c) EXPECT_EQ(cell(s, c, 2).attr, 0x2F) << "menu column " << c;
    EXPECT_EQ(r.cursor_col, 1);
    EXPECT_EQ(r.cursor_row, 3);
}

TEST(MenuBar, LeftAndRightWrapAround) {
    struct Case {
        std::vector<KeyCode> moves;
        int expected;
    };
    // Each case starts from item 0 of 6: one left wraps to 5, five rights reach 5, and a sixth
    // wraps back to 0.
    const Case cases[] = {
        {{key::left}, 5},
        {{key::right}, 1},
        {{key::right, key::right, key::right, key::right, key::right}, 5},
        {{key::left, key::right}, 0},
        {{key::left, key::left}, 4},
        {{key::right, key::right, key::right, key::right, key::right, key::right}, 0},
    };
    for (const Case& c : cases) {
        const auto r = run_scenario(keys(start_keys, c.moves), {}, with_help());
        ASSERT_TRUE(r.ran_out_of_keys) << r.err;
        EXPECT_EQ(highlighted_item(r.screen), c.expected) << "after " << c.moves.size() << " moves";
    }
}

TEST(MenuBar, IgnoredKeysCauseNoRedraw) {
    // A mark put on the title line at the first menu wait survives every key
    // that the menu ignores and is gone after the next real move.
    const auto r = run_scenario(keys(start_keys, std::vector<KeyCode>{key::up, key::down, key::ch('x'), key::f(1),
                                                                      key::home, key::alt('x'), key::right}),
                                {}, with_help([](int wait) {
                                    if (wait == 2) {
                                        const Cell mark{'#', 0x4E};
                                        // Column 30 lies in the blank stretch of the title line,
                                        // so a redraw replaces the mark with a space.
                                        puttext(30, 1, 30, 1, &mark);
                                    }
                                }));
    ASSERT_TRUE(r.ran_out_of_keys) << r.err;
    // Two start keys and seven more make nine waits, and the tenth is the one that finds no key.
    // Waits 3 to 8 follow the six ignored keys, wait 9 follows the right arrow.
    ASSERT_EQ(r.waits.size(), 10u);
    for (int w = 3; w <= 8; ++w) EXPECT_EQ(cell(r.waits[w], 30, 1).ch, '#') << "redrawn before wait " << w;
    EXPECT_EQ(cell(r.waits[9], 30, 1).ch, ' ');
    EXPECT_EQ(highlighted_item(r.waits[9]), 1);
}

TEST(MenuBar, ReturnsChosenItemEscGivesDraw) {
    struct Case {
        std::vector<KeyCode> k;
        int expected;
    };
    const Case cases[] = {
        {{key::enter}, 0},
        {{key::right, key::right, key::enter}, 2},
        {{key::left, key::enter}, 5},
        {{key::esc}, 3},
        {{key::right, key::esc}, 3},
    };
    for (const Case& c : cases) {
        // Calls the menu directly, without the start-up pages, so no start keys are needed. The
        // number is printed where the menu leaves the cursor, at column 1 of row 3.
        const auto r = run_scenario(c.k, [](Drawing& d) { cprintf("item %d", menu_bar(d)); });
        ASSERT_TRUE(r.body_returned) << r.err;
        // row_text takes the row first, then the first column and the count, whereas cell takes
        // the column first.
        EXPECT_EQ(row_text(r.screen, 3, 1, 6), "item " + std::to_string(c.expected));
        EXPECT_EQ(r.editor.last_key, c.k.back());
    }
}

TEST(MenuBar, EditAndOptionsComeBackWithItemZero) {
    // Two rights and Enter choose item 2, Edit; two lefts wrap to item 4, Options. The bar must
    // come back with item 0 lit, not the item just chosen.
    for (const auto& path : {std::vector<KeyCode>{key::right, key::right, key::enter},
                             std::vector<KeyCode>{key::left, key::left, key::enter}}) {
        const auto r = run_scenario(keys(start_keys, path), {}, with_help());
        ASSERT_TRUE(r.ran_out_of_keys) << r.err;
        EXPECT_EQ(highlighted_item(r.screen), 0);
    }
}

TEST(MenuBar, EscEntersTheEditorWhateverIsHighlighted) {
    // The right arrow lights File, yet Esc goes to the editor, where the Q is typed as text in the
    // first cell below the menu.
    const auto r = run_scenario(keys(start_keys, std::vector<KeyCode>{key::right, key::esc, key::ch('Q')}), {},
                                with_help());
    ASSERT_TRUE(r.ran_out_of_keys) << r.err;
    EXPECT_EQ(cell(r.screen, 1, 3), (Cell{'Q', 0x0F}));
    EXPECT_EQ(row_text(r.screen, 25, 1, 6), "Set:A ");
}

TEST(AboutBox, DrawnOverTheScreenAndRestoredExactly) {
    const auto r = run_scenario(keys(start_keys, std::vector<KeyCode>{key::enter, key::ch('k')}), {},
                                with_help([](int wait) {
                                    // Without a pattern the area under the box would be blank, and
                                    // a box that cleared its cells instead of restoring them would
                                    // go unnoticed.
                                    if (wait == 2) paint_pattern(3, 25);
                                }));
    ASSERT_TRUE(r.ran_out_of_keys) << r.err;
    ASSERT_EQ(r.waits.size(), 5u);
    const ScreenImage& box = r.waits[3];
    // Frame one cell outside the 31x8 inside at columns 10..40, rows 10..17.
    EXPECT_EQ(cell(box, 9, 9), (Cell{201, 0x71}));
    // Codes 201, 187, 200 and 188 are the double-line corners of code page 437.
    EXPECT_EQ(cell(box, 41, 9), (Cell{187, 0x71}));
    EXPECT_EQ(cell(box, 9, 18), (Cell{200, 0x71}));
    EXPECT_EQ(cell(box, 41, 18), (Cell{188, 0x71}));
    EXPECT_EQ(row_text(box, 9, 21, 8), "Tarnwick");
    EXPECT_EQ(cell(box, 21, 9).attr, 0x41);
    EXPECT_EQ(row_text(box, 10, 10, 21), "        From Tarnwick");
    EXPECT_EQ(cell(box, 18, 10).attr, 0x7F);
    EXPECT_EQ(row_text(box, 11, 10, 16), "       Glyphmere");
    EXPECT_EQ(row_text(box, 12, 10, 31), " (C) 2026 authors, MIT licence ") << "the rights notice of the licence";
    EXPECT_EQ(row_text(box, 13, 10, 31), std::string(31, ' '));
    for (int row = 14; row <= 17; ++row) EXPECT_EQ(cell(box, 10, row).attr, 0x75) << "contact row " << row;
    EXPECT_EQ(cell(box, 8, 12).ch, cell(r.waits[2], 8, 12).ch) << "nothing outside the frame changes";
    // After the key: every cell back, the menu bar redrawn, item 0 lit.
    EXPECT_EQ(describe_differences(r.waits[2], r.waits[4]), "");
    EXPECT_EQ(highlighted_item(r.waits[4]), 0);
}

TEST(Farewell, ExitLeavesOnlyTheFarewellLine) {
    // One left wraps from item 0 to item 5, Exit, and Enter takes it. The program must then end by
    // itself instead of asking for another key.
    const auto r = run_scenario(keys(start_keys, std::vector<KeyCode>{key::left, key::enter}), {}, with_help());
    EXPECT_FALSE(r.ran_out_of_keys);
    EXPECT_EQ(r.exit_status, 0);
    const std::string farewell = "Thankyou for supporting Tarnwick";
    EXPECT_EQ(row_text(r.screen, 1, 1, 80), farewell + std::string(80 - farewell.size(), ' '));
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            EXPECT_EQ(cell(r.screen, col, row).attr, 0x0F);
            // Row 1 holds the farewell and its text is compared above, so only its colour is
            // checked in this loop.
            if (row > 1) {
                EXPECT_EQ(cell(r.screen, col, row).ch, ' ');
            }
        }
    // The text is 32 characters long and starts in column 1, so the cursor stays right behind it
    // in column 33.
    EXPECT_EQ(r.cursor_col, static_cast<int>(farewell.size()) + 1);
    EXPECT_EQ(r.cursor_row, 1);
}

TEST(StartUp, ShowsPageZeroThenPageTwoThenBlankScreenAndBlankBuffer) {
    const auto r = run_scenario(start_keys, {}, with_help());
    ASSERT_TRUE(r.ran_out_of_keys) << r.err;
    ASSERT_EQ(r.waits.size(), 3u);
    // The letter tells the pages apart: A is page 0 and C is page 2. Checking opposite corners
    // shows that the page reaches across the full 80 by 25 screen.
    EXPECT_EQ(cell(r.waits[0], 1, 1), (Cell{'A', 0x1E}));
    EXPECT_EQ(cell(r.waits[0], 80, 25), (Cell{'A', 0x1E}));
    EXPECT_EQ(cell(r.waits[1], 40, 12), (Cell{'C', 0x20}));
    // Rows 1 and 2 are left out because the title and the menu are already on them. ASSERT stops
    // at the first wrong cell, which avoids a flood of failures.
    for (int row = 3; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(cell(r.screen, col, row), (Cell{' ', 0x0F}));
    for (const BufferLine& line : r.text_buf)
        for (const Cell& c : line) ASSERT_EQ(c, (Cell{' ', 0x0F}));
}

TEST(StartUp, ExtendedKeyServesBothPageWaits) {
    // An extended key is read in two parts, a 0 and then the scan code. Page 0 takes the 0 and
    // page 2 the scan code, so this single key leads to the menu, and the two waits are page 0 and
    // the menu itself.
    const auto r = run_scenario({key::f(1)}, {}, with_help());
    ASSERT_TRUE(r.ran_out_of_keys) << r.err;
    EXPECT_EQ(r.waits.size(), 2u) << "page 2 takes the scan code without a wait";
    EXPECT_EQ(row_text(r.screen, 1, 1, 18), "Tarnwick:Glyphmere");
}

}  // namespace
