// The writer against a real terminal: a saved drawing played into tmux shows
// the same picture, and a hangup of the real program keeps the drawing.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files.h"
#include "ansi/writer.h"
#include "editor/drawing.h"
#include "script_keys.h"
#include "scenario.h"
#include "screen/console.h"
#include "term/cp437.h"
#include "tmux.h"

namespace {

constexpr int drawing_rows = 22;


// What a PC terminal program does with an ANSI file: escape sequences and
// line ends are carried out, every other byte is shown as its glyph. A
// modern terminal gets the glyphs as UTF-8.
std::string cp437_to_utf8(const std::string& file) {
    std::string out;
    for (std::size_t i = 0; i < file.size(); ++i) {
        const auto b = static_cast<unsigned char>(file[i]);
        if (b == 0x1B) {
            // ESC [ parameters, up to and including the final byte.
            std::size_t end = i + 2;
            while (end < file.size() && !(file[end] >= 0x40 && file[end] <= 0x7E)) ++end;
            out.append(file, i, end - i + 1);
            i = end;
        } else if (b == '\r' || b == '\n') {
            out += static_cast<char>(b);
        } else {
            append_utf8(out, cp437_glyph(b));
        }
    }
    return out;
}

// Rows 1-16: foreground k on each of the eight backgrounds in turn, ten
// columns each, the right half of every ten blinking, in shading and
// line-drawing characters. Then text with trailing blanks, a box, lines that
// end in column 80, bold and blink changes, and the accented and Greek glyphs.
std::vector<BufferLine> fidelity_drawing() {
    std::vector<BufferLine> rows(drawing_rows);
    for (auto& r : rows) r.fill(Cell{' ', 0x0F});
    for (int k = 0; k < 16; ++k)
        for (int c = 0; c < 80; ++c) {
            const int bg = c / 10, blink = c % 10 >= 5;
            rows[k][c] = Cell{static_cast<std::uint8_t>(0xB0 + (k * 80 + c) % 48),
                              static_cast<Attr>(k | bg << 4 | blink << 7)};
        }
    const std::string text = "Hello, world! 0123456789 ~{}|\\` The end.";
    for (std::size_t i = 0; i < text.size(); ++i)
        rows[16][i] = Cell{static_cast<std::uint8_t>(text[i]), static_cast<Attr>(1 + i % 15)};
    rows[16][50] = Cell{' ', 0x8C};  // a blinking blank on black: trimmed
    const std::uint8_t box[] = {0xC9, 0xCD, 0xCD, 0xCB, 0xCD, 0xBB, 0xDA, 0xC4, 0xC2, 0xBF, 0xB3, 0xC5, 0xB4};
    for (std::size_t i = 0; i < sizeof box; ++i) rows[17][2 + i] = Cell{box[i], 0x1F};
    rows[17][79] = Cell{' ', 0x10};  // a blank on blue in column 80: kept, no line end
    for (int c = 0; c < 80; ++c) rows[18][c] = Cell{'X', static_cast<Attr>(c % 2 ? 0x4E : 0xCE)};
    // Bold and blink going off and on in every order.
    const Attr turns[] = {0x8F, 0x87, 0x0F, 0x87, 0x07, 0x8F, 0x0F, 0x8C, 0x04, 0x84, 0x0C, 0x8C};
    for (int c = 0; c < 48; ++c) rows[19][c] = Cell{static_cast<std::uint8_t>('a' + c % 26), turns[c % 12]};
    for (int c = 0; c < 80; ++c) rows[20][c] = Cell{static_cast<std::uint8_t>(0x80 + c), 0x0A};
    for (int c = 0; c < 30; ++c)
        rows[21][c] = Cell{static_cast<std::uint8_t>(0xE0 + c), static_cast<Attr>(0x70 | (c % 8))};
    return rows;
}

TEST(WriterInTerminal, SavedDrawingShowsTheSamePicture) {
    // Saved through save_ansi, with the cursor on row 21 so that lines 0-21
    // are written.
    const auto saved = run_scenario({'y', key::enter, 'n'}, [](Drawing& d) {
        textbackground(0);
        textcolor(15);
        clrscr();
        for (auto& line : d.text_buf) gettext(1, 1, 80, 1, line.data());
        const auto rows = fidelity_drawing();
        for (int r = 0; r < drawing_rows; ++r) puttext(1, r + 3, 80, r + 3, rows[r].data());
        d.cur_y = drawing_rows - 1;
        save_ansi(d);
    });
    ASSERT_TRUE(saved.body_returned) << saved.err;
    ASSERT_TRUE(saved.files.count("SCREEN.ANS"));

    const std::string dir = make_temp_dir("writer-e2e");
    ASSERT_FALSE(dir.empty());
    const std::string played = dir + "/screen.utf8";
    std::ofstream(played, std::ios::binary) << cp437_to_utf8(saved.files.at("SCREEN.ANS"));

    Tmux t;
    ASSERT_TRUE(t.start("cat " + Tmux::quote(played), dir));
    const Screen s = t.wait_for_text("[exit 0]");
    ASSERT_TRUE(s.matched);
    EXPECT_EQ(s.find_row("[exit 0]"), drawing_rows + 1) << s.dump();

    const auto rows = fidelity_drawing();
    int wrong = 0;
    for (int r = 0; r < drawing_rows; ++r)
        for (int c = 0; c < 80; ++c) {
            const Cell want = rows[r][c];
            const ScreenCell& got = s.cell(c + 1, r + 1);
            // A blank shows only its background.
            const bool same = want.ch == ' ' ? got.byte() == ' ' && got.pc_bg() == ((want.attr >> 4) & 7)
                                             : got.byte() == want.ch && got.attr() == want.attr;
            if (!same && ++wrong <= 20)
                ADD_FAILURE() << "row " << r + 1 << " col " << c + 1 << ": want " << std::hex << int(want.ch) << "/"
                              << int(want.attr) << ", the terminal shows " << got.byte() << "/" << int(got.attr());
        }
    EXPECT_EQ(wrong, 0) << s.dump();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Whether two screens show the same rows: characters, and colours where
// they can be seen (a blank shows only its background).
int count_differences(const Screen& a, int a_row, const Screen& b, int b_row, int rows) {
    int wrong = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 1; c <= 80; ++c) {
            const ScreenCell &x = a.cell(c, a_row + r), &y = b.cell(c, b_row + r);
            const bool same = x.byte() == ' ' ? y.byte() == ' ' && x.pc_bg() == y.pc_bg()
                                              : x.byte() == y.byte() && x.attr() == y.attr();
            if (!same && ++wrong <= 20)
                ADD_FAILURE() << "row " << b_row + r << " col " << c << ": want " << std::hex << x.byte() << "/"
                              << int(x.attr()) << ", shows " << y.byte() << "/" << int(y.attr());
        }
    return wrong;
}

TEST(WriterInTerminal, DrawingMadeInTheProgramPrintsTheSame) {
    const std::string dir = make_temp_dir("writer-e2e");
    ASSERT_FALSE(dir.empty());
    Tmux t;
    ASSERT_TRUE(start_in_editor(t, dir));
    t.type("Hello ");
    t.keys({"F1", "F2", "F3", "Enter"});
    t.keys({"M-f", "Left", "Enter"});  // yellow
    t.type("Yellow");
    t.keys({"M-b", "Right", "Enter"});  // on blue
    t.type("blue");
    const Screen drawn =
        t.wait_for([](const Screen& s) { return s.text(4).starts_with("Yellowblue"); }, "the drawing");
    ASSERT_TRUE(drawn.matched);

    const std::string file = dir + "/SCREEN.ANS";
    ASSERT_TRUE(save_with_default_name(t));
    ASSERT_TRUE(t.wait_for([&](const Screen& s) {
                       return std::filesystem::exists(file) && s.text(25) == "Saved SCREEN.ANS (2 lines)";
                   },
                           "the save and its notice")
                    .matched);

    std::ifstream in(file, std::ios::binary);
    std::ostringstream saved;
    saved << in.rdbuf();
    EXPECT_NE(saved.str().find("\r\n\x1b[33mYellow\x1b[44mblue\r\n"), std::string::npos) << saved.str();
    const std::string played = dir + "/screen.utf8";
    std::ofstream(played, std::ios::binary) << cp437_to_utf8(saved.str());
    Tmux viewer;
    ASSERT_TRUE(viewer.start("cat " + Tmux::quote(played), dir));
    const Screen shown = viewer.wait_for_text("[exit 0]");
    ASSERT_TRUE(shown.matched);
    EXPECT_EQ(shown.find_row("[exit 0]"), 3) << "lines 1 and 2, through the cursor's";
    EXPECT_EQ(count_differences(drawn, 3, shown, 1, 2), 0) << drawn.dump() << shown.dump();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(WriterInTerminal, HangupKeepsTheUnsavedDrawing) {
    for (const int sig : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(sig == SIGHUP ? "SIGHUP" : "SIGTERM");
        const std::string dir = make_temp_dir("writer-e2e");
        ASSERT_FALSE(dir.empty());
        Tmux t;
        ASSERT_TRUE(start_in_editor(t, dir));
        t.type("Hello");
        ASSERT_TRUE(t.wait_for([](const Screen& s) { return s.text(3) == "Hello"; }, "the typing").matched);

        const pid_t pid = t.command_pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, sig), 0);
        EXPECT_EQ(t.wait_exit(), 1);
        const TerminalState state = t.terminal_state();
        EXPECT_TRUE(state.restored()) << state.describe();
        EXPECT_TRUE(t.capture().contains("glyphmere.save")) << t.capture().dump();

        std::ifstream in(dir + "/glyphmere.save", std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        EXPECT_EQ(content.str(), "\x1b[1;37;40mHello\r\n");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

}  // namespace
