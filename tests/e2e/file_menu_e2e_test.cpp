// A picture drawn with both colour pickers, saved and loaded back through
// the File menu, in a real terminal.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tmux.h"

namespace {

std::string cursor(const Tmux& t) { return t.format("#{cursor_x},#{cursor_y}"); }

// A lone Esc is told from an Alt prefix by a pause, so after each Esc the
// test waits for its visible effect before sending the next key.

// Leaves the editor; the menu bar puts the cursor at column 1 of row 3, so
// the editing cursor must stand elsewhere.
void leave_editor(const Tmux& t) {
    ASSERT_NE(cursor(t), "0,2");
    t.keys({"Escape"});
    t.wait_for([&](const Screen&) { return cursor(t) == "0,2"; }, "the menu bar's cursor");
}

// Enters the editor through "Draw" (Enter needs no pause after it).
void enter_editor(const Tmux& t) {
    t.keys({"Right", "Right", "Right", "Enter"});
    t.wait_for([](const Screen& s) { return s.text(25).starts_with("Set:"); }, "the status line");
}

// Esc in the File menu moves the highlight to "Return To Editing"; Enter leaves.
void leave_file_menu(const Tmux& t) {
    t.keys({"Escape"});
    t.wait_for([](const Screen& s) { return s.cell(20, 6).attr() == 0x1F; }, "Return To Editing highlighted");
    t.keys({"Enter"});
    t.wait_for([](const Screen& s) { return !s.contains("Return To Editing"); }, "back at the menu bar");
}

TEST(FileMenuE2e, PickedColoursSurviveSaveAndLoadThroughTheFileMenu) {
    Tmux t;
    ASSERT_TRUE(start_to_menu_bar(t));
    enter_editor(t);

    // Light red (15 - 3) on black, then the same on blue, then blinking.
    t.keys({"M-f"});
    t.wait_for_text("color:15");
    t.keys({"Left", "Left", "Left"});
    t.wait_for_text("color:12");
    t.keys({"Enter"});
    t.wait_for([](const Screen& s) { return !s.contains("color:"); }, "the picker closed");
    t.type("RED");
    t.keys({"M-b"});
    t.wait_for_text("Background Color");
    t.keys({"Right"});
    t.keys({"Enter"});
    t.wait_for([](const Screen& s) { return !s.contains("Background Color"); }, "the picker closed");
    t.type("on blue");
    t.keys({"F1", "F2", "Enter"});
    t.keys({"M-f"});
    t.wait_for_text("color:12");
    t.keys({"Up", "Left"});
    t.wait_for_text("color:139");
    t.keys({"Space"});
    t.wait_for([](const Screen& s) { return !s.contains("color:"); }, "the picker closed");
    t.type("blink");
    const Screen drawn = t.wait_for([](const Screen& s) { return s.text(4) == "blink"; }, "the picture");
    EXPECT_EQ(drawn.cell(1, 3).attr(), 0x0C);
    EXPECT_EQ(drawn.cell(4, 3).attr(), 0x1C);
    EXPECT_EQ(drawn.cell(1, 4).attr(), 0x9B);

    // Save through the File menu.
    leave_editor(t);
    t.keys({"Right", "Enter"});
    t.wait_for_text("Return To Editing");
    t.keys({"Down", "Enter"});
    t.wait_for_text("(Y/N)");
    t.keys({"y"});
    t.wait_for_text("SCREEN.ANS____");
    t.keys({"Enter"});
    t.wait_for_text("Use WWIVANSI");
    t.keys({"n"});
    Screen s = t.wait_for_text("Return To Editing");
    EXPECT_EQ(s.cell(20, 5).attr(), 0x1F) << "the menu is back on Save";
    leave_file_menu(t);

    // Clear the drawing in the editor, then load it back through the menu.
    enter_editor(t);
    t.keys({"M-c", "Right"});
    t.wait_for([&](const Screen& x) { return x.text(3).empty() && x.text(4).empty() && cursor(t) == "1,2"; },
               "the drawing cleared");
    leave_editor(t);
    t.keys({"Right", "Enter"});
    t.wait_for_text("Return To Editing");
    t.keys({"Enter"});
    t.wait_for_text("SCREEN.ANS____");
    t.keys({"Enter"});
    s = t.wait_for_text("Return To Editing");
    EXPECT_EQ(s.cell(20, 4).attr(), 0x1F) << "the menu is back on Load";
    leave_file_menu(t);
    s = t.capture();
    for (int row = 3; row <= 4; ++row)
        for (int col = 1; col <= 12; ++col) {
            EXPECT_EQ(s.cell(col, row).ch, drawn.cell(col, row).ch) << col << "," << row;
            EXPECT_EQ(s.cell(col, row).attr(), drawn.cell(col, row).attr()) << col << "," << row;
        }
    std::ifstream saved(t.work_dir() + "/SCREEN.ANS", std::ios::binary);
    EXPECT_TRUE(saved.good()) << "the file is in the working directory";
}

}  // namespace
