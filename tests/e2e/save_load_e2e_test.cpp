// Saving and loading as a user meets them in a real terminal: a load and a
// save give the file back, the name fields offer the last name and keep the
// case it is typed in, Esc calls a save or a load off, row 25 says what was
// saved and the error boxes what failed and why, the status line takes the
// whole of row 25 back, and the cursor hides over a help page or a picker.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files.h"
#include "tmux.h"

namespace {

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string status_at(int x, int y) {
    return "Set:A F1:Ç F2:ü F3:é F4:â F5:ä F6:à F7:å F8:ç   X:" + std::to_string(x) + " Y:" + std::to_string(y) +
           " P:0";
}

// Row 25 is the status line and nothing else: right of its text, blanks
// on black, no end of a name field or a question.
std::function<bool(const Screen&)> only_status(int x, int y) {
    return [x, y](const Screen& s) {
        if (s.text(25) != status_at(x, y)) return false;
        for (int col = 1; col <= 80; ++col)
            if (s.cell(col, 25).pc_bg() != 0) return false;
        return true;
    };
}

std::function<bool(const Screen&)> row25_is(std::string text) {
    return [text](const Screen& s) { return s.text(25) == text; };
}

// Replaces what the name field offers (`offered`, shown with the field's
// underscores) with `name`, then Enter.
void type_name(const Tmux& t, const std::string& offered, const std::string& name) {
    ASSERT_TRUE(t.wait_for_text(offered + "___").matched) << "the field offers " << offered;
    for (std::size_t i = 0; i < offered.size(); ++i) t.keys({"BSpace"});
    t.type(name);
    ASSERT_TRUE(t.wait_for_text(name + "___").matched) << "the field shows the name as typed";
    t.keys({"Enter"});
}

void save(const Tmux& t, const std::string& offered, const std::string& name) {
    t.keys({"M-s"});
    ASSERT_TRUE(t.wait_for_text("cursors position, save(Y/N)").matched);
    t.type("y");
    type_name(t, offered, name);
    ASSERT_TRUE(t.wait_for_text("whenever possible(Y/N)").matched);
    t.type("n");
}

void load(const Tmux& t, const std::string& offered, const std::string& name) {
    t.keys({"M-l"});
    type_name(t, offered, name);
}

// A file as the program writes it: loaded and saved, it comes back byte for
// byte (no line more), row 25 says so, and the field offers its name.
TEST(SaveLoadE2e, ALoadAndASaveGiveTheFileBack) {
    Tmux t;
    const std::string file = "\x1b[0;37;40mABC\r\nDEF\r\n\x1b[1;33;44mGHI\r\n";
    put(t.work_dir() + "/three.ans", file);
    ASSERT_TRUE(start_in_editor(t));
    load(t, "SCREEN.ANS", "three.ans");
    // After the name field, row 25 is the status line alone.
    ASSERT_TRUE(t.wait_for(only_status(1, 4), "the file loaded and the status line").matched);
    EXPECT_EQ(t.capture().text(5), "GHI");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        save(t, "three.ans", "three.ans");
        ASSERT_TRUE(t.wait_for(row25_is("Saved three.ans (3 lines)"), "the save's notice").matched);
        EXPECT_EQ(read_file(t.work_dir() + "/three.ans"), file);
        // The notice stays until the next key, which the editor then takes.
        t.keys({"Down"});
        ASSERT_TRUE(t.wait_for(only_status(1, 5), "the status line after the notice").matched);
        t.keys({"Up"});
        ASSERT_TRUE(t.wait_for(only_status(1, 4), "the cursor back after the art").matched);
        load(t, "three.ans", "three.ans");
        ASSERT_TRUE(t.wait_for(only_status(1, 4), "loaded again").matched);
    }
}

// A name is used as it is typed, and both fields offer the last one loaded
// or saved; a failed save or load changes nothing of that.
TEST(SaveLoadE2e, NamesKeepTheirCaseAndTheFieldsOfferTheLastOne) {
    Tmux t;
    std::filesystem::create_directory(t.work_dir() + "/art");
    put(t.work_dir() + "/other.ans", "other");
    ASSERT_TRUE(start_in_editor(t));
    t.type("x");
    save(t, "SCREEN.ANS", "art/Logo.ans");
    ASSERT_TRUE(t.wait_for(row25_is("Saved art/Logo.ans (1 line)"), "the save's notice").matched);
    EXPECT_EQ(read_file(t.work_dir() + "/art/Logo.ans"), "\x1b[1;37;40mx\r\n");
    EXPECT_FALSE(std::filesystem::exists(t.work_dir() + "/ART/LOGO.ANS"));
    t.keys({"Right"});
    load(t, "art/Logo.ans", "missing.ans");
    ASSERT_TRUE(t.wait_for_text("File or path NOT FOUND").matched);
    t.keys({"Enter"});
    save(t, "art/Logo.ans", "art/Logo.ans");
    ASSERT_TRUE(t.wait_for(row25_is("Saved art/Logo.ans (1 line)"), "saved again under the name offered").matched);
    t.keys({"Right"});
    load(t, "art/Logo.ans", "OTHER.ANS");  // found past case, named as typed
    ASSERT_TRUE(t.wait_for([](const Screen& s) { return s.text(3) == "other"; }, "the other file").matched);
    t.keys({"M-s"});
    ASSERT_TRUE(t.wait_for_text("cursors position, save(Y/N)").matched);
    t.type("y");
    EXPECT_TRUE(t.wait_for_text("OTHER.ANS___").matched);
}

// Esc at a name field ends the save or the load there, and answers N to
// the save's question.
TEST(SaveLoadE2e, EscCallsASaveOrALoadOff) {
    Tmux t;
    put(t.work_dir() + "/SCREEN.ANS", "old");
    ASSERT_TRUE(start_in_editor(t));
    t.type("new");
    ASSERT_TRUE(t.wait_for_text("X:4 Y:1").matched);

    // Esc answers N: no name is asked, the editor comes back.
    t.keys({"M-s"});
    ASSERT_TRUE(t.wait_for_text("cursors position, save(Y/N)").matched);
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for(only_status(4, 1), "the editor again").matched);
    t.keys({"Right"});
    ASSERT_TRUE(t.wait_for(only_status(5, 1), "the editor takes keys").matched);

    t.keys({"M-s"});
    ASSERT_TRUE(t.wait_for_text("cursors position, save(Y/N)").matched);
    t.type("y");
    ASSERT_TRUE(t.wait_for_text("SCREEN.ANS___").matched);
    t.keys({"Escape"});
    const Screen saved = t.wait_for(only_status(5, 1), "the save called off");
    ASSERT_TRUE(saved.matched);
    EXPECT_FALSE(saved.contains("WWIV"));
    EXPECT_FALSE(saved.contains("ERROR"));
    EXPECT_EQ(saved.text(3), "new");

    t.keys({"M-l"});
    ASSERT_TRUE(t.wait_for_text("SCREEN.ANS___").matched);
    t.keys({"Escape"});
    const Screen loaded = t.wait_for(only_status(5, 1), "the load called off");
    ASSERT_TRUE(loaded.matched);
    EXPECT_EQ(loaded.text(3), "new") << "the drawing as it was";
    EXPECT_FALSE(loaded.contains("ERROR"));
    EXPECT_EQ(read_file(t.work_dir() + "/SCREEN.ANS"), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.work_dir()), {}), 1) << "nothing else written";
}

// The error boxes keep their messages and say below them which name failed
// and why, a long name losing its start.
TEST(SaveLoadE2e, ErrorBoxesNameTheFileAndTheReason) {
    Tmux t;
    put(t.work_dir() + "/ro.ans", "old");
    ASSERT_EQ(chmod((t.work_dir() + "/ro.ans").c_str(), 0444), 0);
    ASSERT_TRUE(start_in_editor(t));
    t.type("x");
    struct Case {
        const char* what;
        bool save;
        std::string name, message, second, third;
    };
    const Case cases[] = {
        {"a save into a folder not there", true, "nodir/x.ans", "Drive not ready!", "nodir/x.ans: no such folder", ""},
        {"a save over a file without a write bit", true, "ro.ans", "Drive not ready!", "ro.ans: the file is read-only",
         ""},
        {"a load of a name not there", false, "scren.ans", "File or path NOT FOUND", "scren.ans: no such file", ""},
        {"a long name", false, "a-long-folder-name/and-a-long-file-name.ans", "File or path NOT FOUND",
         "...me/and-a-long-file-name.ans:", "no such folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.save)
            save(t, "SCREEN.ANS", c.name);
        else
            load(t, "SCREEN.ANS", c.name);
        const Screen s = t.wait_for_text(c.message);
        ASSERT_TRUE(s.matched);
        EXPECT_EQ(s.text(15, 20, 31), c.message + std::string(31 - c.message.size(), ' '));
        EXPECT_EQ(s.text(16, 20, 31), c.second + std::string(31 - c.second.size(), ' '));
        EXPECT_EQ(s.text(17, 20, 31), c.third + std::string(31 - c.third.size(), ' '));
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for([&](const Screen& x) { return !x.contains(c.message); }, "the box closed").matched);
        t.keys({"Right", "Left"});
        ASSERT_TRUE(t.wait_for(only_status(2, 1), "the editor again").matched);
    }
    EXPECT_EQ(read_file(t.work_dir() + "/ro.ans"), "old");
}

// The renderer honours the hidden cursor: tmux shows none while a help page
// or a colour picker is up, and the cursor again once it has gone.
TEST(SaveLoadE2e, TheCursorIsHiddenWhileAHelpPageOrAPickerIsShown) {
    Tmux t;
    ASSERT_TRUE(start_in_editor(t));
    const auto cursor_shown = [&t] { return t.format("#{cursor_flag}") == "1"; };
    ASSERT_TRUE(cursor_shown());
    struct Case {
        const char* key;
        const char* shows;
    };
    for (const Case c : {Case{"M-h", "Alt-H shows this page"}, Case{"M-f", "Foreground Color"},
                         Case{"M-b", "Background Color"}}) {
        SCOPED_TRACE(c.key);
        t.keys({c.key});
        ASSERT_TRUE(t.wait_for_text(c.shows).matched);
        EXPECT_TRUE(t.wait_for([&](const Screen&) { return !cursor_shown(); }, "the cursor hidden").matched);
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for([&](const Screen& s) { return !s.contains(c.shows); }, "gone again").matched);
        EXPECT_TRUE(t.wait_for([&](const Screen&) { return cursor_shown(); }, "the cursor shown").matched);
    }
}

}  // namespace
