// The help pages: the help.dat the build makes, and show_help_page copying a
// page of whichever help.dat it finds onto the screen.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "script_keys.h"
#include "scenario.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/help.h"

namespace {

constexpr std::size_t page_bytes = sizeof(ScreenImage);
const std::string built_help = GLYPHMERE_BINARY_DIR "/help.dat";

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Three pages in which every cell differs from its neighbours and from the
// same cell of the other pages, and half the attributes have the blink bit.
std::string pattern_help() {
    std::string out;
    for (int page = 0; page < 3; ++page)
        for (int i = 0; i < 2000; ++i) {
            out += static_cast<char>((i * 7 + page * 3) & 0xFF);
            out += static_cast<char>(((i * 13 + page * 5) & 0x7F) | ((i & 1) << 7));
        }
    return out;
}

// What a page of `file` looks like on the screen: the bytes at its offset,
// then blanks, white on black, where the file ends.
ScreenImage page_of(const std::string& file, int page) {
    ScreenImage image;
    image.fill(Cell{' ', 15});
    const std::size_t start = static_cast<std::size_t>(page) * page_bytes;
    if (start < file.size()) std::memcpy(image.data(), file.data() + start, std::min(page_bytes, file.size() - start));
    return image;
}

// Row by row, so that words never run on from one row into the next.
std::vector<std::string> page_rows(const std::string& file, int page) {
    std::vector<std::string> rows;
    for (int r = 0; r < screen_rows; ++r) {
        std::string row;
        for (int c = 0; c < screen_cols; ++c) row += file[page * page_bytes + (r * screen_cols + c) * 2];
        rows.push_back(row);
    }
    return rows;
}

// The label stands on its own: not part of a longer key name such as F10
// for F1, or Alt-Ins for Ins.
bool names(const std::vector<std::string>& rows, const std::string& label) {
    const auto part_of_name = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-'; };
    for (const std::string& row : rows)
        for (auto at = row.find(label); at != std::string::npos; at = row.find(label, at + 1)) {
            const bool starts = at == 0 || !part_of_name(row[at - 1]);
            const bool ends = at + label.size() == row.size() || !part_of_name(row[at + label.size()]);
            if (starts && ends) return true;
        }
    return false;
}

ScenarioOptions with_help(const std::string& file) {
    ScenarioOptions options;
    options.files["help.dat"] = file;
    return options;
}

void fill_screen_with_junk() {
    ScreenImage junk;
    junk.fill(Cell{'Z', 0x4E});
    puttext(1, 1, screen_cols, screen_rows, junk.data());
}

std::string open_descriptors() {
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) count += e->d_name[0] != '.';
        closedir(d);
    }
    return std::to_string(count - 1);  // less the one opendir holds
}

TEST(HelpDat, BuiltFileHoldsThreePagesAndNamesWhatTheyAreFor) {
    const std::string file = read_file(built_help);
    ASSERT_EQ(file.size(), 3 * page_bytes) << built_help;

    struct Label {
        int page;
        const char* label;
    };
    // Page 1 is the editor's only key reference: every binding of the editing
    // loop must be on it. Pages 0 and 2 greet the user and say how to start.
    const Label labels[] = {
        {1, "Typing"}, {1, "Backspace"}, {1, "Enter"}, {1, "Esc"},   {1, "F1-F8"}, {1, "F9"},
        {1, "F10"},    {1, "Home"},      {1, "End"},   {1, "Up"},    {1, "Down"},  {1, "Left"},
        {1, "Right"},  {1, "Ins"},       {1, "Del"},   {1, "Alt-I"}, {1, "Alt-D"}, {1, "Alt-C"},
        {1, "Alt-H"},  {1, "Alt-F"},     {1, "Alt-B"}, {1, "Alt-S"}, {1, "Alt-L"}, {1, "PgUp"},  {1, "PgDn"},
        {1, "Alt-Z"},  {1, "Alt-Y"},     {1, "Alt-M"}, {1, "Alt-V"}, {1, "Alt-P"}, {1, "Alt-E"}, {1, "Alt-T"},
        {1, "Alt-G"},  {1, "Mouse"},
        {0, "Tarnwick"}, {0, "press any key"},
        {2, "Draw"}, {2, "Esc"}, {2, "Alt-S"}, {2, "Save"}, {2, "Alt-L"}, {2, "Load"}, {2, "Exit"},
        {2, "set A"}, {2, "F9 F10"}, {2, "press any key"},
    };
    // On a terminal of 24 rows a page is shown without its row 25, so
    // nothing a page says may stand there.
    for (const Label& l : labels) {
        std::vector<std::string> rows = page_rows(file, l.page);
        const std::string row25 = rows.back();
        rows.pop_back();
        EXPECT_TRUE(names(rows, l.label)) << "page " << l.page << " lacks " << l.label << " in rows 1 to 24";
        EXPECT_FALSE(names({row25}, l.label)) << "page " << l.page << " has " << l.label << " on row 25";
    }

    // The key page is framed from corner to corner within rows 1 to 24.
    const auto corner = [&](int col, int row) {
        return static_cast<unsigned char>(file[page_bytes + ((row - 1) * screen_cols + (col - 1)) * 2]);
    };
    EXPECT_EQ(corner(1, 1), 201);
    EXPECT_EQ(corner(80, 1), 187);
    EXPECT_EQ(corner(1, 24), 200);
    EXPECT_EQ(corner(80, 24), 188);
    // A glyph in the screen's last cell, where an ordinary write would have
    // scrolled the whole page up a row while it was drawn.
    EXPECT_EQ(static_cast<unsigned char>(file[(screen_rows * screen_cols - 1) * 2]), 219) << "page 0, column 80, row 25";
}

TEST(ShowHelpPage, ShowsThePageAsStoredAndLeavesTheConsoleAlone) {
    const std::string file = pattern_help();
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        const auto r = run_scenario({}, [page] {
            window(3, 4, 60, 20);
            textattr(0x9C);
            gotoxy(5, 6);
            show_help_page(page);
        }, with_help(file));
        ASSERT_TRUE(r.body_returned) << r.err;
        const ScreenImage want = page_of(file, page);
        EXPECT_TRUE(r.screen == want) << describe_differences(want, r.screen);
        EXPECT_EQ((std::vector<int>{r.info.left, r.info.top, r.info.right, r.info.bottom}),
                  (std::vector<int>{3, 4, 60, 20}));
        EXPECT_EQ(r.attr, 0x9C);
        EXPECT_EQ(std::make_pair(r.cursor_col, r.cursor_row), std::make_pair(7, 9));
        EXPECT_TRUE(r.waits.empty()) << "the page returns at once; the caller waits";
    }
}

// A terminal of 24 rows shows a whole page without its row 25, and every
// other screen without the title line: the page counts as shown from
// show_help_page until the key it waits for, an extended key included
// (whose scan code getch hands over without a wait of its own).
TEST(ShowHelpPage, AWholePageSparesRow25UntilItsKeyAndEverythingElseTheTitleLine) {
    ScenarioOptions options = with_help(pattern_help());
    options.on_wait = [](int) { std::ofstream("spare", std::ios::app) << spare_row() << " "; };
    const auto r = run_scenario(keys(std::vector<KeyCode>{key::space, key::space, key::esc, key::alt('h'), key::up,
                                                          key::alt('h'), key::ch('x')}),
                                {}, options);
    ASSERT_TRUE(r.ran_out_of_keys) << r.err;
    // Page 0, page 2, the menu bar, the editor, Alt-H's page, the editor,
    // the page again, the editor.
    EXPECT_EQ(file_of(r, "spare"), "25 25 1 1 25 1 25 1 ");
}

TEST(ShowHelpPage, ShortFileShowsWhatItHoldsThenBlanks) {
    struct Case {
        const char* name;
        std::size_t size;
        int page;
    };
    const Case cases[] = {
        {"fifty cells of page 1", 4100, 1},
        {"half a cell: its character on white on black", 4001, 1},
        {"the last page one cell short", 11998, 2},
        {"nothing at the page's offset", 8000, 2},
        {"an empty file", 0, 0},
    };
    const std::string full = pattern_help();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The full page first, so that a buffer kept from one call to the
        // next would show through.
        const auto r = run_scenario({}, [&c] {
            show_help_page(c.page);
            fill_screen_with_junk();
            std::filesystem::resize_file("help.dat", c.size);
            show_help_page(c.page);
        }, with_help(full));
        ASSERT_TRUE(r.body_returned) << r.err;
        const ScreenImage want = page_of(full.substr(0, c.size), c.page);
        EXPECT_TRUE(r.screen == want) << describe_differences(want, r.screen);
    }
}

TEST(ShowHelpPage, HundredShowingsLeaveNoFileOpen) {
    const std::string file = pattern_help();
    const auto r = run_scenario({}, [] {
        const std::string before = open_descriptors();
        // Room for one more descriptor only: a call that kept its file would
        // make the next one fail to open help.dat.
        rlimit old{};
        getrlimit(RLIMIT_NOFILE, &old);
        int highest = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
            highest = std::max(highest, std::stoi(e.path().filename().string()));
        rlimit tight = old;
        tight.rlim_cur = static_cast<rlim_t>(highest + 2);
        setrlimit(RLIMIT_NOFILE, &tight);
        for (int i = 0; i < 100; ++i) show_help_page(1);
        setrlimit(RLIMIT_NOFILE, &old);
        const std::string after = open_descriptors();
        std::ofstream("fds") << before << " " << after;
    }, with_help(file));
    ASSERT_TRUE(r.body_returned) << "a later showing did not find help.dat: " << r.err;
    const auto fds = r.files.find("fds");
    ASSERT_NE(fds, r.files.end());
    const std::string& counts = fds->second;
    const auto space = counts.find(' ');
    ASSERT_NE(space, std::string::npos) << counts;
    EXPECT_EQ(counts.substr(0, space), counts.substr(space + 1)) << "open descriptors before and after";
    const ScreenImage want = page_of(file, 1);
    EXPECT_TRUE(r.screen == want) << describe_differences(want, r.screen);
}

TEST(FindHelpFile, CurrentDirectoryFirstThenBesideTheProgram) {
    // The test program lives in the build directory, beside the help.dat the
    // build made; each scenario runs in an empty directory of its own.
    const std::string built = read_file(built_help);
    const std::string pattern = pattern_help();
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::function<void()> setup;
        bool from_cwd;      // found in the current directory, else beside the program
        std::string shown;  // the help.dat whose page 2 is shown
    };
    const Case cases[] = {
        {"none here: the one beside the program", {}, {}, false, built},
        {"one here wins", {{"help.dat", pattern}}, {}, true, pattern},
        {"a short one here still wins", {{"help.dat", pattern.substr(0, 100)}}, {}, true, pattern.substr(0, 100)},
        {"a directory called help.dat is passed over", {}, [] { std::filesystem::create_directory("help.dat"); },
         false, built},
        // Opened without blocking, a FIFO no longer waits for a writer.
        {"a FIFO is passed over", {}, [] { mkfifo("help.dat", 0644); }, false, built},
        {"one that others may write is passed over", {{"help.dat", pattern}},
         [] { chmod("help.dat", 0666); }, false, built},
        // A group can hold others too: its write bit counts as theirs.
        {"one that its group may write is passed over", {{"help.dat", pattern}},
         [] { chmod("help.dat", 0664); }, false, built},
        {"one only its owner may write is taken", {{"help.dat", pattern}}, [] { chmod("help.dat", 0644); }, true,
         pattern},
        {"another user's is passed over", {{"help.dat", pattern}},
         [root] {
             if (root) chown("help.dat", 65534, 65534);
         },
         !root, root ? built : pattern},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioOptions options;
        options.files = c.files;
        options.setup = c.setup;
        const auto r = run_scenario({}, [] {
            char path[4096] = "";
            const int fd = open_help_file(path, sizeof path);
            std::ofstream("found") << (fd >= 0 ? path : "<none>");
            if (fd >= 0) close(fd);
            show_help_page(2);
            std::filesystem::remove("help.dat");  // a FIFO the scenario would wait on
        }, options);
        ASSERT_TRUE(r.body_returned) << r.err;
        const auto it = r.files.find("found");
        ASSERT_NE(it, r.files.end());
        const std::string& found = it->second;
        if (c.from_cwd) {
            EXPECT_EQ(found, "help.dat");
        } else {
            std::error_code ec;
            EXPECT_TRUE(std::filesystem::equivalent(found, built_help, ec)) << found;
        }
        const ScreenImage want = page_of(c.shown, 2);
        EXPECT_TRUE(r.screen == want) << describe_differences(want, r.screen);
    }
}

// Out of descriptors at start-up, help.dat is there but cannot be opened:
// the box and the ending are those of a missing file, and standard error
// says what really failed.
TEST(ShowHelpPage, ADescriptorShortageIsNamedOnStandardError) {
    const auto r = run_scenario({key::enter}, [] {
        // Every descriptor the limit allows is taken.
        const rlimit few{64, 64};
        setrlimit(RLIMIT_NOFILE, &few);
        while (open("/dev/null", O_RDONLY) >= 0) {
        }
        show_help_page(0);
    }, with_help(pattern_help()));
    EXPECT_EQ(r.exit_status, 3);
    EXPECT_EQ(row_text(r.waits.at(0), 15, 20, 16), "Missing:HELP.DAT");
    EXPECT_EQ(r.err, "glyphmere: help.dat could not be opened: Too many open files\nAbnormal program termination\r\n");
}

}  // namespace
