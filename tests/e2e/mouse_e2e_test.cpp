// The mouse in a real terminal: tmux hands the program the SGR reports a
// terminal sends (press, drag, release, wheel), and the program answers
// them on the start-up pages, the menu bar, in the drawing and the File
// menu, at 80x25 and at 80x24.
#include <gtest/gtest.h>

#include <string>

#include "tmux.h"

namespace {

// An SGR mouse report at the terminal's column and row: b is the button
// (0 left), plus 32 for a drag, 64 for the wheel; M a press, m a release.
std::string report(int b, int col, int row, char final_byte = 'M') {
    return "\x1b[<" + std::to_string(b) + ";" + std::to_string(col) + ";" + std::to_string(row) + final_byte;
}
std::string click(int col, int row) { return report(0, col, row) + report(0, col, row, 'm'); }

// The status line, on the terminal's last row.
bool status_says(const Screen& s, const std::string& what) {
    return s.text(s.height).find(what) != std::string::npos;
}

bool something_shown(const Screen& s) {
    for (const ScreenCell& c : s.cells)
        if (c.ch != U' ') return true;
    return false;
}

const std::string block = "\u2588";  // what a drag draws before any glyph was typed

TEST(MouseE2e, ClicksTheStartUpPagesTheMenuBarAndTheFileMenuAndDrawsWithADrag) {
    Tmux t;
    ASSERT_TRUE(t.start(Tmux::glyphmere()));
    const Screen page0 = t.wait_for(something_shown, "page 0");
    ASSERT_TRUE(page0.matched);
    EXPECT_EQ(t.format("#{mouse_button_flag} #{mouse_sgr_flag}"), "1 1") << "the program asked for the reports";

    // A click is one key: page 2 waits for its own. Had the release been a
    // second key, the click on Draw below would find the menu bar and start
    // the editor, and Right would move no highlight.
    t.bytes(click(40, 12));
    ASSERT_TRUE(t.wait_for([&](const Screen& s) { return s.raw != page0.raw; }, "page 2").matched);
    t.bytes(click(52, 2));
    t.keys({"Right"});
    ASSERT_TRUE(t.wait_for([](const Screen& s) { return s.cell(32, 2).attr() == 0x4F; }, "File highlighted").matched);

    // Draw clicked: the editor. A click puts the cursor on the cell.
    t.bytes(click(52, 2));
    ASSERT_TRUE(t.wait_for_text("X:1 Y:1").matched);
    t.bytes(click(10, 5));
    ASSERT_TRUE(t.wait_for([](const Screen& s) { return status_says(s, "X:10 Y:3"); }, "the cursor clicked").matched);

    // A drag whose reports skip cells: every cell between drawn.
    t.bytes(report(0, 10, 6) + report(32, 11, 6) + report(32, 15, 6) + report(0, 15, 6, 'm'));
    const std::string drawn = std::string(9, ' ') + block + block + block + block + block + block;
    const Screen dragged = t.wait_for(
        [&](const Screen& s) { return s.text(6) == drawn && status_says(s, "X:15 Y:4"); }, "the drag drawn");
    ASSERT_TRUE(dragged.matched);
    EXPECT_EQ(dragged.cell(10, 6).attr(), 0x0F);

    // The wheel: three lines down, the cursor moving with the view; back.
    t.bytes(report(65, 40, 12));
    ASSERT_TRUE(t.wait_for([&](const Screen& s) { return s.text(3) == drawn && s.text(6).empty(); }, "the view 3 lines down")
                    .matched);
    t.bytes(report(64, 40, 12));
    ASSERT_TRUE(t.wait_for([&](const Screen& s) { return s.text(6) == drawn; }, "the view back").matched);

    // One step: Alt-Z takes the whole drag back.
    t.keys({"M-z"});
    ASSERT_TRUE(t.wait_for([](const Screen& s) { return s.text(6).empty() && status_says(s, "X:10 Y:4"); },
                           "the drag taken back")
                    .matched);

    // Back on the menu bar: File clicked, then its Return To Editing, then
    // Exit (nothing is left unsaved: the drag was taken back).
    t.keys({"Escape"});
    // Nothing on the screen changes; the cursor goes below the menu bar.
    ASSERT_TRUE(t.wait_for([&t](const Screen&) { return t.format("#{cursor_x},#{cursor_y}") == "0,2"; },
                           "the cursor at column 1 of row 3")
                    .matched);
    t.bytes(click(35, 2));
    ASSERT_TRUE(t.wait_for_text("Return To Editing").matched);
    t.bytes(click(25, 6));
    ASSERT_TRUE(t.wait_for([](const Screen& s) { return !s.contains("Return To Editing"); }, "the menu closed").matched);
    t.bytes(click(76, 2));
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_EQ(t.format("#{mouse_button_flag} #{mouse_sgr_flag}"), "0 0") << "reporting is off again";
}

// At 80x24 the title row is left out: the terminal's row 1 is the menu
// bar, and the drawing window's rows are a row higher.
TEST(MouseE2e, At80x24TheTerminalsFirstRowIsTheMenuBar) {
    Tmux t(80, 24);
    ASSERT_TRUE(t.start(Tmux::glyphmere()));
    ASSERT_TRUE(t.wait_for(something_shown, "page 0").matched);
    t.bytes(click(40, 12));
    t.bytes(click(40, 12));
    ASSERT_TRUE(t.wait_for([](const Screen& s) { return s.text(1).find("Draw") != std::string::npos; }, "the menu bar")
                    .matched);
    t.bytes(click(52, 1));
    ASSERT_TRUE(t.wait_for_text("X:1 Y:1").matched);
    t.bytes(click(10, 4));
    const Screen clicked =
        t.wait_for([](const Screen& s) { return status_says(s, "X:10 Y:3"); }, "the cursor on the third row");
    EXPECT_TRUE(clicked.matched) << clicked.dump();
}

}  // namespace
