// `glyphmere FILE`: the editor at once, with FILE loaded and FILE the name
// both name fields offer, as vim FILE and nano FILE open the file they are
// given; a FILE not there yet is a new drawing of that name, one that cannot
// be read gets the load's error box; a name the field cannot hold is refused
// before the terminal is taken.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files.h"
#include "tmux.h"

namespace {

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::function<bool(const Screen&)> row25_is(std::string text) {
    return [text](const Screen& s) { return s.text(25) == text; };
}

// Alt-S in the editor, answered yes, the name as the field offers it, no
// WWIV codes; waits for each question. `offered` is what the field shows.
void save_as_offered(const Tmux& t, const std::string& offered) {
    t.keys({"M-s"});
    ASSERT_TRUE(t.wait_for_text("cursors position, save(Y/N)").matched);
    t.type("y");
    ASSERT_TRUE(t.wait_for_text(offered + "___").matched) << "the field offers " << offered;
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for_text("whenever possible(Y/N)").matched);
    t.type("n");
}

TEST(OpenFileE2e, AFileNamedOpensInTheEditorAtOnceUnderItsName) {
    Tmux t;
    put(t.work_dir() + "/art.ans", "\x1b[1;33mHello\r\nworld\r\n");
    // No key is sent: the start-up pages, which wait for one, are not shown.
    ASSERT_TRUE(t.start(Tmux::glyphmere() + " art.ans"));
    const Screen s = t.wait_for([](const Screen& x) { return x.text(25).starts_with("Set:A"); }, "the editor");
    ASSERT_TRUE(s.matched);
    EXPECT_TRUE(s.text(1).starts_with("Tarnwick:Glyphmere")) << s.dump();
    EXPECT_EQ(s.text(2), "   Glyphmere                     File     Edit      Draw      Options     Exit");
    EXPECT_EQ(s.text(3), "Hello");
    EXPECT_EQ(s.cell(1, 3).attr(), 0x0E);
    EXPECT_EQ(s.text(4), "world");
    EXPECT_NE(s.text(25).find("X:1 Y:3 P:0"), std::string::npos) << "the cursor after the art";

    save_as_offered(t, "art.ans");
    ASSERT_TRUE(t.wait_for(row25_is("Saved art.ans (2 lines)"), "the save's notice").matched);
    EXPECT_EQ(read_file(t.work_dir() + "/art.ans"), "\x1b[1;33;40mHello\r\nworld\r\n");
    // And the load's field offers it too.
    t.keys({"Right"});
    t.wait_for([](const Screen& x) { return x.text(25).starts_with("Set:A"); }, "the status line again");
    t.keys({"M-l"});
    EXPECT_TRUE(t.wait_for_text("art.ans___").matched);
}

TEST(OpenFileE2e, AFileNotThereYetIsANewDrawingOfThatName) {
    Tmux t;
    ASSERT_TRUE(t.start(Tmux::glyphmere() + " -- -new.ans"));  // -- ends the options
    const Screen s = t.wait_for([](const Screen& x) { return x.text(25).starts_with("Set:A"); }, "the editor");
    ASSERT_TRUE(s.matched);
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(s.text(row), "") << "row " << row << "\n" << s.dump();
    EXPECT_FALSE(s.contains("ERROR"));
    t.type("hi");
    t.wait_for_text("X:3 Y:1");
    save_as_offered(t, "-new.ans");
    ASSERT_TRUE(t.wait_for(row25_is("Saved -new.ans (1 line)"), "the save's notice").matched);
    EXPECT_EQ(read_file(t.work_dir() + "/-new.ans"), "\x1b[1;37;40mhi\r\n");
}

TEST(OpenFileE2e, AFileThatCannotBeReadShowsTheLoadsErrorOverAnEmptyDrawing) {
    Tmux t;
    std::filesystem::create_directory(t.work_dir() + "/Folder.ans");
    ASSERT_TRUE(t.start(Tmux::glyphmere() + " Folder.ans"));
    const Screen s = t.wait_for_text("Read error!");
    ASSERT_TRUE(s.matched);
    EXPECT_EQ(s.text(16, 20, 31), "Folder.ans: it is a folder     ");
    EXPECT_EQ(s.text(3), "");
    t.keys({"Enter"});
    const Screen after = t.wait_for([](const Screen& x) { return x.text(25).starts_with("Set:A"); }, "the editor");
    ASSERT_TRUE(after.matched);
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(after.text(row), "") << "row " << row;
}

TEST(OpenFileE2e, ATallFileSaysWhatWasLeftOutUntilTheNextKey) {
    Tmux t;
    std::string tall;
    for (int n = 1; n <= 260; ++n) tall += "line " + std::to_string(n) + "\r\n";
    put(t.work_dir() + "/tall.ans", tall);
    ASSERT_TRUE(t.start(Tmux::glyphmere() + " tall.ans"));
    ASSERT_TRUE(t.wait_for(row25_is("11 lines past line 249 were left out"), "the notice").matched);
    t.keys({"Up"});
    const Screen s = t.wait_for([](const Screen& x) { return x.text(25).starts_with("Set:A"); }, "the status line");
    ASSERT_TRUE(s.matched);
    EXPECT_TRUE(s.text(25).ends_with("X:1 Y:247 P:9")) << s.text(25) << ": nothing of the notice left";
    EXPECT_EQ(s.text(24), "line 248");
}

// What the name field cannot hold cannot be the drawing's name.
TEST(OpenFileE2e, ANameTheFieldCannotHoldIsRefusedWithStatus2) {
    const std::string dir = make_temp_dir("open-file");
    ASSERT_FALSE(dir.empty());
    const std::string too_long(71, 'a');
    for (const std::string& name : {too_long, std::string("\"\""), std::string("\"$(printf 'a\\tb')\""), std::string("x\xe2\x82\xacy")}) {
        SCOPED_TRACE(name);
        const std::string command =
            "cd " + Tmux::quote(dir) + " && " + Tmux::glyphmere() + " " + name + " >out 2>err </dev/null";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 2);
        const std::string err = read_file(dir + "/err");
        EXPECT_TRUE(err.starts_with("glyphmere: ")) << err;
        EXPECT_NE(err.find("not a name the name field can hold"), std::string::npos) << err;
        EXPECT_EQ(read_file(dir + "/out"), "");
    }
    // Seventy characters are fine: the program goes on to want a terminal.
    const std::string command = "cd " + Tmux::quote(dir) + " && " + Tmux::glyphmere() + " " + std::string(70, 'a') +
                                " >out 2>err </dev/null";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(read_file(dir + "/err"), "glyphmere: standard input is not a terminal\n");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
