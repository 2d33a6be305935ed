// The menu bar, the About box and the editor as a user sees them in a real
// terminal.
#include <gtest/gtest.h>

#include <string>

#include "tmux.h"

namespace {

// The column where each menu item starts on row 2.
constexpr int item_start[6] = {1, 32, 41, 50, 60, 73};

// Gives the index, 0 to 5, of the first item whose starting cell is bright white on red (0x4F), or
// -1 when none is, so a wait on it simply goes on through a frame with no item lit.
int lit_item(const Screen& s) {
    for (int i = 0; i < 6; ++i)
        if (s.cell(item_start[i], 2).attr() == 0x4F) return i;
    return -1;
}

TEST(ShellE2e, MenuBarInItsColoursAndTheHighlightMoves) {
    Tmux t;
    ASSERT_TRUE(start_to_menu_bar(t));
    Screen s = t.capture();
    EXPECT_EQ(s.text(1), "Tarnwick:Glyphmere                   (C) 2026 The Glyphmere authors, MIT licence");
    EXPECT_EQ(s.text(2), "   Glyphmere                     File     Edit      Draw      Options     Exit");
    for (int col = 1; col <= 80; ++col) {
        EXPECT_EQ(s.cell(col, 1).attr(), 0x1F) << "title column " << col;
        // Item 0 starts lit, and its bar fills the gap up to the next item: item_start[1] is 32,
        // so columns 1 to 31 are red and the rest green.
        EXPECT_EQ(s.cell(col, 2).attr(), col <= 31 ? 0x4F : 0x2F) << "menu column " << col;
    }
    // Left from item 0 wraps round to item 5; the two Rights further down wrap back through 0 to
    // 1.
    t.keys({"Left"});
    s = t.wait_for([](const Screen& x) { return lit_item(x) == 5; }, "Exit highlighted");
    EXPECT_EQ(s.cell(1, 2).attr(), 0x2F);
    t.keys({"Right", "Right"});
    t.wait_for([](const Screen& x) { return lit_item(x) == 1; }, "File highlighted");
}

TEST(ShellE2e, AboutBoxOverTheDrawingAndGoneAfterAKey) {
    Tmux t;
    ASSERT_TRUE(start_to_menu_bar(t));
    // Draw something where the box will stand, then back to the menu bar.
    t.keys({"Escape"});
    t.wait_for([](const Screen& x) { return x.text(25).starts_with("Set:A"); }, "the editor's status line");
    // The drawing's first line is screen row 3, so nine Downs put the text on row 12, between the
    // box's top at row 9 and its foot at row 18.
    for (int i = 0; i < 9; ++i) t.keys({"Down"});
    t.type("under the about box");
    t.wait_for([](const Screen& x) { return x.text(12).starts_with("under"); }, "the text");
    // A lone Esc is told from an Alt prefix by a pause: wait for its effect
    // (the menu bar puts the cursor on row 3) before the next key.
    t.keys({"Escape"});
    // tmux counts from 0, so "0,2" is column 1, row 3. The screen kept here is what the rows are
    // compared with once the box has closed.
    const Screen before = t.wait_for([&t](const Screen&) { return t.format("#{cursor_x},#{cursor_y}") == "0,2"; },
                                     "the menu bar's cursor");
    t.keys({"Enter"});
    Screen s = t.wait_for_text("From Tarnwick");
    // text() takes the row first, then the starting column and width, while cell() takes the
    // column first. The frame covers columns 9 to 41; after its corner and 11 bars the title
    // starts at column 21.
    EXPECT_EQ(s.text(9, 9, 33), "╔═══════════Tarnwick════════════╗");
    EXPECT_EQ(s.text(18, 9, 33), "╚═══════════════════════════════╝");
    EXPECT_EQ(s.cell(9, 9).attr(), 0x71);
    EXPECT_EQ(s.cell(21, 9).attr(), 0x41) << "the title on red";
    EXPECT_EQ(s.text(10, 10, 21), "        From Tarnwick");
    EXPECT_EQ(s.cell(18, 10).attr(), 0x7F);
    EXPECT_EQ(s.text(11, 10, 16), "       Glyphmere");
    EXPECT_EQ(s.cell(10, 14).attr(), 0x75) << "the contact lines in magenta";
    EXPECT_EQ(s.text(12, 1, 8), "under th") << "left of the box the drawing shows";
    t.keys({"x"});
    s = t.wait_for([](const Screen& x) { return !x.contains("From Tarnwick"); }, "the box gone");
    // These rows are compared by their characters only, so the drawing's colour is checked
    // separately at one cell.
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(s.text(row), before.text(row)) << "row " << row;
    EXPECT_EQ(s.cell(1, 12).attr(), 0x0F);
    EXPECT_EQ(lit_item(s), 0);
}

TEST(EditorE2e, DrawScrollAndReadItBack) {
    Tmux t;
    ASSERT_TRUE(start_to_menu_bar(t));
    t.keys({"Right", "Right", "Right", "Enter"});  // "Draw"
    Screen s = t.wait_for([](const Screen& x) { return x.text(25).starts_with("Set:A"); }, "the status line");
    EXPECT_EQ(s.text(25), "Set:A F1:Ç F2:ü F3:é F4:â F5:ä F6:à F7:å F8:ç   X:1 Y:1 P:0");
    EXPECT_EQ(s.cell(1, 25).attr(), 0x02);
    EXPECT_EQ(s.cell(7, 25).attr(), 0x0E);

    t.type("Hello, BBS");
    // F10 moves on to set B, so the last F1 and F8 draw ê and Å where set A gave Ç and ç.
    t.keys({"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F10", "F1", "F8"});
    t.keys({"Enter", "Right", "Right"});
    t.type("second");
    s = t.wait_for([](const Screen& x) { return x.text(4).starts_with("  second"); }, "the second line");
    EXPECT_EQ(s.text(3), "Hello, BBSÇüéâäàåçêÅ");
    EXPECT_EQ(s.cell(11, 3).attr(), 0x0F);
    EXPECT_TRUE(s.text(25).starts_with("Set:B F1:ê")) << s.text(25);
    EXPECT_TRUE(s.text(25).ends_with("X:9 Y:2 P:0")) << s.text(25);
    EXPECT_EQ(t.format("#{cursor_x},#{cursor_y}"), "8,3") << "the terminal cursor at the editing cursor";

    // Down past row 22: the drawing scrolls, line 0 leaves the window.
    for (int i = 0; i < 25; ++i) t.keys({"Down"});
    s = t.wait_for([](const Screen& x) { return x.text(25).ends_with("Y:27 P:0"); }, "line 27");
    EXPECT_EQ(s.text(3), "") << "lines 5.. are blank";
    t.type("deep");
    for (int i = 0; i < 26; ++i) t.keys({"Up"});
    s = t.wait_for([](const Screen& x) { return x.text(25).ends_with("Y:1 P:0"); }, "back at the top");
    EXPECT_EQ(s.text(3), "Hello, BBSÇüéâäàåçêÅ");
    EXPECT_EQ(s.text(4), "  second");
    EXPECT_EQ(s.text(24), "");
    for (int i = 0; i < 26; ++i) t.keys({"Down"});
    s = t.wait_for([](const Screen& x) { return x.text(25).ends_with("Y:27 P:0"); }, "line 27 again");
    // Down keeps the column, so "deep" was typed from column 9, after eight blanks.
    EXPECT_EQ(s.text(24, 1, 14), "        deep  ");
    t.keys({"Escape"});
    t.wait_for([&t](const Screen&) { return t.format("#{cursor_x},#{cursor_y}") == "0,2"; }, "the menu bar again");
}

}  // namespace
