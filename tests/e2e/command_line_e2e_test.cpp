// The program's command line: --help and --version answer on standard output
// without a terminal, --png converts a file to its picture without one; other
// options are ignored (FILE: open_file_e2e_test.cpp).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "files.h"
#include "tmux.h"

namespace {

struct Ran {
    int status = -1;
    std::string out, err;
    std::map<std::string, std::string> files;  // the files in its folder afterwards, `out` and `err` aside
};

// Runs the program with the shell words `args`, no terminal on any side
// (a redirection among them wins over the runner's own, which come first),
// in a folder of its own holding `files`.
Ran run(const std::string& args, const std::map<std::string, std::string>& files = {}) {
    Ran r;
    const std::string dir = make_temp_dir("args");
    if (dir.empty()) return r;
    for (const auto& [name, bytes] : files) std::ofstream(dir + "/" + name, std::ios::binary) << bytes;
    const std::string command =
        "cd " + Tmux::quote(dir) + " && " + Tmux::glyphmere() + " >out 2>err </dev/null " + args;
    const int status = std::system(command.c_str());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(dir + "/out");
    r.err = read_file(dir + "/err");
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name != "out" && name != "err") r.files[name] = read_file(entry.path());
    }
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
        for (const char* part : {"ANSI art", "80x24", "FILE", "Esc", "Alt-H", "Alt-S", "Alt-L", "F1-F8", "man glyphmere",
                                 "glyphmere --png FILE.ANS [OUT.png]\n", "Alt-G"})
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

// The width and height a PNG's header gives, or "not a PNG".
std::string png_size(const std::string& png) {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || png.compare(12, 4, "IHDR") != 0)
        return "not a PNG";
    const auto number = [&png](std::size_t at) {
        unsigned v = 0;
        for (std::size_t i = at; i < at + 4; ++i) v = v << 8 | static_cast<unsigned char>(png[i]);
        return std::to_string(v);
    };
    return number(16) + "x" + number(20);
}

// The picture written, and nothing on either output; then the ways it
// fails, each with exit status 1, a line on standard error and no picture.
TEST(CommandLineE2e, PngWritesTheFilesPictureWithoutATerminal) {
    const std::map<std::string, std::string> art = {{"LOGO.ANS", "\x1b[1;33;44mLOGO\r\n\r\n\x1b[0;31mbar\r\n"}};
    struct Case {
        const char* args;
        const char* written;
    };
    const Case cases[] = {{"--png LOGO.ANS", "LOGO.png"}, {"--png LOGO.ANS OUT.png", "OUT.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Ran r = run(c.args, art);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.files.size(), 2u);
        EXPECT_EQ(r.files.count(c.written) ? png_size(r.files.at(c.written)) : "none", "640x48") << "three lines";
    }
    struct Failing {
        const char* args;
        std::string said;
    };
    const Failing failing[] = {
        {"--png", "glyphmere: --png takes FILE.ANS and, after it, perhaps OUT.png\n"},
        {"--png LOGO.ANS OUT.png MORE.png", "glyphmere: --png takes FILE.ANS and, after it, perhaps OUT.png\n"},
        {"--png GONE.ANS", "glyphmere: cannot read GONE.ANS: No such file or directory\n"},
        {"--png LOGO.ANS GONE/OUT.png", "glyphmere: cannot write the picture GONE/OUT.png: No such file or directory\n"},
    };
    for (const Failing& f : failing) {
        SCOPED_TRACE(f.args);
        const Ran r = run(f.args, art);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, f.said);
        EXPECT_EQ(r.files.size(), 1u) << "no picture";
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
