// Undo and redo in a real terminal, with Alt-Z and Alt-Y in the forms
// terminals send them, and Exit asking before a drawing that is in no file
// is lost.
#include <gtest/gtest.h>

#include <string>

#include "tmux.h"

namespace {

// Drawing row 1 is screen row 3. One captured screen has to pass both tests: row 3 equal to
// `text`, and `status` somewhere in row 25. The screen comes back matched or not, so callers check
// `.matched`.
Screen shows_on_row_3(const Tmux& t, const std::string& text, const std::string& status) {
    return t.wait_for([&](const Screen& s) { return s.text(3) == text && s.text(25).find(status) != std::string::npos; },
                      "row 3 as '" + text + "' with " + status);
}

TEST(UndoE2e, AltZTakesAWordBackAndAltYDoesItAgainInEveryFormTerminalsSend) {
    Tmux t;
    ASSERT_TRUE(start_in_editor(t));
    t.type("hello");
    ASSERT_TRUE(shows_on_row_3(t, "hello", "X:6 Y:1").matched);
    // The wait between the two pieces of typing does not split them: one undo below takes back all
    // nine characters. X:10 is the column after the ninth.
    t.type(" you");
    ASSERT_TRUE(shows_on_row_3(t, "hello you", "X:10 Y:1").matched);

    struct Form {
        const char* how;
        std::string undo, redo;  // the bytes of Alt-Z and Alt-Y
    };
    // 8-bit meta sets the top bit of the letter: 'z' is 0x7A and becomes 0xFA, 'y' is 0x79 and
    // becomes 0xF9. In the Esc strings the hex escape ends at 1b because z and y are not hex
    // digits.
    const Form forms[] = {
        {"Esc before the letter", "\x1bz", "\x1by"},
        {"8-bit meta", "\xfa", "\xf9"},
    };
    // Each pass ends with the redo, so the next form starts from "hello you" again.
    for (const Form& f : forms) {
        SCOPED_TRACE(f.how);
        t.bytes(f.undo);
        EXPECT_TRUE(shows_on_row_3(t, "", "X:1 Y:1").matched) << "the whole run of typing is one step";
        t.bytes(f.redo);
        EXPECT_TRUE(shows_on_row_3(t, "hello you", "X:10 Y:1").matched);
    }
    // tmux's own Alt.
    t.keys({"M-z"});
    EXPECT_TRUE(shows_on_row_3(t, "", "X:1 Y:1").matched);
    // This undo finds an empty history. It must not count as a step, since a single redo
    // afterwards has to bring back the whole text.
    t.keys({"M-z"});
    t.keys({"M-y"});
    EXPECT_TRUE(shows_on_row_3(t, "hello you", "X:10 Y:1").matched) << "nothing was left to take back";
}

TEST(UndoE2e, AnAltCTakenBackBringsTheDrawingBack) {
    Tmux t;
    ASSERT_TRUE(start_in_editor(t));
    t.type("keep me");
    t.keys({"Enter", "Down"});
    t.type("and me");
    ASSERT_TRUE(t.wait_for([](const Screen& s) { return s.text(5) == "and me"; }, "two lines").matched);
    t.keys({"M-c"});
    ASSERT_TRUE(shows_on_row_3(t, "", "X:1 Y:1").matched);
    t.keys({"M-z"});
    const Screen back = t.wait_for(
        [](const Screen& s) { return s.text(3) == "keep me" && s.text(5) == "and me"; }, "the drawing back");
    // The cursor comes back too: Enter and Down led to drawing row 3, and the six characters of
    // "and me" end before column 7.
    EXPECT_NE(back.text(25).find("X:7 Y:3"), std::string::npos) << back.dump();
}

// Exit asks on the prompt line; N goes back to the menu bar, Y leaves.
TEST(ExitE2e, AsksBeforeADrawingThatIsInNoFileIsLost) {
    Tmux t;
    ASSERT_TRUE(start_in_editor(t));
    t.type("art");
    ASSERT_TRUE(shows_on_row_3(t, "art", "X:4").matched);
    t.keys({"Escape"});
    // tmux counts from 0, so this is column 1 of row 3. After "art" the cursor was at 3,2, so the
    // wait holds Left and Enter back until the editor has been left.
    t.wait_for([&](const Screen&) { return t.format("#{cursor_x},#{cursor_y}") == "0,2"; }, "the menu bar");
    t.keys({"Left", "Enter"});
    const Screen asked = t.wait_for_text("The drawing is not saved. Exit anyway? (Y/N)");
    ASSERT_TRUE(asked.matched);
    EXPECT_EQ(asked.text(25), "The drawing is not saved. Exit anyway? (Y/N)");
    t.type("n");
    const Screen back = t.wait_for([](const Screen& s) { return s.text(25).starts_with("Set:"); }, "row 25 back");
    EXPECT_EQ(back.text(3), "art");
    EXPECT_FALSE(t.exit_status()) << "N leaves the program running";
    // The same two keys have to reach Exit a second time after N.
    t.keys({"Left", "Enter"});
    ASSERT_TRUE(t.wait_for_text("Exit anyway?").matched);
    t.type("y");
    EXPECT_EQ(t.wait_exit(), 0);
    EXPECT_TRUE(t.wait_for_text("Thankyou for supporting Tarnwick").matched);
}

}  // namespace
