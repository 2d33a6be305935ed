// The picture export: ANSI bytes drawn as a PNG through libansilove, checked
// pixel for pixel against the `ansilove` command's picture of the same file
// (read back with libpng); iCE colours; the write landing whole or not at
// all; the default picture name; the --png converter and Alt-G.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ansi/encoder.h"
#include "ansi/picture.h"
#include "ansi/picture_command.h"
#include "ansi/picture_name.h"
#include "ansi/trailer.h"
#include "disk/text_out.h"
#include "editor/editor.h"
#include "files.h"
#include "scenario.h"
#include "screen_setup.h"
#include "script_keys.h"

namespace {

namespace fs = std::filesystem;

// Serves as user id and as group id for the cases that give up root. Root passes permission
// checks, so a 0555 folder would refuse it nothing and the "may not write" cases could not fail as
// they expect.
constexpr uid_t nobody = 65534;

std::vector<std::uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

// `count` lines in every attribute in turn (the blink bit, bright
// foregrounds among them) and glyphs from the blank up, or with every_byte
// all 256 (the five an ANSI file cannot hold among them); most lines fill
// column 80, every seventh ends early in blanks on black.
std::vector<BufferLine> drawing(int count, bool every_byte) {
    std::vector<BufferLine> lines(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        // Rows 3, 10, 17 and so on end early, at a column from 40 to 69: row 3 keeps 43 cells, row
        // 31 keeps 41.
        const int kept = row % 7 == 3 ? 40 + row % 30 : screen_cols;
        for (int col = 0; col < screen_cols; ++col) {
            const int n = row * screen_cols + col;
            // Without every_byte the glyphs run from 32 to 255 and start over after 224 cells, so
            // no control code gets in. With it they run from 0 to 255.
            const auto ch = static_cast<std::uint8_t>(every_byte ? n % 256 : 32 + n % 224);
            // 7 has no factor in common with 256, so 256 neighbouring cells of full lines take 256
            // different attributes. Adding the row shifts the pairing from line to line; without
            // it a glyph from the 256 cycle would meet the same attribute each time. Row 1, column
            // 0 is cell 80: (560 + 1) % 256 = 49, or 0x31.
            lines[static_cast<std::size_t>(row)][col] =
                col < kept ? Cell{ch, static_cast<Attr>((n * 7 + row) % 256)} : Cell{' ', 0x07};
        }
    }
    return lines;
}

// The bytes a save writes of them (SGR colours): a full line ends on the
// wrap, a shorter one in CR LF.
std::string saved(const std::vector<BufferLine>& lines) {
    // One state goes through all the lines in order, as in a single file; a fresh one for each
    // line would lose track of the colours that the line before left set.
    SgrState state = fresh_sgr_state();
    std::string out;
    for (const BufferLine& line : lines) {
        std::uint8_t bytes[max_line_bytes];
        // encode_line fills the buffer and returns the number of bytes while append's arguments
        // are being evaluated, so the bytes are in place before append copies them. The buffer
        // needs no terminating zero, as the length is given.
        out.append(reinterpret_cast<const char*>(bytes), encode_line(state, line, wwiv_off, bytes));
    }
    return out;
}

// Drawn without every_byte, so the text holds no glyph that a reader of the file would act on as a
// control code.
std::string saved_drawing(int count) { return saved(drawing(count, false)); }

// The lines in the binary format: video memory, row by row. A still picture
// of blinking cells shows them steady: without iCE colours the blink bit goes
// (the command would draw a blinking cell on black on dark grey).
std::string binary_file(std::vector<BufferLine> lines, bool ice) {
    // The lines come in by value, so clearing the bit here leaves the caller's drawing as it was.
    // Without iCE colours 0x97 becomes 0x17; with them the attribute stays whole, for its top bit
    // then picks a bright background.
    for (BufferLine& line : lines)
        for (Cell& c : line) c.attr = ice ? c.attr : static_cast<Attr>(c.attr & ~blink_bit);
    // Copies the cells straight from memory. This holds as long as a Cell is the glyph byte
    // followed by the attribute byte, with no padding, and a BufferLine is nothing but its cells:
    // 80 cells make 160 bytes a line.
    return std::string(reinterpret_cast<const char*>(lines.data()), lines.size() * sizeof(BufferLine));
}

// A save's trailer: the end-of-file byte and a SAUCE record (the test art's).
std::string sauce_trailer() {
    // The record is the last sauce_record_bytes of the file. Should the art be missing or shorter
    // than that, the subtraction wraps round to a huge position and substr throws, so a broken
    // set-up does not pass for a trailer.
    const std::string art = read_file(fs::path(GLYPHMERE_ART_DIR) / "sauce-record.ans");
    return "\x1a" + art.substr(art.size() - sauce_record_bytes);
}

// A decoded picture, or the reason there is none. While `read` is false the size stays 0 x 0 and
// `error` holds libpng's message, so `read` has to be looked at before any pixel.
struct Pixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;  // row by row, three bytes a pixel
    bool read = false;
    std::string error;

    // The colour at (x, y) as 0xRRGGBB.
    std::uint32_t at(int x, int y) const {
        // Nothing is checked against the size, so the caller keeps x and y inside the picture. In
        // a picture 640 wide, pixel (3, 8) starts at byte (8 * 640 + 3) * 3 = 15369.
        const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
        return std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2];
    }
};

// Decodes with libpng's simplified interface in two steps: the first reads the header and gives
// the size, the second converts the pixels into a buffer made to fit. Either step failing returns
// the message with `read` still false.
Pixels decode(const std::string& png) {
    Pixels p;
    png_image image{};
    // libpng refuses an image whose version is not set, and wants the other fields zero, which the
    // empty braces above see to.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        p.error = image.message;
        return p;
    }
    // The format is chosen after the header is read, because that step fills in the file's own
    // format and would overwrite it. It also has to come before the resize, as PNG_IMAGE_SIZE is
    // worked out from it: 640 x 16 pixels in RGB take 30720 bytes.
    image.format = PNG_FORMAT_RGB;
    p.rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for rows packed without gaps, which Pixels::at counts on. The last
    // argument is a colour map, which RGB output does not have.
    if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) {
        p.error = image.message;
        png_image_free(&image);
        return p;
    }
    p.width = static_cast<int>(image.width);
    p.height = static_cast<int>(image.height);
    p.read = true;
    return p;
}

// Lets the pictures that draw_picture leaves in memory go through the same decoder as those read
// from files.
Pixels decode(const std::vector<std::uint8_t>& png) { return decode(std::string(png.begin(), png.end())); }

// Where the two differ, for a failure message.
std::string difference(const Pixels& want, const Pixels& got) {
    // Has to come first: two pictures that could not be read are both 0 x 0 with no pixels, and
    // would otherwise pass as equal.
    if (!want.read || !got.read) return "unreadable PNG: " + want.error + " / " + got.error;
    // Equal sizes are what makes the loop below valid, since it reads both pictures at the same
    // coordinates without a bounds check.
    if (want.width != got.width || want.height != got.height)
        return std::to_string(want.width) + "x" + std::to_string(want.height) + " wanted, " +
               std::to_string(got.width) + "x" + std::to_string(got.height) + " drawn";
    for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < want.width; ++x)
            if (want.at(x, y) != got.at(x, y))
                return "first difference at pixel " + std::to_string(x) + "," + std::to_string(y) + " (cell " +
                       std::to_string(x / 8 + 1) + " of line " + std::to_string(y / 16 + 1) + ")";
    return "";
}

// The `ansilove` command on PATH, or "" (Debian's ansilove, which the test
// packages include).
std::string ansilove_command() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // The bound includes the position just past the end, so that an empty entry at the end of the
    // list is looked at too. The last entry has no colon after it; its end is cut to the string's
    // length, `at` then moves one beyond that and the loop stops.
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', at), dirs.size());
        // An empty entry in PATH stands for the current folder: "/a::/b" gives /a/ansilove,
        // ./ansilove and /b/ansilove, in that order.
        const std::string candidate = (end > at ? dirs.substr(at, end - at) : ".") + "/ansilove";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return "";
}

// The command's picture of the file `art`, drawn with its defaults (and -i
// for iCE colours, and `more` options) into `png`; its exit status.
int ansilove_draws(const std::string& command, const std::string& art, const std::string& png, bool ice,
                   const std::vector<std::string>& more = {}) {
    // The first argument doubles as the path that execv starts, so it has to be the full path
    // ansilove_command returned; execv does not search PATH.
    std::vector<std::string> args = {command, "-q"};
    if (ice) args.push_back("-i");
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {"-o", png, art});
    const pid_t pid = fork();
    if (pid == 0) {
        // The pointers lead into the strings of `args`, which must not change from here to execv.
        // The list ends in a null pointer, as execv requires.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only if execv fails, as it does not return otherwise. _exit leaves without
        // running exit handlers or flushing buffers copied from the test program, which would
        // otherwise print its pending output twice.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A command killed by a signal gives 128 plus the signal's number, so signal 9 gives 137 and
    // cannot be taken for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs `work` in a child (which may take on limits or another user) and
// returns what it returned, 0 to 255.
int in_child(const std::function<int()>& work) {
    const pid_t pid = fork();
    // An exit status has eight bits, which is enough for the errno values the cases return. The
    // lower limits and the changed user end with the child, so the tests that follow still run
    // with the parent's rights; in turn, nothing but this number gets back.
    if (pid == 0) _exit(work() & 0xFF);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The folder's names, sorted, blank-separated.
std::string listing(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // A folder is read in no particular order, so two listings can be compared as strings only
    // once sorted.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

// Creates the file or replaces its content. An ASSERT that fails here ends this function and not
// the calling test, which runs on with the failure recorded.
void write_file(const std::string& path, const std::string& content, mode_t mode) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // chmod and before any reader opens the file. The chmod gives the exact mode, whatever the
    // umask took away at creation.
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Gives each test a folder of its own, since googletest makes a new fixture object for each one.
// Names passed to path() are taken relative to that folder.
class PictureFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_dir("picture");
        ASSERT_FALSE(dir_.empty());
        // Reachable by the unprivileged user some of the cases become.
        ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    }
    void TearDown() override {
        std::error_code ec;
        // Some cases leave a folder at 0555, and without root its entries could not be deleted.
        // Each entry gets its rights back when the walk reaches it, before the walk steps down
        // into it. Errors go into `ec`, so a failed clean-up does not throw out of the test.
        for (const auto& e : fs::recursive_directory_iterator(dir_, ec)) fs::permissions(e.path(), fs::perms::all, ec);
        fs::remove_all(dir_, ec);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    std::string dir_;
};

// ---- the picture: ansilove's own ---------------------------------------------

TEST_F(PictureFolder, IsTheAnsiloveCommandsPictureOfTheSameFile) {
    const std::string command = ansilove_command();
    if (command.empty())
        GTEST_SKIP() << "the ansilove command is not installed (Debian's ansilove; `make test` as root installs it)";
    struct Case {
        const char* what;
        std::string bytes;
        int height;  // in pixels; 0: as the command draws it
    };
    // Heights are 16 pixels a line: 40 lines make 640, 249 make 3984. The LOGO case has three line
    // ends and is still one line high, because in a picture drawn from bytes the empty lines at
    // the end do not count. The SAUCE cases expect no added height for the trailer.
    const Case cases[] = {
        {"a save of every glyph and attribute, some lines short", saved_drawing(40), 40 * 16},
        {"the same with a Ctrl-Z and a SAUCE record after it", saved_drawing(40) + sauce_trailer(), 40 * 16},
        {"a full drawing of 249 lines", saved_drawing(249) + sauce_trailer(), 249 * 16},
        {"trailing empty lines of a save (down to the line below the cursor)", "\x1b[0;1;33;44mLOGO\r\n\r\n\r\n", 16},
        {"the test art's colour logo", read_file(fs::path(GLYPHMERE_ART_DIR) / "colour-logo.ans"), 0},
        {"the test art's SAUCE with comments", read_file(fs::path(GLYPHMERE_ART_DIR) / "sauce-with-comments.ans"), 0},
    };
    for (const Case& c : cases)
        for (const bool ice : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (ice ? ", iCE colours" : ", blinking"));
            // The command reads this file while write_picture below gets the same bytes from
            // memory, so any difference between the pictures comes from the drawing and not from
            // the input.
            write_file(path("ART.ANS"), c.bytes, 0644);
            ASSERT_EQ(ansilove_draws(command, path("ART.ANS"), path("theirs.png"), ice), 0);
            const std::vector<std::uint8_t> art = bytes_of(c.bytes);
            const Picture p = write_picture(art.data(), art.size(), ice, path("ART.png").c_str());
            ASSERT_EQ(p.error, 0) << error_text(p.error);
            const Pixels theirs = decode(read_file(path("theirs.png")));
            const Pixels ours = decode(read_file(path("ART.png")));
            EXPECT_EQ(difference(theirs, ours), "");
            EXPECT_EQ(p.width, 640);
            // Compares the height that write_picture reported with the one in the file it wrote,
            // so that the two cannot drift apart unnoticed.
            EXPECT_EQ(p.height, ours.height);
            if (c.height) {
                EXPECT_EQ(p.height, c.height);
            }
        }
}

TEST_F(PictureFolder, OfLinesIsTheCommandsPictureOfTheirVideoMemoryAndOfTheirSave) {
    const std::string command = ansilove_command();
    if (command.empty())
        GTEST_SKIP() << "the ansilove command is not installed (Debian's ansilove; `make test` as root installs it)";
    struct Case {
        const char* what;
        std::vector<BufferLine> lines;
        // Set just for the drawing whose glyphs start at 32. In an ANSI file the tab, the line
        // ends, Ctrl-Z and ESC would be acted on and not drawn, so the other two drawings can only
        // be compared through the binary file.
        bool as_saved;  // also the command's picture of the ANSI file a save writes
    };
    const Case cases[] = {
        {"every glyph and attribute, tab, line ends, Ctrl-Z and ESC among them", drawing(40, true), false},
        {"a full drawing of 249 lines of every glyph", drawing(249, true), false},
        {"glyphs an ANSI file can hold", drawing(40, false), true},
    };
    for (const Case& c : cases)
        for (const bool ice : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (ice ? ", iCE colours" : ", blinking"));
            const int count = static_cast<int>(c.lines.size());
            const Picture p = write_picture(c.lines.data(), count, ice, path("LINES.png").c_str());
            ASSERT_EQ(p.error, 0) << error_text(p.error);
            const Pixels ours = decode(read_file(path("LINES.png")));
            EXPECT_EQ(p.width, 640);
            EXPECT_EQ(p.height, count * 16);
            EXPECT_EQ(ours.height, count * 16);
            write_file(path("LINES.BIN"), binary_file(c.lines, ice), 0644);
            // A binary file without a SAUCE record does not say how wide it is, so the command is
            // told 80 columns. With another width the same cells would wrap at other places and
            // the pictures would not match.
            ASSERT_EQ(ansilove_draws(command, path("LINES.BIN"), path("theirs.png"), ice, {"-c", "80"}), 0);
            EXPECT_EQ(difference(decode(read_file(path("theirs.png"))), ours), "") << "the binary file's picture";
            if (!c.as_saved) continue;
            write_file(path("LINES.ANS"), saved(c.lines), 0644);
            ASSERT_EQ(ansilove_draws(command, path("LINES.ANS"), path("saved.png"), ice), 0);
            EXPECT_EQ(difference(decode(read_file(path("saved.png"))), ours), "") << "the saved file's picture";
        }
}

TEST(Picture, OfLinesHoldsTheGlyphsAnAnsiFileCannot) {
    // A tab, a line feed, a carriage return, a Ctrl-Z and an ESC mid-line,
    // and a second line after them.
    std::vector<BufferLine> lines(2);
    for (BufferLine& line : lines) line.fill(Cell{' ', 0x07});
    const std::uint8_t five[] = {9, 10, 13, 26, 27};
    // The five glyphs go into columns 0, 2, 4, 6 and 8, white on blue, with a black blank after
    // each one. A glyph that was obeyed as a control code would move its neighbours or leave its
    // own cell empty, and the colour checks below would show it.
    for (int i = 0; i < 5; ++i) lines[0][static_cast<std::size_t>(2 * i)] = Cell{five[i], 0x1F};
    lines[1][0] = Cell{'Z', 0x4E};
    std::vector<std::uint8_t> png;
    ASSERT_EQ(draw_picture(lines.data(), 2, false, png), 0);
    const Pixels p = decode(png);
    ASSERT_TRUE(p.read) << p.error;
    // Two lines of 16 pixels. A line feed acted upon would have pushed the second line down and
    // made the picture taller.
    ASSERT_EQ(p.height, 32);
    // The colours in the cell of column `col` (from 0) of line `line`.
    const auto colours_in = [&p](int col, int line) {
        // Gathers the 128 pixels of the cell and reduces them to the distinct colours in ascending
        // order, which is why the expected lists below are written from the lowest value to the
        // highest.
        std::vector<std::uint32_t> seen;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) seen.push_back(p.at(col * 8 + x, line * 16 + y));
        std::sort(seen.begin(), seen.end());
        seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
        return seen;
    };
    for (int i = 0; i < 5; ++i) {
        // Both colours have to appear: the background alone would mean that the cell was left
        // blank, a third colour that something else was drawn into it.
        EXPECT_EQ(colours_in(2 * i, 0), (std::vector<std::uint32_t>{0x0000AA, 0xFFFFFF}))
            << "glyph " << int{five[i]} << " drawn white on blue in its own cell";
        EXPECT_EQ(colours_in(2 * i + 1, 0), std::vector<std::uint32_t>{0x000000}) << "the blank after it";
    }
    EXPECT_EQ(colours_in(0, 1), (std::vector<std::uint32_t>{0xAA0000, 0xFFFF55})) << "the second line's yellow Z on red";
}

TEST(Picture, IceColoursGiveABlinkingCellTheBrightFormOfItsBackground) {
    // Cells 1-2 blink on blue, 3-4 are steady on blue, 5 blinks red on black:
    // as an ANSI file's bytes and as the drawing's lines.
    const std::vector<std::uint8_t> art = bytes_of("\x1b[0;5;44m  \x1b[0;44m  \x1b[0;5;31;40mX");
    std::vector<BufferLine> lines(1);
    lines[0].fill(Cell{' ', 0x07});
    // In 0x97 the top bit is the blink, 1 the blue background and 7 the grey foreground; 0x17 is
    // the same without the blink. 0x84 is a blinking red on black. They match the SGR codes in
    // `art`, so both forms of input should give the same colours.
    lines[0][0] = lines[0][1] = Cell{' ', 0x97};
    lines[0][2] = lines[0][3] = Cell{' ', 0x17};
    lines[0][4] = Cell{'X', 0x84};
    struct Case {
        bool ice;
        std::uint32_t blinking_on_blue, steady_on_blue, blinking_on_black;
    };
    for (const Case c : {Case{false, 0x0000AA, 0x0000AA, 0x000000}, Case{true, 0x5555FF, 0x0000AA, 0x555555}})
        for (const bool from_lines : {false, true}) {
            SCOPED_TRACE(std::string(c.ice ? "iCE colours" : "blinking") + (from_lines ? ", lines" : ", bytes"));
            std::vector<std::uint8_t> png;
            // The type of the first argument picks the overload: the drawing's lines with their
            // count, or the file's bytes with their length.
            ASSERT_EQ(from_lines ? draw_picture(lines.data(), 1, c.ice, png) : draw_picture(art.data(), art.size(), c.ice, png),
                      0);
            const Pixels p = decode(png);
            ASSERT_TRUE(p.read) << p.error;
            ASSERT_EQ(p.height, 16);
            // The sampled points show background and no glyph: (3, 8) lies in the blank first
            // cell, (19, 8) in the blank third one, and (32, 0) is the top left corner of the
            // fifth cell, where the X leaves its first row free.
            EXPECT_EQ(p.at(3, 8), c.blinking_on_blue);
            EXPECT_EQ(p.at(2 * 8 + 3, 8), c.steady_on_blue);
            EXPECT_EQ(p.at(4 * 8, 0), c.blinking_on_black) << "the top row of an X is background";
        }
}

TEST(Picture, NothingToDrawIsNoPicture) {
    std::vector<std::uint8_t> png = {1, 2, 3};
    // The casts choose between the two overloads, as a bare nullptr would fit either. Zero bytes
    // and zero lines are both refused with ENODATA, unlike a blank line, which is a picture of its
    // own.
    EXPECT_EQ(draw_picture(static_cast<const std::uint8_t*>(nullptr), 0, false, png), ENODATA);
    EXPECT_EQ(draw_picture(static_cast<const BufferLine*>(nullptr), 0, false, png), ENODATA);
}

// ---- writing it: whole or not at all -----------------------------------------

TEST_F(PictureFolder, AFailureIsToldAndLeavesTheTargetAsItWasAndNothingBeside) {
    // The picture of these 100 lines has to come out longer than the 1000 bytes the limited cases
    // allow, or the write would succeed and they would test nothing.
    const std::vector<std::uint8_t> art = bytes_of(saved_drawing(100));
    const std::string old_picture = "the old picture";
    struct Case {
        const char* what;
        const char* folder;
        const char* target;  // in the folder
        bool read_only, target_there, linked;
        std::function<void()> in_child;  // before the write
        int error;
    };
    // Each case runs its preparation in the child just before the write. The exit codes 250 and
    // 251 for a failed preparation match none of the expected errors, so such a failure shows up
    // as a wrong error number and not as a pass.
    const Case cases[] = {
        {"a folder this user may not write in", "RO", "OUT.png", true, false, false,
         [] {
             // An ordinary user is already refused by the 0555 folder. Root first drops its
             // groups, then the group id, then the user id; the user id goes last because giving
             // it up also takes away the right to change the other two.
             if (geteuid() != 0) return;
             if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
                 setresuid(nobody, nobody, nobody) != 0)
                 _exit(250);
         },
         EACCES},
        {"the disk full part way (a file size limit)", "FULL", "OUT.png", false, true, false,
         [] {
             // Going over the file size limit raises SIGXFSZ, which by default kills the process.
             // With the signal ignored, the write itself fails with EFBIG and write_picture can
             // report it.
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{1000, 1000};
             if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(251);
         },
         EFBIG},
        {"the same, written in place (a hard link)", "LINKED", "OUT.png", false, true, true,
         [] {
             // The limit is the same as above, but here the target has two names. Replacing it by
             // a new file would part them, so the picture goes into the old file itself and the
             // old bytes have to be there again after the failure.
             std::signal(SIGXFSZ, SIG_IGN);
             const rlimit limit{1000, 1000};
             if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(251);
         },
         EFBIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = path(c.folder);
        ASSERT_TRUE(fs::create_directory(folder));
        const std::string target = folder + "/" + c.target;
        if (c.target_there) write_file(target, old_picture, 0644);
        if (c.linked) {
            ASSERT_EQ(link(target.c_str(), (folder + "/OTHER.png").c_str()), 0);
        }
        // Taken after the target and its link exist and before the write, so a temporary file left
        // behind would show as an extra name.
        const std::string before = listing(folder);
        if (c.read_only) {
            ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
        }
        // The error number travels back as the child's exit status, where 0 would mean that the
        // write succeeded. The parent then looks at the folder with its own rights and without the
        // limit.
        const int error = in_child([&] {
            c.in_child();
            return write_picture(art.data(), art.size(), false, target.c_str()).error;
        });
        EXPECT_EQ(error, c.error) << error_text(error);
        EXPECT_EQ(listing(folder), before);
        if (c.target_there) {
            EXPECT_TRUE(read_file(target) == old_picture) << "the old picture, byte for byte";
        }
        if (c.linked) {
            EXPECT_TRUE(read_file(folder + "/OTHER.png") == old_picture) << "its other name too";
        }
    }
}

TEST_F(PictureFolder, AnExistingTargetIsReplacedWhole) {
    const std::vector<std::uint8_t> art = bytes_of(saved_drawing(60));
    std::vector<std::uint8_t> png;
    ASSERT_EQ(draw_picture(art.data(), art.size(), true, png), 0);
    // The bytes expected on disk come from draw_picture on the same input, so the comparisons
    // below require the same input to give the same PNG byte for byte.
    const std::string want(png.begin(), png.end());
    // Longer than the new picture: nothing of it may stay at the end.
    const std::string old_picture(3 * want.size(), 'x');
    enum class Way { plain, symlink, hard_link };
    struct Case {
        const char* what;
        Way way;
        bool same_file;  // a hard-linked target is written in place
    };
    for (const Case c : {Case{"a file of its own", Way::plain, false},
                         Case{"named through a symbolic link, which stays", Way::symlink, false},
                         Case{"with a second name, which sees the new picture too", Way::hard_link, true}}) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path("ART"));
        ASSERT_TRUE(fs::create_directory(path("ART")));
        // 0640 differs from the modes new files commonly get, so finding it again afterwards shows
        // that the permissions were carried over and did not merely happen to match.
        write_file(path("ART/LOGO.png"), old_picture, 0640);
        std::string named = path("ART/LOGO.png");
        if (c.way == Way::symlink) {
            // The link's target is relative to the folder the link lies in, hence "ART/LOGO.png".
            // The link itself is placed beside ART, so it does not turn up in the listings of ART.
            ASSERT_EQ(symlink("ART/LOGO.png", path("LINK.png").c_str()), 0);
            named = path("LINK.png");
        }
        if (c.way == Way::hard_link) {
            ASSERT_EQ(link(path("ART/LOGO.png").c_str(), path("ART/OTHER.png").c_str()), 0);
        }
        struct stat old_st {};
        ASSERT_EQ(stat(path("ART/LOGO.png").c_str(), &old_st), 0);
        const std::string before = listing(path("ART"));

        const Picture p = write_picture(art.data(), art.size(), true, named.c_str());
        ASSERT_EQ(p.error, 0) << error_text(p.error);
        EXPECT_EQ(p.width, 640);
        EXPECT_EQ(p.height, 60 * 16);
        EXPECT_TRUE(read_file(path("ART/LOGO.png")) == want) << "the new picture, byte for byte and no more";
        struct stat st {};
        ASSERT_EQ(stat(path("ART/LOGO.png").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "the old file's permissions";
        // The inode number tells the two ways of writing apart: a new one means that another file
        // took over the name, the old one that the bytes went into the existing file. The second
        // is what lets the other hard link see the new picture.
        EXPECT_EQ(st.st_ino == old_st.st_ino, c.same_file);
        EXPECT_EQ(listing(path("ART")), before) << "nothing left beside it";
        if (c.way == Way::symlink) {
            EXPECT_TRUE(fs::is_symlink(path("LINK.png")));
            fs::remove(path("LINK.png"));
        }
        if (c.way == Way::hard_link) {
            EXPECT_TRUE(read_file(path("ART/OTHER.png")) == want);
        }
    }
}

// ---- the default name ---------------------------------------------------------

TEST(PictureName, IsTheDrawingsWithPngForItsExtension) {
    struct Case {
        const char* drawing;
        const char* picture;
    };
    // The extension starts at the last dot of the last path component, unless that dot is the
    // name's first character. So "ART.V2/LOGO" keeps the dot in its folder, ".LOGO" gains .png,
    // and "LOGO.V2.ANS" loses just ".ANS". With no file name, as in "ART/", SCREEN stands in.
    // Bytes above 0x7F pass through unchanged.
    const Case cases[] = {
        {"LOGO.ANS", "LOGO.png"},
        {nullptr, "SCREEN.png"},
        {"", "SCREEN.png"},
        {"SCREEN.ANS", "SCREEN.png"},
        {"LOGO", "LOGO.png"},
        {"LOGO.", "LOGO.png"},
        {"LOGO.V2.ANS", "LOGO.V2.png"},
        {"~/ART/LOGO.ANS", "~/ART/LOGO.png"},
        {"ART.V2/LOGO", "ART.V2/LOGO.png"},
        {".LOGO", ".LOGO.png"},
        {"ART/", "ART/SCREEN.png"},
        {"R\x90SUM\x90.ANS", "R\x90SUM\x90.png"},
    };
    for (const Case& c : cases) {
        char out[64];
        ASSERT_TRUE(default_picture_name(c.drawing, out, sizeof out)) << (c.drawing ? c.drawing : "(none)");
        EXPECT_STREQ(out, c.picture) << (c.drawing ? c.drawing : "(none)");
    }
}

TEST(PictureName, ThatDoesNotFitIsNone) {
    // LOGO.png takes 8 characters and a terminating 0; LOGO2.png would need 10. When the second
    // call fails, the buffer still holds the first name, so the empty string checked at the end
    // proves that it was cleared and no cut-off name was left.
    char out[9] = "garbage";
    EXPECT_TRUE(default_picture_name("LOGO.ANS", out, sizeof out)) << "LOGO.png and its 0 fit in 9";
    EXPECT_FALSE(default_picture_name("LOGO2.ANS", out, sizeof out));
    EXPECT_STREQ(out, "");
}

// ---- the converter and Alt-G ---------------------------------------------------
//
// Both load and draw through the program's own state (the console, the
// load's block), so they run inside scenarios.

// The file a scenario reports what it found in.
void report(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

// The picture libansilove draws of an ANSI file's bytes.
std::string picture_of_bytes(const std::string& art, bool ice) {
    std::vector<std::uint8_t> png;
    const std::vector<std::uint8_t> bytes = bytes_of(art);
    // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a value.
    // After a failure the text returned does not match a real picture and the caller's comparison
    // fails as well.
    EXPECT_EQ(draw_picture(bytes.data(), bytes.size(), ice, png), 0);
    return {png.begin(), png.end()};
}

// The trailer of sauce_trailer with the record's iCE colours flag set.
std::string ice_trailer() {
    std::string t = sauce_trailer();
    // Index 0 is the end-of-file byte, so the record's byte at offset 105 sits at index 106. Just
    // its lowest bit is set; the other flags stay as the test art has them.
    t[1 + 105] = static_cast<char>(t[1 + 105] | 1);
    return t;
}

// Every pixel of the picture black.
bool all_black(const Pixels& p) { return p.read && std::all_of(p.rgb.begin(), p.rgb.end(), [](std::uint8_t v) { return v == 0; }); }

// png_command on the scenario's files, its exit status the scenario's.
ScenarioResult converted(const char* input, const char* output, ScenarioOptions o) {
    // No keys are supplied, as the converter asks for none. std::_Exit ends the scenario's process
    // inside the body, so its exit status is exactly what png_command returned.
    return run_scenario({}, [input, output] { std::_Exit(png_command(input, output)); }, o);
}

// A file a save wrote (30 lines of every glyph an ANSI file holds and every
// attribute) is loaded and drawn as its bytes are: the picture the file a
// save writes gives, in the colours the file says.
TEST(PictureCommand, WritesThePictureOfTheFileASaveWrote) {
    const std::string art = saved_drawing(30);
    struct Case {
        const char* what;
        std::string file;
        const char* output;  // "" for none
        const char* written;
        bool ice;
    };
    const Case cases[] = {
        {"named, with a SAUCE record", art + sauce_trailer(), "OUT.png", "OUT.png", false},
        {"beside it, under its name", art + sauce_trailer(), "", "LOGO.png", false},
        {"in iCE colours, as its record says", art + ice_trailer(), "", "LOGO.png", true},
        {"in iCE colours, as ESC [ ? 33 h says", "\x1b[?33h" + art, "", "LOGO.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioOptions o;
        o.files["LOGO.ANS"] = c.file;
        const ScenarioResult r = converted("LOGO.ANS", c.output, o);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, "");
        // LOGO.ANS and the picture make two. A temporary file, or a picture written under another
        // name, would make three.
        ASSERT_EQ(r.files.size(), 2u) << "the picture and nothing else";
        ASSERT_TRUE(r.files.count(c.written));
        const Pixels got = decode(r.files.at(c.written));
        // The expected picture is drawn from the art without its trailer or the ESC [ ? 33 h, with
        // the iCE colours passed in directly. A trailer that was drawn, or a colour flag that was
        // missed, would therefore show as a difference.
        EXPECT_EQ(difference(decode(picture_of_bytes(art, c.ice)), got), "");
        EXPECT_EQ(got.height, 30 * 16);
    }
}

// The lines a save writes: those before the cursor the load leaves just after
// the art, blank ones among them, and at least one.
TEST(PictureCommand, DrawsTheLinesASaveWrites) {
    struct Case {
        const char* what;
        std::string file;
        int lines;
        std::string said;
    };
    const Case cases[] = {
        {"an empty file: one blank line", "", 1, ""},
        {"blank lines the art ends with are drawn", "\x1b[1;33mLOGO\r\n\r\n\r\n\x1b[0m   \r\n", 4, ""},
        {"but not below the cursor", "\x1b[1;33mLOGO\r\n\x1b[5;1H", 4, ""},
        {"blank lines between are", "top\x1b[20;1Hbottom\r\n", 20, ""},
        {"lines past line 249 are left out, and said to be", [] {
             std::string lines;
             for (int i = 0; i < 300; ++i) lines += "line\r\n";
             return lines;
         }(),
         249, "glyphmere: TALL.ANS: 51 lines past line 249 were left out of the picture\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioOptions o;
        o.files["TALL.ANS"] = c.file;
        const ScenarioResult r = converted("TALL.ANS", "", o);
        EXPECT_EQ(r.exit_status, 0);
        EXPECT_EQ(r.err, c.said);
        const Pixels p = decode(file_of(r, "TALL.png"));
        ASSERT_TRUE(p.read) << p.error;
        EXPECT_EQ(p.width, 640);
        EXPECT_EQ(p.height, c.lines * 16);
        if (c.file.empty()) {
            EXPECT_TRUE(all_black(p));
        }
    }
}

TEST(PictureCommand, SaysWhatFailedAndWritesNothing) {
    struct Case {
        const char* what;
        const char* input;
        const char* output;
        std::function<void()> setup;
        std::string said;
    };
    const Case cases[] = {
        {"a file that is not there", "GONE.ANS", "", [] {},
         "glyphmere: cannot read GONE.ANS: No such file or directory\n"},
        {"a folder", "FOLDER.ANS", "OUT.png", [] { fs::create_directory("FOLDER.ANS"); },
         "glyphmere: cannot read FOLDER.ANS: not a regular file\n"},
        // Opened without waiting for a writer.
        {"a FIFO", "FIFO.ANS", "OUT.png", [] { mkfifo("FIFO.ANS", 0644); },
         "glyphmere: cannot read FIFO.ANS: not a regular file\n"},
        // The process's own memory, read at address 0, as a failing disk's
        // first block.
        {"a file whose first block cannot be read", "MEM.ANS", "OUT.png",
         [] { fs::create_symlink("/proc/self/mem", "MEM.ANS"); },
         "glyphmere: cannot read MEM.ANS: Input/output error\n"},
        {"a picture in a folder that is not there", "LOGO.ANS", "GONE/OUT.png", [] {},
         "glyphmere: cannot write the picture GONE/OUT.png: No such file or directory\n"},
        {"a picture in a folder this user may not write in", "LOGO.ANS", "RO/OUT.png",
         [] {
             // The scenario's own folder is opened to everyone first, since after the change of
             // user the process still has to write listing.txt into it.
             chmod(".", 0777);
             fs::create_directory("RO");
             chmod("RO", 0555);
             // Groups and group id go before the user id, while the process is still allowed to
             // change them. A failure ends the scenario with 250, which the expected status of 1
             // does not accept.
             if (geteuid() == 0 &&
                 (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 || setresuid(nobody, nobody, nobody) != 0))
                 std::_Exit(250);
         },
         "glyphmere: cannot write the picture RO/OUT.png: Permission denied\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioOptions o;
        o.files["LOGO.ANS"] = "\x1b[1;33mLOGO\r\n";
        o.setup = c.setup;
        // The listing is taken after the command and before std::_Exit, which runs no clean-up of
        // its own. In the cases without an RO folder an empty text is reported, so one check below
        // serves them all.
        const ScenarioResult r = run_scenario({}, [&c] {
            const int status = png_command(c.input, c.output);
            report("listing.txt", fs::exists("RO") ? listing("RO") : "");
            std::_Exit(status);
        }, o);
        EXPECT_EQ(r.exit_status, 1);
        EXPECT_EQ(r.err, c.said);
        EXPECT_EQ(file_of(r, "listing.txt"), "") << "nothing in the read-only folder";
        // c.input is allowed because some cases create a folder, a FIFO or a symbolic link under
        // that name. Any other name would be a picture, or part of one, left behind by the
        // failure.
        for (const auto& [name, bytes] : r.files)
            EXPECT_TRUE(name == "LOGO.ANS" || name == c.input || name == "listing.txt") << name << " was left";
    }
}

// The keys that load ART.ANS in the editor, write its picture under
// altg.png and leave the editor.
std::vector<KeyCode> load_and_export_keys() {
    // The backspaces empty each name field before the new name is typed. For the picture there are
    // file_name_chars of them, enough for an offered name of any length the field holds. "art.ans"
    // in lower case still has to find ART.ANS.
    return keys(std::vector<KeyCode>{key::alt('l')}, std::vector<KeyCode>(10, key::backspace), typed("art.ans"),
                std::vector<KeyCode>{key::enter, key::alt('g')}, std::vector<KeyCode>(file_name_chars, key::backspace),
                typed("altg.png"), std::vector<KeyCode>{key::enter, key::esc});
}

// The converter's picture of each file is the one Alt-G writes after Alt-L
// has loaded it: the same reading rules, the same lines and colours.
void expect_as_alt_l_and_alt_g(const std::vector<fs::path>& files) {
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        ScenarioOptions o;
        o.files["ART.ANS"] = read_file(file);
        // Both pictures are made in one scenario from one file: the keys drive the editor through
        // Alt-L and Alt-G until Esc makes edit_screen return, and then the converter runs on the
        // same ART.ANS.
        const ScenarioResult r = run_scenario(load_and_export_keys(), [](Drawing& d) {
            fresh_start(d);
            edit_screen(d);
            report("status.txt", std::to_string(png_command("ART.ANS", "CMD.png")));
        }, o);
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(file_of(r, "status.txt"), "0");
        ASSERT_TRUE(r.files.count("altg.png")) << "Alt-G wrote no picture";
        // Compares the PNG files byte for byte, which is stricter than comparing pixels: the sizes
        // and the encoding have to agree too.
        EXPECT_TRUE(r.files.at("altg.png") == file_of(r, "CMD.png")) << "the two pictures differ";
    }
}

TEST(PictureCommand, DrawsTestArtAsAltLLoadsItAndAltGWritesIt) {
    const auto files = art_files();
    // With no files the loop would check nothing and the test would pass, so an empty folder
    // counts as a failure here. The scene samples below may be absent, and their test is skipped
    // instead.
    ASSERT_FALSE(files.empty()) << "no test art in " << GLYPHMERE_ART_DIR;
    expect_as_alt_l_and_alt_g(files);
}

TEST(PictureCommand, DrawsSceneArtAsAltLLoadsItAndAltGWritesIt) {
    const auto files = scene_sample_files();
    if (files.empty()) GTEST_SKIP() << no_scene_samples_reason();
    expect_as_alt_l_and_alt_g(files);
}

// A drawing with the word LOGO on its first line and a bar on its fifth,
// the cursor home: the picture holds five lines where a save writes two.
void logo_drawing(Drawing& d) {
    fresh_start(d);
    // Rows count from 0 here, so row 4 is the fifth line and the picture is 5 * 16 = 80 pixels
    // high.
    draw_text(d, 1, 0, "LOGO", 0x1E);
    draw_text(d, 10, 4, "\xdb\xdb\xdb", 0x4C);
}

TEST(AltG, OffersTheDrawingsNameWithPngAndSaysWhatItWrote) {
    struct Case {
        const char* drawing_name;
        const char* offered;
        const char* written;  // in the scenario's folder
    };
    const Case cases[] = {
        {"", "SCREEN.png", "SCREEN.png"},
        {"LOGO.ANS", "LOGO.png", "LOGO.png"},
        // Folders are found past case, as a save finds them.
        {"ART/LOGO.ANS", "ART/LOGO.png", "art/LOGO.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered);
        // Each entry of r.waits is the screen as it stood when the editor asked for the next key:
        // 0 before Alt-G, 1 with the name field open, 2 with the notice after Enter, 3 after F11
        // has taken the notice away.
        const ScenarioResult r = run_scenario({key::alt('g'), key::enter, key::f(11), key::esc}, [&c](Drawing& d) {
            fs::create_directory("art");
            logo_drawing(d);
            std::strcpy(d.name.data(), c.drawing_name);
            edit_screen(d);
            // The picture is copied to written.txt from inside the scenario, so the check below
            // finds it under one name whichever folder it went to.
            report("written.txt", read_file(c.written));
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        ASSERT_EQ(r.waits.size(), 4u);
        // The field fills the 80 columns: 9 for "Picture: ", 70 for the name padded with
        // underscores, and a blank. "SCREEN.png" is followed by 60 underscores, and its first
        // letter stands in column 10.
        const std::string field = "Picture: " + std::string(c.offered) + std::string(70 - std::strlen(c.offered), '_') + " ";
        EXPECT_EQ(row_text(r.waits[1], 25), field);
        EXPECT_EQ(cell(r.waits[1], 10, 25).attr, 0x1E) << "the name in yellow on blue, as a save's";
        const std::string notice = "Wrote " + std::string(c.offered) + " (640 x 80 pixels)";
        EXPECT_EQ(row_text(r.waits[2], 25, 1, static_cast<int>(notice.size()) + 1), notice + " ") << "until the next key";
        EXPECT_EQ(row_text(r.waits[3], 25), row_text(r.waits[0], 25)) << "then the status line again";
        const Pixels p = decode(file_of(r, "written.txt"));
        ASSERT_TRUE(p.read) << p.error;
        EXPECT_EQ(p.width, 640);
        EXPECT_EQ(p.height, 5 * 16) << "every line that holds anything";
        // Rows 3 to 24 must look as they did before Alt-G, which shows that exporting does not
        // disturb the drawing on the screen.
        for (int row = 3; row <= 24; ++row) EXPECT_EQ(row_text(r.waits[2], row), row_text(r.waits[0], row)) << "row " << row;
    }
}

TEST(AltG, OfABlankDrawingIsOneBlankLine) {
    const ScenarioResult r = run_scenario({key::alt('g'), key::enter, key::esc}, [](Drawing& d) {
        fresh_start(d);
        edit_screen(d);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    const Pixels p = decode(file_of(r, "SCREEN.png"));
    EXPECT_EQ(p.height, 16);
    EXPECT_TRUE(all_black(p));
}

TEST(AltG, EscAtTheNameWritesNothing) {
    const ScenarioResult r = run_scenario({key::alt('g'), 'x', key::esc, key::esc}, [](Drawing& d) {
        logo_drawing(d);
        edit_screen(d);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    // The name in the message is read only when the check fails, and the map then has at least one
    // entry; reading begin() of an empty map would not be valid.
    EXPECT_TRUE(r.files.empty()) << r.files.begin()->first;
    ASSERT_EQ(r.waits.size(), 4u);
    // The x lands behind the offered name, so typing adds to it and does not replace it. 9
    // characters of label and 11 of name make the 20 that are compared.
    EXPECT_EQ(row_text(r.waits[2], 25, 1, 20), "Picture: SCREEN.pngx");
    EXPECT_EQ(row_text(r.waits[3], 25), row_text(r.waits[0], 25)) << "the status line, and nothing of the field";
}

TEST(AltG, AFailureShowsTheReasonInTheErrorBox) {
    // Kept apart from the closing keys because its length is the index of the screen wanted below:
    // after these keys the editor waits with the error box open. The ten backspaces remove
    // "SCREEN.png", the name offered for a drawing without one.
    const std::vector<KeyCode> picture_keys = keys(std::vector<KeyCode>{key::alt('g')}, std::vector<KeyCode>(10, key::backspace),
                                                   typed("ro/pic.png"), std::vector<KeyCode>{key::enter});
    // Enter closes the error box and Esc leaves the editor; these are the two waits added to the
    // count below.
    const ScenarioResult r = run_scenario(keys(picture_keys, std::vector<KeyCode>{key::enter, key::esc}), [](Drawing& d) {
        chmod(".", 0777);
        fs::create_directory("RO");
        chmod("RO", 0555);
        // Root would be let into the 0555 folder, so it becomes an ordinary user here, the user id
        // last. The open scenario folder lets that user still write listing.txt.
        if (geteuid() == 0) {
            ASSERT_EQ(setgroups(0, nullptr), 0);
            ASSERT_EQ(setresgid(nobody, nobody, nobody), 0);
            ASSERT_EQ(setresuid(nobody, nobody, nobody), 0);
        }
        logo_drawing(d);
        edit_screen(d);
        report("listing.txt", listing("RO"));
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    ASSERT_EQ(r.waits.size(), picture_keys.size() + 2);
    const ScreenImage& box = r.waits[picture_keys.size()];
    EXPECT_EQ(row_text(box, 14, 33, 5), "ERROR");
    EXPECT_EQ(row_text(box, 15, 20, 18), "Permission denied ");
    EXPECT_EQ(file_of(r, "listing.txt"), "") << "nothing left in the folder";
    const ScreenImage& after = r.waits.back();
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(row_text(after, row), row_text(r.waits[0], row)) << "row " << row;
    EXPECT_EQ(row_text(after, 25), row_text(r.waits[0], 25)) << "the status line again";
}

// The picture Alt-G writes is the one the ansilove command draws of the file
// Alt-S writes, in blinking colours and in iCE colours.
TEST_F(PictureFolder, AltGIsTheCommandsPictureOfTheFileASaveWrites) {
    const std::string command = ansilove_command();
    if (command.empty())
        GTEST_SKIP() << "the ansilove command is not installed (Debian's ansilove; `make test` as root installs it)";
    const std::vector<BufferLine> lines = drawing(40, false);
    for (const bool ice : {false, true}) {
        SCOPED_TRACE(ice ? "iCE colours" : "blinking");
        // Saving and exporting happen in one session on one drawing, the save first, so SCREEN.ANS
        // and SCREEN.png describe the same cells. The keys after Alt-S answer what the save asks.
        const std::vector<KeyCode> save = {key::alt('s'), 'y', key::enter, 'n'};
        const ScenarioResult r = run_scenario(keys(save, std::vector<KeyCode>{key::alt('g'), key::enter, key::esc}),
                                              [&lines, ice](Drawing& d) {
                                                  fresh_start(d);
                                                  // Fills the first 40 lines of the text buffer
                                                  // directly, without going through the keyboard.
                                                  // redraw_view has to follow, as the copy alone does
                                                  // not change what is on the screen.
                                                  std::copy(lines.begin(), lines.end(), d.text_buf.begin());
                                                  d.ice = ice;
                                                  redraw_view(d);
                                                  edit_screen(d);
                                              });
        ASSERT_TRUE(r.body_returned) << r.err;
        // The saved file is brought out of the scenario into the test's folder, where the command
        // can read it. It is drawn with the same iCE setting as the drawing had, so the colours
        // can be compared as well as the glyphs.
        write_file(path("SCREEN.ANS"), file_of(r, "SCREEN.ANS"), 0644);
        ASSERT_EQ(ansilove_draws(command, path("SCREEN.ANS"), path("theirs.png"), ice), 0);
        const Pixels ours = decode(file_of(r, "SCREEN.png"));
        EXPECT_EQ(difference(decode(read_file(path("theirs.png"))), ours), "");
        EXPECT_EQ(ours.height, 40 * 16);
    }
}

}  // namespace
