// The real program without its help pages: it must say what is missing,
// wait for a key, and end with status 3 on a terminal put back in order.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tmux.h"

namespace {

// A directory holding nothing but a copy of the program, so that neither the
// current directory nor the program's own directory has a help.dat.
class LoneProgram {
public:
    LoneProgram() {
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/glyphmere-lone-XXXXXX";
        if (!mkdtemp(templ.data())) return;
        dir_ = templ;
        std::filesystem::copy_file(GLYPHMERE_BINARY_DIR "/glyphmere", dir_ / "glyphmere");
    }
    ~LoneProgram() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    LoneProgram(const LoneProgram&) = delete;
    LoneProgram& operator=(const LoneProgram&) = delete;

    bool ready() const { return !dir_.empty() && std::filesystem::exists(dir_ / "glyphmere"); }
    std::string dir() const { return dir_.string(); }
    std::string program() const { return (dir_ / "glyphmere").string(); }

private:
    std::filesystem::path dir_;
};

TEST(HelpE2e, MissingHelpFileShowsTheErrorThenEndsWithStatus3OnARestoredTerminal) {
    const std::string installed = GLYPHMERE_DATADIR "/help.dat";
    if (std::filesystem::exists(installed))
        GTEST_SKIP() << "an installed " << installed << " would be found; the missing-file path cannot be reached";

    LoneProgram lone;
    ASSERT_TRUE(lone.ready()) << "could not copy the program into an empty directory";
    Tmux t;
    // Standard error goes to the terminal itself: a message written before
    // the terminal is restored would be lost with the program's screen.
    ASSERT_TRUE(t.start(Tmux::quote(lone.program()), lone.dir()));

    const Screen box = t.wait_for_text("Missing:HELP.DAT");
    EXPECT_EQ(box.text(15, 20, 16), "Missing:HELP.DAT") << box.dump();
    EXPECT_EQ(box.cell(20, 15).attr(), 0x4F) << "white on red";
    EXPECT_NE(box.text(14).find("ERROR"), std::string::npos) << box.dump();
    EXPECT_EQ(box.cell(19, 14).ch, U'╔') << box.dump();
    EXPECT_FALSE(t.exit_status()) << "the box waits for a key";

    t.keys({"x"});
    EXPECT_EQ(t.wait_exit(), 3);
    const Screen after = t.wait_for_text("[exit 3]");
    EXPECT_EQ(after.text(1), "Abnormal program termination") << after.dump();
    EXPECT_EQ(after.text(2), "[exit 3]") << "the message ends its line\n" << after.dump();
    const TerminalState state = t.terminal_state();
    EXPECT_TRUE(state.restored()) << state.describe();
}

}  // namespace
