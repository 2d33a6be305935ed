// The program's command line: --help and --version answer on standard output
// without a terminal; other options are ignored (FILE: open_file_e2e_test.cpp).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "files.h"
#include "tmux.h"

namespace {

struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs the program with the shell words `args`, no terminal on any side
// (a redirection among them wins over the runner's own, which come first).
Ran run(const std::string& args) {
    Ran r;
    const std::string dir = make_temp_dir("args");
    if (dir.empty()) return r;
    const std::string command =
        "cd " + Tmux::quote(dir) + " && " + Tmux::glyphmere() + " >out 2>err </dev/null " + args;
    const int status = std::system(command.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(dir + "/out");
    r.err = read_file(dir + "/err");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return r;
}

const std::string version_line = "glyphmere " GLYPHMERE_VERSION "\n";

TEST(CommandLineE2e, HelpAndVersionAnswerOnStandardOutputWithStatus0) {
    struct Case {
        const char* args;
        bool help;  // else the version
    };
    const Case cases[] = {
        {"--help", true},
        {"--version", false},
        {"--version --help", false},
        {"--help --version", true},
        {"stray words --help", true},
        {"-x --version", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran r = run(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        if (!c.help) {
            EXPECT_EQ(r.out, version_line);
            continue;
        }
        EXPECT_TRUE(r.out.starts_with("Usage: glyphmere [--help | --version | FILE]\n")) << r.out;
        for (const char* part : {"ANSI art", "80x24", "FILE", "Esc", "Alt-H", "Alt-S", "Alt-L", "F1-F8", "man glyphmere"})
            EXPECT_NE(r.out.find(part), std::string::npos) << "the usage lacks " << part << ":\n" << r.out;
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
    }
}

TEST(CommandLineE2e, AnAnswerThatCannotBeWrittenIsAnError) {
    for (const char* args : {"--help >/dev/full", "--version >/dev/full"}) {
        SCOPED_TRACE(args);
        const Ran r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(r.err.starts_with("glyphmere: cannot write to standard output: ")) << r.err;
    }
}

TEST(CommandLineE2e, AnyOtherOptionIsIgnored) {
    // Without a terminal the program goes as far as it always does.
    const Ran r = run("--frobnicate -h");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "glyphmere: standard input is not a terminal\n");
    EXPECT_EQ(r.out, "");
    // With one it starts as without the options.
    Tmux t;
    ASSERT_TRUE(t.start(Tmux::glyphmere() + " --frobnicate -h"));
    t.wait_for_text("presented by");
    EXPECT_FALSE(t.exit_status());
}

}  // namespace
