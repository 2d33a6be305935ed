// The console's operations, each pinned by the cells and cursor it leaves.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "script_keys.h"
#include "scenario.h"
#include "screen/console.h"

namespace {

// One row of the table. The operations run first as the body of a scenario and the check then sees
// only the finished result, so a value met midway has to be drawn on the screen to be tested. The
// name becomes part of the test's name, which googletest requires to be unique and made of
// letters, digits and underscores.
struct ConsoleCase {
    const char* name;
    std::function<void()> ops;
    // Expected: text at given positions, attribute at a cell, cursor (absolute).
    std::function<void(const ScenarioResult&)> check;
};

// Column and row are absolute and counted from 1. Just as many cells as the text has characters
// are compared, so blanks after a word are checked only when the expected text spells them out.
void expect_text(const ScenarioResult& r, int col, int row, const std::string& text) {
    EXPECT_EQ(row_text(r.screen, row, col, static_cast<int>(text.size())), text) << "row " << row;
}
void expect_cursor(const ScenarioResult& r, int col, int row) {
    EXPECT_EQ(r.cursor_col, col);
    EXPECT_EQ(r.cursor_row, row);
}

// Each case starts with the cursor at 1,1, the whole screen as window and attribute 7; the
// expectations lean on that wherever a case sets none of them.
const ConsoleCase console_cases[] = {
    {"putch_draws_and_advances", [] { gotoxy(5, 3); textattr(0x1E); putch('A'); },
     [](const ScenarioResult& r) {
         EXPECT_EQ(cell(r.screen, 5, 3), (Cell{'A', 0x1E}));
         expect_cursor(r, 6, 3);
     }},
    {"bell_only_rings", [] { gotoxy(5, 3); putch(7); },
     [](const ScenarioResult& r) {
         EXPECT_EQ(r.bells, 1);
         expect_cursor(r, 5, 3);
         // Still blank: code 7 must not leave its glyph behind.
         EXPECT_EQ(cell(r.screen, 5, 3).ch, ' ');
     }},
    {"backspace_steps_left_without_erasing", [] { cputs("ab"); putch(8); },
     [](const ScenarioResult& r) {
         // The cursor was at column 3 after "ab" and steps back to 2, with the b left standing.
         expect_text(r, 1, 1, "ab");
         expect_cursor(r, 2, 1);
     }},
    {"backspace_stops_at_window_left_edge", [] { window(10, 5, 20, 8); putch(8); },
     [](const ScenarioResult& r) { expect_cursor(r, 10, 5); }},
    {"line_feed_keeps_column", [] { cputs("abc\n"); },
     [](const ScenarioResult& r) { expect_cursor(r, 4, 2); }},
    {"carriage_return_goes_to_window_left", [] { window(10, 5, 20, 8); cputs("abc\r"); },
     [](const ScenarioResult& r) { expect_cursor(r, 10, 5); }},
    {"other_controls_are_glyphs", [] { putch(9); putch(26); putch(255); putch(0); },
     [](const ScenarioResult& r) {
         EXPECT_EQ(cell(r.screen, 1, 1).ch, 9);
         EXPECT_EQ(cell(r.screen, 2, 1).ch, 26);
         EXPECT_EQ(cell(r.screen, 3, 1).ch, 255);
         EXPECT_EQ(cell(r.screen, 4, 1).ch, 0);
         expect_cursor(r, 5, 1);
     }},
    {"wraps_at_window_right_edge", [] { window(10, 5, 12, 8); cputs("abcd"); },
     [](const ScenarioResult& r) {
         expect_text(r, 10, 5, "abc");
         expect_text(r, 10, 6, "d");
         expect_cursor(r, 11, 6);
     }},
    {"scrolls_window_at_bottom_in_current_attr",
     [] {
         // Puts "top" outside the small window used next, so that a scroll of the whole screen
         // instead of the window would show.
         window(1, 1, 80, 25);
         gotoxy(1, 1);
         cputs("top");
         window(10, 5, 12, 6);
         // Six letters fill the 3 by 2 window, and the f in its last cell scrolls at once: "def"
         // moves to row 5 and row 6 is blanked while the attribute is still 7. The g then lands in
         // 10,6 with 0x40.
         cputs("abcdef");
         textattr(0x40);
         cputs("g");
     },
     [](const ScenarioResult& r) {
         expect_text(r, 10, 5, "def");
         EXPECT_EQ(cell(r.screen, 10, 6), (Cell{'g', 0x40}));
         // Attribute 7 rather than 0x40 shows that the scroll came with the f, before the colour
         // changed, and was not put off until the g.
         EXPECT_EQ(cell(r.screen, 11, 6), (Cell{' ', 7}));
         expect_text(r, 1, 1, "top");  // outside the window: untouched
         expect_cursor(r, 11, 6);
     }},
    {"writing_last_cell_of_window_scrolls_at_once",
     [] { window(1, 1, 80, 25); gotoxy(80, 25); putch('Z'); },
     [](const ScenarioResult& r) {
         EXPECT_EQ(cell(r.screen, 80, 24).ch, 'Z');
         expect_cursor(r, 1, 25);
     }},
    {"putch_in_place_never_moves_or_scrolls",
     [] {
         cputs("top");
         textattr(0x4E);
         gotoxy(80, 25);
         putch_in_place('Z');
         gotoxy(5, 5);
         // Even the line feed code is drawn as a glyph here.
         putch_in_place(10);
     },
     [](const ScenarioResult& r) {
         expect_text(r, 1, 1, "top");
         EXPECT_EQ(cell(r.screen, 80, 25), (Cell{'Z', 0x4E}));
         EXPECT_EQ(cell(r.screen, 5, 5), (Cell{10, 0x4E}));
         expect_cursor(r, 5, 5);
     }},
    {"putch_within_window_stops_at_the_window_end",
     [] {
         cputs("top");
         window(10, 5, 12, 6);
         gotoxy(3, 1);
         // Window column 3, row 1 is absolute 12,5, the right edge, so the cursor wraps to 10,6
         // and the result is true.
         const bool a = putch_within_window('a');  // wraps to the last row
         const bool lf = putch_within_window(10);  // already on the last row
         gotoxy(3, 2);
         const bool z = putch_within_window('z');  // the window's last cell
         window(1, 1, 80, 25);
         gotoxy(1, 20);
         // Draws the three results as digits, after widening the window so that the text has room:
         // 1 for the a, 0 for the line feed and 0 for the z give "100".
         cprintf("%d%d%d", a, lf, z);
     },
     [](const ScenarioResult& r) {
         expect_text(r, 1, 1, "top");
         EXPECT_EQ(cell(r.screen, 12, 5).ch, 'a');
         EXPECT_EQ(cell(r.screen, 12, 6).ch, 'z');
         expect_text(r, 1, 20, "100");
     }},
    {"line_feed_on_bottom_row_scrolls", [] { window(1, 3, 80, 4); cputs("x\r\n\r\n"); },
     [](const ScenarioResult& r) {
         // The x was on row 3. The first line feed reaches row 4, the bottom of the window, and
         // the second scrolls the x away.
         EXPECT_EQ(cell(r.screen, 1, 3).ch, ' ');
         expect_cursor(r, 1, 4);
     }},
    {"gotoxy_is_window_relative_and_ignores_outside",
     [] {
         // The window is 11 columns by 4 rows, so 3,2 is absolute 12,6. The three calls after it
         // each miss the valid range by one edge and must leave the cursor there.
         window(10, 5, 20, 8);
         gotoxy(3, 2);
         gotoxy(12, 1);
         gotoxy(0, 1);
         gotoxy(1, 5);
     },
     [](const ScenarioResult& r) { expect_cursor(r, 12, 6); }},
    {"where_is_window_relative",
     [] {
         window(10, 5, 20, 8);
         gotoxy(3, 2);
         cprintf("%d,%d", wherex(), wherey());
     },
     [](const ScenarioResult& r) { expect_text(r, 12, 6, "3,2"); }},
    {"window_homes_cursor_and_rejects_bad_rects",
     [] {
         window(10, 5, 20, 8);
         gotoxy(4, 4);
         // Left beyond right, then left 0, then right 81. A refused window must not home the
         // cursor either: it stays at window position 4,4, absolute 13,8.
         window(30, 10, 20, 12);
         window(0, 1, 10, 10);
         window(1, 1, 81, 10);
     },
     [](const ScenarioResult& r) {
         expect_cursor(r, 13, 8);
         EXPECT_EQ(r.info.left, 10);
         EXPECT_EQ(r.info.bottom, 8);
     }},
    {"textcolor_keeps_background_and_takes_blink",
     [] { textattr(0x47); textcolor(0x8E); putch('a'); textcolor(0x1F); putch('b'); },
     [](const ScenarioResult& r) {
         // Background 4 is kept, and 0x8E brings foreground 14 and the blink bit: 0x40 + 0x0E +
         // 0x80 = 0xCE. For the second letter 0x1F gives foreground 15, clears blink, and its bit
         // 4 is ignored, hence 0x4F.
         EXPECT_EQ(cell(r.screen, 1, 1).attr, 0xCE);
         EXPECT_EQ(cell(r.screen, 2, 1).attr, 0x4F);
     }},
    {"textbackground_keeps_foreground_and_blink", [] { textattr(0x8E); textbackground(15); putch('a'); },
     [](const ScenarioResult& r) { EXPECT_EQ(cell(r.screen, 1, 1).attr, 0xFE); }},
    {"clrscr_fills_window_only",
     [] {
         textattr(0x1F);
         window(10, 5, 12, 6);
         gotoxy(2, 2);
         clrscr();
     },
     [](const ScenarioResult& r) {
         EXPECT_EQ(cell(r.screen, 10, 5), (Cell{' ', 0x1F}));
         EXPECT_EQ(cell(r.screen, 12, 6), (Cell{' ', 0x1F}));
         // The cells just past the right and bottom edges keep their old attribute.
         EXPECT_EQ(cell(r.screen, 13, 6).attr, 7);
         EXPECT_EQ(cell(r.screen, 10, 7).attr, 7);
         expect_cursor(r, 10, 5);
     }},
    {"clreol_to_window_edge_cursor_stays",
     [] {
         cputs("abcdefghij");
         window(3, 1, 6, 5);
         textattr(0x20);
         // Window column 2 is screen column 4, so columns 4 to 6 are cleared and column 3, inside
         // the window but left of the cursor, survives.
         gotoxy(2, 1);
         clreol();
     },
     [](const ScenarioResult& r) {
         expect_text(r, 1, 1, "abc   ghij");
         EXPECT_EQ(cell(r.screen, 4, 1).attr, 0x20);
         EXPECT_EQ(cell(r.screen, 3, 1).attr, 7);
         expect_cursor(r, 4, 1);
     }},
    {"gettext_puttext_are_absolute",
     [] {
         cputs("hello");
         window(40, 10, 50, 12);
         Cell cells[3];
         gettext(2, 1, 4, 1, cells);
         puttext(60, 20, 62, 20, cells);
     },
     [](const ScenarioResult& r) {
         expect_text(r, 60, 20, "ell");
         expect_cursor(r, 40, 10);
     }},
    {"gettext_rejects_rect_off_screen",
     [] {
         // Filled with a visible letter, so that a copy cut off at the edge instead of refused
         // would show at 79,25.
         Cell cells[4] = {{'q', 1}, {'q', 1}, {'q', 1}, {'q', 1}};
         EXPECT_FALSE(puttext(79, 25, 82, 25, cells));
         EXPECT_FALSE(gettext(0, 1, 2, 1, cells));
     },
     [](const ScenarioResult& r) { EXPECT_EQ(cell(r.screen, 79, 25).ch, ' '); }},
    {"gettextinfo_reports_window_attr_cursor",
     [] {
         window(5, 6, 70, 20);
         textattr(0x4E);
         gotoxy(3, 4);
     },
     [](const ScenarioResult& r) {
         EXPECT_EQ(r.info.left, 5);
         EXPECT_EQ(r.info.top, 6);
         EXPECT_EQ(r.info.right, 70);
         EXPECT_EQ(r.info.bottom, 20);
         EXPECT_EQ(r.info.attribute, 0x4E);
         EXPECT_EQ(r.info.cursor_x, 3);
         EXPECT_EQ(r.info.cursor_y, 4);
         EXPECT_EQ(r.info.screen_width, 80);
         EXPECT_EQ(r.info.screen_height, 25);
     }},
    {"bios_scroll_up_and_down_one_line",
     [] {
         cputs("r1\r\nr2\r\nr3\r\n");
         // Rows and columns count from 0 here, unlike the rest of the console: rows 0 to 2 are
         // screen rows 1 to 3. 6 scrolls up, 7 down.
         bios_scroll_rect(6, 0, 0, 2, 79, 0x30);
         gotoxy(1, 10);
         cputs("a\r\nb");
         // A single column, screen rows 10 and 11: the a moves down over the b.
         bios_scroll_rect(7, 9, 0, 10, 0, 0x50);
     },
     [](const ScenarioResult& r) {
         expect_text(r, 1, 1, "r2");
         expect_text(r, 1, 2, "r3");
         EXPECT_EQ(cell(r.screen, 1, 3), (Cell{' ', 0x30}));
         EXPECT_EQ(cell(r.screen, 1, 10), (Cell{' ', 0x50}));
         EXPECT_EQ(cell(r.screen, 1, 11).ch, 'a');
     }},
    {"bios_cursor_is_the_console_cursor",
     [] {
         textattr(0x9C);
         gotoxy(7, 4);
         putch('k');
         window(1, 3, 80, 25);
         // Row 3, column 6 from 0 is the k at 7,4, regardless of the window, which had just homed
         // the cursor.
         bios_set_cursor(0, 3, 6);
         const std::uint16_t v = bios_read_cell(0);
         // Window row 10 is screen row 12, since the window starts at row 3. The word drawn has
         // the attribute 0x9C in the high byte and k, 0x6B, in the low one.
         gotoxy(1, 10);
         cprintf("%04X %d %d", v, wherex(), wherey());
     },
     [](const ScenarioResult& r) { expect_text(r, 1, 12, "9C6B 1 10"); }},
};

// googletest finds this by argument lookup and prints the case's name in messages instead of the
// raw bytes of the struct.
void PrintTo(const ConsoleCase& c, std::ostream* os) { *os << c.name; }

class ConsoleOps : public testing::TestWithParam<ConsoleCase> {};

TEST_P(ConsoleOps, LeavesExpectedCells) {
    const ConsoleCase& c = GetParam();
    const ScenarioResult r = run_scenario({}, c.ops);
    // Checked first because the cells mean nothing if the operations stopped early; no keys are
    // supplied, so a case that waits for one ends here.
    ASSERT_TRUE(r.body_returned) << r.err;
    c.check(r);
}

INSTANTIATE_TEST_SUITE_P(Console, ConsoleOps, testing::ValuesIn(console_cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Console, GetchSplitsExtendedKeyAndReadKeyDoesNot) {
    const ScenarioResult r = run_scenario({key::f(1), key::ch('a'), key::up}, [] {
        // Separate declarators run left to right, whereas calls placed among the arguments of
        // cprintf could run in any order. F1 takes two calls, 0 and then its scan code 59; the up
        // arrow comes whole from read_key as 4800.
        const int a = getch(), b = getch(), c = getch();
        const KeyCode d = read_key();
        cprintf("%d %d %d %04X", a, b, c, d);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(row_text(r.screen, 1, 1, 15), "0 59 97 4800   ");
}

TEST(Console, RunningOutOfKeysEndsTheScenario) {
    const ScenarioResult r = run_scenario({}, [] { getch(); });
    EXPECT_TRUE(r.ran_out_of_keys);
    EXPECT_FALSE(r.body_returned);
}

}  // namespace

namespace {

TEST(Console, ReadKeyDropsAScanCodeGetchStillOwes) {
    // An arrow closes a getch wait; the next read_key must not leave its scan
    // code for a later getch to hand over as a typed letter.
    const ScenarioResult r = run_scenario({key::right, key::esc, key::ch('a')}, [] {
        // Takes the 0 of the right arrow and leaves its scan code, 0x4D, owed. Were that kept, the
        // last getch would return 77, the letter M, instead of 97.
        const int first = getch();
        const KeyCode next = read_key();
        const int after = getch();
        cprintf("%d %04X %d", first, next, after);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(row_text(r.screen, 1, 1, 11), "0 011B 97  ");
}

}  // namespace
