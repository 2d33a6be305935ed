// `cmake --install` under a prefix given at install time, and the program run
// from there: it finds its help pages relative to itself, wherever the tree
// was installed or moved to, and a help.dat in the current folder or beside
// the program still comes first.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files.h"
#include "tmux.h"

namespace {

namespace fs = std::filesystem;

// Three pages, every cell the letter, so a page tells which file it came from.
std::string help_dat_of(char letter) {
    std::string out;
    for (int i = 0; i < 3 * 2000; ++i) out += std::string{letter, '\x1e'};
    return out;
}

void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

class Prefix {
public:
    Prefix() : dir_(make_temp_dir("install")) {}
    ~Prefix() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    Prefix(const Prefix&) = delete;
    Prefix& operator=(const Prefix&) = delete;
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// Installs the build under prefix; the install's own output on failure.
std::string install(const fs::path& prefix) {
    const fs::path log = prefix.string() + ".log";
    const std::string command = Tmux::quote(GLYPHMERE_CMAKE) + " --install " + Tmux::quote(GLYPHMERE_BINARY_DIR) +
                                " --prefix " + Tmux::quote(prefix.string()) + " >" + Tmux::quote(log.string()) +
                                " 2>&1";
    const int status = std::system(command.c_str());
    std::string out = read_file(log);
    fs::remove(log);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "cmake --install failed: " + out;
}

// The letter of the help page the program shows first, started as `program`
// in `cwd`; 0 when its first screen is no page of letters.
char first_page_letter(const std::string& program, const std::string& cwd) {
    Tmux t;
    if (!t.start(Tmux::quote(program), cwd)) return 0;
    const Screen s = t.wait_for([](const Screen& x) { return x.cell(1, 1).ch != U' '; }, "the first page");
    const char32_t c = s.cell(40, 12).ch;
    return c >= U'A' && c <= U'Z' ? static_cast<char>(c) : 0;
}

TEST(InstallE2e, AnInstallUnderAnyPrefixFindsItsHelpPagesBesideItself) {
    Prefix root;
    ASSERT_FALSE(root.dir().empty());
    const fs::path prefix = root.dir() / "first";
    ASSERT_EQ(install(prefix), "");
    for (const char* file : {"bin/glyphmere", "share/glyphmere/help.dat", "share/man/man1/glyphmere.1.gz",
                             "share/doc/glyphmere/README.md", "share/doc/glyphmere/LICENSE"})
        EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
    EXPECT_EQ(read_file(prefix / "share/glyphmere/help.dat"), read_file(GLYPHMERE_BINARY_DIR "/help.dat"));
    // The installed README's links to files (its pictures) lead to files.
    const fs::path doc = prefix / "share/doc/glyphmere";
    const std::string readme = read_file(doc / "README.md");
    int links = 0;
    for (auto at = readme.find("]("); at != std::string::npos; at = readme.find("](", at + 2)) {
        const std::string target = readme.substr(at + 2, readme.find(')', at) - at - 2);
        if (target.starts_with("#") || target.find("://") != std::string::npos) continue;
        ++links;
        EXPECT_TRUE(fs::exists(doc / target)) << "README.md links to " << target;
    }
    EXPECT_GE(links, 7) << "the README's pictures";

    // A help.dat of its own in the tree, so the page shows which one was read.
    write(prefix / "share/glyphmere/help.dat", help_dat_of('S'));
    const fs::path elsewhere = root.dir() / "elsewhere";
    fs::create_directories(elsewhere);
    EXPECT_EQ(first_page_letter((prefix / "bin/glyphmere").string(), elsewhere.string()), 'S')
        << "../share/glyphmere from the program";

    // The whole tree moved: still found.
    const fs::path moved = root.dir() / "moved";
    fs::rename(prefix, moved);
    const std::string program = (moved / "bin/glyphmere").string();
    EXPECT_EQ(first_page_letter(program, elsewhere.string()), 'S') << "after the tree was moved";

    // Beside the program comes before ../share, and the current folder first.
    write(moved / "bin/help.dat", help_dat_of('B'));
    EXPECT_EQ(first_page_letter(program, elsewhere.string()), 'B') << "beside the program";
    write(elsewhere / "help.dat", help_dat_of('C'));
    EXPECT_EQ(first_page_letter(program, elsewhere.string()), 'C') << "the current folder";
}

}  // namespace
