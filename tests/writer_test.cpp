// The ANSI writer: the bytes of each cell and line (in-process, through the
// encoder with its state passed in), then save_ansi as scenarios, including
// saves that fail part way.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ansi/encoder.h"
#include "ansi/writer.h"
#include "editor/drawing.h"
#include "script_keys.h"
#include "scenario.h"
#include "screen_setup.h"
#include "screen/console.h"
#include "screen/frontend.h"

namespace {

using namespace std::string_literals;

std::string color(SgrState& s, Attr a, std::uint8_t lead_in = wwiv_off) {
    std::uint8_t out[max_color_bytes];
    const std::size_t n = encode_color(s, a, lead_in, out);
    return std::string(reinterpret_cast<const char*>(out), n);
}

std::string encode(SgrState& s, const BufferLine& line, std::uint8_t lead_in = wwiv_off) {
    std::uint8_t out[max_line_bytes];
    const std::size_t n = encode_line(s, line, lead_in, out);
    return std::string(reinterpret_cast<const char*>(out), n);
}

std::string encode_lines(const std::vector<BufferLine>& lines, std::uint8_t lead_in = wwiv_off) {
    SgrState s = fresh_sgr_state();
    std::string out;
    for (const BufferLine& l : lines) out += encode(s, l, lead_in);
    return out;
}

// ---- the encoder -----------------------------------------------------------

TEST(WriterEncoder, FiveCellLineAtTheStartOfASave) {
    struct Step {
        char ch;
        Attr a;
        const char* written;
    };
    const Step steps[] = {
        {'F', 0x07, "\x1b[0;37;40mF"}, {'G', 0x1F, "\x1b[1;44mG"},    {'H', 0x8C, "\x1b[5;31;40mH"},
        {'I', 0x07, "\x1b[0;0;37;40mI"}, {'J', 0x07, "J"},
    };
    SgrState s = fresh_sgr_state();
    for (const Step& st : steps) {
        const std::string got = color(s, st.a) + st.ch;
        EXPECT_EQ(show(got), show(st.written)) << "cell " << st.ch;
    }
    SgrState first = fresh_sgr_state();
    EXPECT_EQ(color(first, 0x07) + 'F', std::string("\x1b\x5b\x30\x3b\x33\x37\x3b\x34\x30\x6d\x46"));
}

TEST(WriterEncoder, ChangeFromOneAttributeToTheNext) {
    struct Case {
        Attr from, to;
        const char* written;
    };
    const Case cases[] = {
        {0x8F, 0x87, "\x1b[0;5;37;40m"}, {0x0F, 0x87, "\x1b[5;0;5;37;40m"}, {0x87, 0x8F, "\x1b[1m"},
        {0x0F, 0x07, "\x1b[0;37;40m"},   {0x8F, 0x0F, "\x1b[0;1;37;40m"},   {0x0F, 0x8F, "\x1b[5m"},
        {0x07, 0x07, ""},
        // Colours alone, through the PC-to-ANSI digit table.
        {0x07, 0x01, "\x1b[34m"}, {0x07, 0x03, "\x1b[36m"}, {0x07, 0x06, "\x1b[33m"},
        {0x07, 0x47, "\x1b[41m"}, {0x07, 0x57, "\x1b[45m"}, {0x07, 0x67, "\x1b[43m"},
    };
    for (const Case& c : cases) {
        SgrState s = fresh_sgr_state();
        color(s, c.from);
        EXPECT_EQ(show(color(s, c.to)), show(c.written)) << std::hex << int(c.from) << " -> " << int(c.to);
    }
}

TEST(WriterEncoder, FirstCellOfASaveIsNeverBare) {
    struct Case {
        Attr a;
        const char* written;
    };
    const Case cases[] = {
        {0x0F, "\x1b[1;37;40m"}, {0x07, "\x1b[0;37;40m"}, {0x87, "\x1b[5;0;5;37;40m"}, {0x00, "\x1b[0;30;40m"},
    };
    for (const Case& c : cases) {
        SgrState s = fresh_sgr_state();
        EXPECT_EQ(show(color(s, c.a)), show(c.written)) << std::hex << int(c.a);
    }
}

TEST(WriterEncoder, WwivCodesForTableAttributesOnly) {
    // F 07h, G 1Fh, H 1Eh, then a line of I 1Eh, J 0Bh. H follows a WWIV
    // code, so its sequence states the whole colour: a reader applies SGR to
    // the colour of its last SGR sequence, not to the WWIV colour.
    BufferLine first = text_line("FG", 0x07);
    first[1].attr = 0x1F;
    first[2] = Cell{'H', 0x1E};
    BufferLine second = text_line("IJ", 0x1E);
    second[1].attr = 0x0B;
    for (const std::uint8_t lead : {wwiv_ctrl_p, wwiv_ctrl_c}) {
        const std::string l(1, static_cast<char>(lead));
        const std::string expected = l + "0F" + l + "4G" + "\x1b[0;1;33;44mH\r\n" + "\x1b[1;33;44mI" + l + "1J\r\n";
        EXPECT_EQ(show(encode_lines({first, second}, lead)), show(expected)) << "lead-in " << int(lead);
    }
}

TEST(WriterEncoder, WwivRunAcrossALineEnd) {
    // One code for the run; the next line states the whole colour, blink
    // included, since the colour in force came from a WWIV code.
    const BufferLine line = text_line("abc", 14);
    const std::string expected = "\x10" "2abc\r\n\x1b[0;1;33;40mabc\r\n";
    EXPECT_EQ(show(encode_lines({line, line}, wwiv_ctrl_p)), show(expected));
}

TEST(WriterEncoder, OutsideWwivALineEndForgetsNothing) {
    const BufferLine line = text_line("ab", 0x1E);
    EXPECT_EQ(show(encode_lines({line, line})), show("\x1b[1;33;44mab\r\nab\r\n"));
}

TEST(WriterEncoder, TrimmingKeepsWhatShows) {
    struct Case {
        const char* name;
        std::function<BufferLine()> line;
        int last_kept;
    };
    const Case cases[] = {
        {"blanks in a coloured foreground are trimmed", [] { return text_line("x", 0x0F); }, 1},
        {"trailing blanks red, bold, blinking on black are trimmed",
         [] {
             BufferLine l = text_line("xy", 0x0F);
             l[2] = {' ', 0x04};
             l[3] = {' ', 0x0C};
             l[4] = {' ', 0x8F};
             l[5] = {' ', 0x00};
             return l;
         },
         2},
        {"a blank on blue is kept, and everything before it",
         [] {
             BufferLine l = text_line("x", 0x0F);
             l[40] = {' ', 0x10};
             return l;
         },
         41},
        {"a line of blanks keeps column 1", [] { return blank_line(); }, 1},
        {"NUL and FFh are not blanks",
         [] {
             BufferLine l = blank_line();
             l[9] = {0x00, 0x07};
             l[19] = {0xFF, 0x07};
             return l;
         },
         20},
        {"a character in column 80", [] { return text_line("z", 0x07, 80); }, 80},
        {"a blank on red in column 80", [] { return text_line(" ", 0x40, 80); }, 80},
    };
    for (const Case& c : cases) {
        const BufferLine l = c.line();
        EXPECT_EQ(last_kept_column(l.data()), c.last_kept) << c.name;
    }
}

TEST(WriterEncoder, LineBytes) {
    struct Case {
        const char* name;
        BufferLine line;
        std::string written;  // from a fresh state
    };
    BufferLine blue_tail = text_line("x", 0x0F);
    blue_tail[3] = {' ', 0x1F};
    BufferLine full = blank_line();
    for (int c = 0; c < 80; ++c) full[c] = {static_cast<std::uint8_t>('a' + c % 26), 0x0F};
    std::string full_text;
    for (const Cell c : full) full_text += static_cast<char>(c.ch);
    const std::string control_bytes = "\x1b\x03\x10\x00\x1a\r\n\x07\x08"s;
    const BufferLine controls = text_line(control_bytes, 0x07);
    const Case cases[] = {
        {"80 blanks on black: column 1 alone", blank_line(), "\x1b[1;37;40m \r\n"},
        {"a blank on blue is written with what comes before", blue_tail, "\x1b[1;37;40mx  \x1b[44m \r\n"},
        {"a full line has no line end", full, "\x1b[1;37;40m" + full_text},
        {"control bytes are written unchanged", controls,
         "\x1b[0;37;40m" + control_bytes + "\r\n"},
    };
    for (const Case& c : cases) {
        SgrState s = fresh_sgr_state();
        EXPECT_EQ(show(encode(s, c.line)), show(c.written)) << c.name;
    }
    // An arrow or a heart is written as its byte; a digit after it gets a
    // colour change of its own first, in WWIV mode a WWIV code, otherwise an
    // SGR stated in full, so that a reader does not take the two for a code.
    SgrState s = fresh_sgr_state();
    EXPECT_EQ(show(encode(s, text_line(std::string("\x10" "1", 2), 0x07), wwiv_ctrl_p)),
              show(std::string("\x10" "0\x10\x10" "01\r\n")));
    s = fresh_sgr_state();
    EXPECT_EQ(show(encode(s, text_line(std::string("\x03" "1\x03" "x", 4), 0x0F))),
              show(std::string("\x1b[1;37;40m\x03\x1b[1;37;40m1\x03x\r\n")));
}

TEST(WriterEncoder, NextLineStartsAtOnceAfterColumn80) {
    const BufferLine full = text_line(std::string(80, '#'), 0x07);
    const BufferLine next = text_line("n", 0x07);
    EXPECT_EQ(show(encode_lines({full, next})), show("\x1b[0;37;40m" + std::string(80, '#') + "n\r\n"));
}

// ---- save_ansi ---------------------------------------------------------------

constexpr KeyCode yes = 'y', no = 'n';

// A screen with a title row, a menu row, a drawing of every attribute in
// rows 3 to 24 and a status row, so that every row shows whether it came back.
ScreenImage busy_screen() {
    ScreenImage s;
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            const int i = (r - 1) * 80 + (c - 1);
            if (r == 1) s[i] = {static_cast<std::uint8_t>('T'), 0x1F};
            else if (r == 2) s[i] = {static_cast<std::uint8_t>('M'), 0x20};
            else if (r == 25) s[i] = {static_cast<std::uint8_t>('S'), 0x30};
            else s[i] = {static_cast<std::uint8_t>(0x20 + (i * 7) % 200), static_cast<Attr>((i * 37) & 0xFF)};
        }
    return s;
}

std::vector<BufferLine> view_lines(const ScreenImage& s) {
    std::vector<BufferLine> lines(22);
    for (int r = 0; r < 22; ++r) std::copy_n(&s[(r + 2) * 80], 80, lines[r].begin());
    return lines;
}

// Runs save_ansi on the busy screen with the cursor on row `y`.
std::function<void(Drawing&)> save_busy_screen(int y, std::function<void()> before = {}) {
    return [y, before](Drawing& d) {
        fresh_start(d);
        const ScreenImage s = busy_screen();
        puttext(1, 1, 80, 25, s.data());
        d.cur_y = y;
        if (before) before();
        save_ansi(d);
    };
}

ScenarioOptions with_file(const std::string& name, const std::string& content) {
    ScenarioOptions o;
    o.files[name] = content;
    return o;
}

// The files of the working directory other than the given ones: a temporary
// file left behind shows up here.
std::vector<std::string> other_files(const ScenarioResult& r, std::vector<std::string> known) {
    std::vector<std::string> out;
    for (const auto& [name, content] : r.files)
        if (std::find(known.begin(), known.end(), name) == known.end()) out.push_back(name);
    return out;
}

const ScreenImage* wait_showing(const ScenarioResult& r, const std::string& text, int row) {
    for (const ScreenImage& s : r.waits)
        if (row_text(s, row).find(text) != std::string::npos) return &s;
    return nullptr;
}

TEST(SaveAnsi, WritesTheViewAndSaysSoUntilTheNextKey) {
    const auto r = run_scenario({yes, key::enter, no}, [](Drawing& d) {
        fresh_start(d);
        put_text(1, 3, "Hi", 0x0F);  // on the screen only: the save stores the view first
        put_text(1, 4, "there", 0x1E);
        save_ansi(d);
        // The editor leaves the status line off row 25 until its next key.
        EXPECT_TRUE(notice_waiting());
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(show(file_of(r)), show("\x1b[1;37;40mHi\r\n\x1b[33;44mthere\r\n"));
    EXPECT_EQ(row_text(r.screen, 3, 1, 2), "Hi") << "the screen is put back";
    const std::string saved = "Saved SCREEN.ANS (2 lines)";
    EXPECT_EQ(row_text(r.screen, 25), saved + std::string(80 - saved.size(), ' '));
    EXPECT_EQ(cell(r.screen, 80, 25).attr, 0x1F) << "on the prompt line's white on blue";
}

// Lines below the cursor are written as far as the last one that holds a
// cell the trimming keeps, whatever the cursor's line; with nothing below
// it, the cursor in column 1 of line 1 writes line 1 alone.
TEST(SaveAnsi, WritesEveryLineThatHoldsAnythingBelowTheCursor) {
    // n lines of a blank on black each: column 1 is always written.
    const auto blank_lines = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += " \r\n";
        return s;
    };
    const std::string hi = "\x1b[1;37;40mHi\r\n";
    struct Case {
        const char* name;
        std::function<void(Drawing&)> draw;
        std::string expected;
    };
    const Case cases[] = {
        {"the untouched drawing: one line", [](Drawing&) {}, "\x1b[1;37;40m \r\n"},
        {"text far below the cursor, out of view",
         [](Drawing& d) {
             put_text(1, 3, "Hi", 0x0F);
             d.text_buf[200][3] = Cell{'Z', 0x0F};
         },
         hi + blank_lines(199) + "   Z\r\n"},
        {"a blank on blue below the cursor is kept",
         [](Drawing&) {
             put_text(1, 3, "Hi", 0x0F);
             put_text(1, 10, " ", 0x10);
         },
         hi + blank_lines(6) + "\x1b[0;30;44m \r\n"},
        {"blanks on black below the cursor are not written",
         [](Drawing& d) {
             put_text(1, 3, "Hi", 0x0F);
             put_text(1, 10, "   ", 0x8F);
             d.text_buf[100].fill(Cell{' ', 0x07});
         },
         hi},
    };
    for (const Case& c : cases) {
        const auto r = run_scenario({yes, key::enter, no}, [&c](Drawing& d) {
            fresh_start(d);
            c.draw(d);
            save_ansi(d);
        });
        ASSERT_TRUE(r.body_returned) << c.name << r.err;
        EXPECT_EQ(show(file_of(r)), show(c.expected)) << c.name;
    }
}

TEST(SaveAnsi, PromptsOnRow25) {
    const auto r = run_scenario({yes, key::enter, yes, 'c'}, save_busy_screen(1));
    ASSERT_TRUE(r.body_returned) << r.err;
    ASSERT_EQ(r.waits.size(), 4u);
    EXPECT_EQ(row_text(r.waits[0], 25, 1, 60), "Text is saved from beginning to cursors position, save(Y/N) ");
    EXPECT_EQ(row_text(r.waits[1], 25, 1, 12), "SCREEN.ANS__");
    EXPECT_EQ(cell(r.waits[1], 1, 25).attr, 0x1E);
    EXPECT_EQ(row_text(r.waits[2], 25, 1, 36), "Use WWIVANSI whenever possible(Y/N) ");
    EXPECT_EQ(row_text(r.waits[3], 25, 1, 55), "WWIV:Use CTRL-<P>'s(macros), or CTRL-<C>'s(menus etc)? ");
    // The screen is put back; row 25 then says what was saved.
    ScreenImage put_back = busy_screen();
    std::copy_n(r.screen.begin() + 24 * 80, 80, put_back.begin() + 24 * 80);
    EXPECT_EQ(describe_differences(put_back, r.screen), "");
    EXPECT_EQ(row_text(r.screen, 25, 1, 28), "Saved SCREEN.ANS (22 lines) ");
}

// The text before the cursor: with the cursor in column 1 of a line the
// file ends with the line above it, anywhere else on the line with that
// line; lines 1 to 10 hold text, the rest is blank.
TEST(SaveAnsi, NumberOfLinesFollowsTheCursor) {
    struct Case {
        int top, y, x, lines;
    };
    const Case cases[] = {
        {0, 11, 1, 10},   // column 1 of line 11: lines 1 to 10
        {0, 11, 2, 11},   // column 2 of line 11: line 11 too, blank
        {0, 11, 80, 11},
        {10, 5, 1, 14},   // line 15, scrolled
        {10, 5, 40, 15},
        {0, 4, 1, 10},    // above the text's end: all of it still
        {226, 22, 1, 247},
        {226, 22, 80, 248},  // the lowest line the cursor reaches
    };
    for (const Case c : cases) {
        const auto r = run_scenario({yes, key::enter, no}, [c](Drawing& d) {
            fresh_start(d);
            for (int n = 0; n < 10; ++n) {
                char label[16];
                std::snprintf(label, sizeof label, "L%03d", n);
                for (int i = 0; i < 4; ++i) d.text_buf[n][i] = Cell{static_cast<std::uint8_t>(label[i]), 0x0F};
            }
            d.top_line = c.top;
            d.cur_y = c.y;
            d.cur_x = c.x;
            redraw_view(d);
            save_ansi(d);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        std::string expected = "\x1b[1;37;40m";
        for (int n = 0; n < c.lines; ++n) {
            char label[16];
            std::snprintf(label, sizeof label, "L%03d\r\n", n);
            expected += n < 10 ? label : " \r\n";
        }
        EXPECT_EQ(file_of(r), expected) << "d.top_line " << c.top << ", d.cur_y " << c.y << ", d.cur_x " << c.x;
        const std::string said = "Saved SCREEN.ANS (" + std::to_string(c.lines) + " lines)";
        EXPECT_EQ(row_text(r.screen, 25, 1, static_cast<int>(said.size()) + 1), said + " ");
    }
}

TEST(SaveAnsi, NoAtTheFirstQuestionWritesNothing) {
    // Esc answers N.
    for (const KeyCode answer : {no, key::esc}) {
        const auto r = run_scenario({'x', answer}, save_busy_screen(3), with_file("SCREEN.ANS", "old"));
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(file_of(r), "old");
        EXPECT_TRUE(other_files(r, {"SCREEN.ANS"}).empty());
        // Nothing is put back: the question and its answer stay.
        EXPECT_EQ(row_text(r.screen, 25, 1, 61), "Text is saved from beginning to cursors position, save(Y/N)N ");
        EXPECT_EQ(r.info.top, 1);
    }
}

// Esc at the name ends the save there: no WWIV question, no error box,
// nothing written, the screen as it was before the save.
TEST(SaveAnsi, EscAtTheNameCallsTheSaveOff) {
    const auto r = run_scenario({yes, 'a', key::esc}, save_busy_screen(3), with_file("SCREEN.ANS", "old"));
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(r.waits.size(), 3u) << "no question after the name";
    EXPECT_EQ(describe_differences(busy_screen(), r.screen), "");
    EXPECT_EQ(file_of(r), "old");
    EXPECT_TRUE(other_files(r, {"SCREEN.ANS"}).empty());
}

TEST(SaveAnsi, WwivLeadInQuestionTakesLowerCaseAndExtendedKeys) {
    struct Case {
        const char* name;
        std::vector<KeyCode> answer;
        char lead_in;
    };
    const Case cases[] = {
        {"P", {'P'}, 0x10},
        {"p", {'p'}, 0x10},
        {"C", {'C'}, 0x03},
        {"c", {'c'}, 0x03},
        {"Down's scan code is P", {key::down}, 0x10},
        {"F9's scan code is C", {key::f(9)}, 0x03},
        {"others are ignored", {'x', key::enter, key::esc, 'y', key::up, 'c'}, 0x03},
    };
    for (const Case& c : cases) {
        const auto r = run_scenario(keys(std::vector<KeyCode>{yes, key::enter, yes}, c.answer), [](Drawing& d) {
            fresh_start(d);
            put_text(1, 3, "F", 0x07);
            save_ansi(d);
        });
        ASSERT_TRUE(r.body_returned) << c.name << ": " << r.err;
        std::string expected = "?0F\r\n";
        expected[0] = static_cast<char>(c.lead_in);
        EXPECT_EQ(show(file_of(r)), show(expected)) << c.name;
    }
}

TEST(SaveAnsi, SavingTwiceGivesIdenticalFiles) {
    std::vector<KeyCode> second{yes};
    for (int i = 0; i < 10; ++i) second.push_back(key::backspace);
    const auto r = run_scenario(keys(std::vector<KeyCode>{yes, key::enter, no}, second, typed("two.ans"),
                                     std::vector<KeyCode>{key::enter, no}),
                                [](Drawing& d) {
                                    save_busy_screen(22)(d);
                                    save_ansi(d);
                                });
    ASSERT_TRUE(r.body_returned) << r.err;
    ASSERT_TRUE(r.files.count("two.ans"));
    EXPECT_EQ(show(file_of(r)), show(file_of(r, "two.ans")));
    EXPECT_EQ(file_of(r), encode_lines(view_lines(busy_screen())));
}

TEST(SaveAnsi, ReplacesAnExistingFileWithoutAsking) {
    const std::string old(20000, 'o');
    const auto r = run_scenario({yes, key::enter, no}, save_busy_screen(2), with_file("SCREEN.ANS", old));
    ASSERT_TRUE(r.body_returned) << r.err;
    // The busy drawing fills the whole view, so all of it is written.
    EXPECT_EQ(file_of(r), encode_lines(view_lines(busy_screen())));
    EXPECT_TRUE(other_files(r, {"SCREEN.ANS"}).empty());
}

// ---- saves that fail, and what survives a save -----------------------------

// The screen and the cursor row at the moment a write went past the file
// size limit: taken in the limit's signal, in the middle of a save.
ScreenImage screen_at_failed_write;
int cursor_row_at_failed_write = 0;
void note_screen(int) {
    screen_at_failed_write = video_memory();
    cursor_row_at_failed_write = cursor_row();
}

// Each line goes out through the title row: shown there, then read back
// cell by cell through the BIOS, with the cursor on that row, while rows 3
// to 25 stand blank in the prompt's white on blue.
TEST(SaveAnsi, ShowsEachLineOnTheTitleRowWhileItWrites) {
    const auto r = run_scenario({yes, key::enter, no, key::enter}, [](Drawing& d) {
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        save_busy_screen(22, [old] {
            std::signal(SIGXFSZ, note_screen);
            const rlimit limit{1000, old.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limit);
        })(d);
        setrlimit(RLIMIT_FSIZE, &old);
        std::ofstream out("at-failed-write", std::ios::binary);
        out.write(reinterpret_cast<const char*>(screen_at_failed_write.data()), sizeof screen_at_failed_write);
        out << static_cast<char>(cursor_row_at_failed_write);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    const std::string taken = file_of(r, "at-failed-write");
    ASSERT_EQ(taken.size(), sizeof(ScreenImage) + 1) << "the write never failed";
    ScreenImage s;
    std::memcpy(s.data(), taken.data(), sizeof s);
    EXPECT_EQ(taken.back(), 1) << "the cursor stands on the title row";
    const ScreenImage busy = busy_screen();
    int shown = -1;  // the drawing's row whose line the title row shows
    for (int row = 3; row <= 24 && shown < 0; ++row)
        if (std::equal(s.begin(), s.begin() + 80, busy.begin() + (row - 1) * 80)) shown = row;
    EXPECT_GT(shown, 3) << "a line past the first, as the file filled: " << row_text(s, 1);
    EXPECT_EQ(row_text(s, 2), row_text(busy, 2)) << "the menu row stays";
    for (int row = 3; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) ASSERT_EQ(cell(s, col, row), (Cell{' ', 0x1F})) << col << "," << row;
}

TEST(SaveAnsi, AWriteFailingPartWayLeavesTheOldFileAndSaysSo) {
    const std::string old = "the old drawing\r\n";
    const auto r = run_scenario({yes, key::enter, no, key::enter}, save_busy_screen(22, [] {
                                    // Writes past 1000 bytes fail with EFBIG, even for root.
                                    std::signal(SIGXFSZ, SIG_IGN);
                                    const rlimit limit{1000, 1000};
                                    setrlimit(RLIMIT_FSIZE, &limit);
                                }),
                                with_file("SCREEN.ANS", old));
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(file_of(r), old);
    EXPECT_TRUE(other_files(r, {"SCREEN.ANS"}).empty()) << "the temporary file is removed";
    const ScreenImage* box = wait_showing(r, "Drive not ready!", 15);
    ASSERT_NE(box, nullptr);
    // The screen is back before the box opens: outside the box it is the
    // drawing as it was, and closing the box leaves the whole of it.
    ScreenImage expected = busy_screen();
    for (int row = 14; row <= 18; ++row)
        for (int c = 19; c <= 51; ++c) expected[(row - 1) * 80 + c - 1] = cell(*box, c, row);
    EXPECT_EQ(describe_differences(expected, *box), "");
    EXPECT_EQ(describe_differences(busy_screen(), r.screen), "");
}

TEST(SaveAnsi, NameThatCannotBeCreatedShowsTheErrorAndPutsNothingBack) {
    const auto r = run_scenario(keys(std::vector<KeyCode>{yes}, std::vector<KeyCode>(10, key::backspace),
                                     typed("/no/such/dir/x.ans"),
                                     std::vector<KeyCode>{key::enter, no, key::enter}),
                                save_busy_screen(3));
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_TRUE(r.files.empty());
    ASSERT_NE(wait_showing(r, "Drive not ready!", 15), nullptr);
    EXPECT_EQ(row_text(r.screen, 25, 1, 30), "Use WWIVANSI whenever possible");
}

// Runs a save in a scenario and then writes what the body finds out about
// the files into report.txt.
std::function<void(Drawing&)> save_and_report(std::function<void()> before, std::function<std::string()> report) {
    return [before, report](Drawing& d) {
        save_busy_screen(1, before)(d);
        std::ofstream("report.txt") << report();
    };
}

std::string mode_of(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return "missing";
    char s[16];
    std::snprintf(s, sizeof s, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return s;
}

TEST(SaveAnsi, PermissionBitsSurvive) {
    struct Case {
        const char* name;
        bool exists;
        unsigned mode_or_umask;
        const char* mode;
    };
    const Case cases[] = {
        {"an existing file keeps its bits", true, 0604, "0604"},
        {"another set", true, 0660, "0660"},
        {"a new file is 0666 less the umask", false, 027, "0640"},
    };
    for (const Case& c : cases) {
        ScenarioOptions o;
        if (c.exists) o.files["SCREEN.ANS"] = "old";
        const auto r = run_scenario({yes, key::enter, no},
                                    save_and_report(
                                        [c] {
                                            if (c.exists)
                                                chmod("SCREEN.ANS", c.mode_or_umask);
                                            else
                                                umask(c.mode_or_umask);
                                        },
                                        [] { return mode_of("SCREEN.ANS"); }),
                                    o);
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(file_of(r, "report.txt"), c.mode) << c.name;
        EXPECT_NE(file_of(r), "old") << c.name;
    }
}

TEST(SaveAnsi, ASymbolicLinkStaysALinkAndItsFileIsReplaced) {
    // A relative link into another directory: the file it points to is the
    // one replaced, and nothing is left beside it.
    const auto r = run_scenario({yes, key::enter, no},
                                save_and_report(
                                    [] {
                                        std::filesystem::create_directory("art");
                                        std::ofstream("art/real.ans") << "old";
                                        chmod("art/real.ans", 0640);
                                        std::filesystem::create_symlink("art/real.ans", "SCREEN.ANS");
                                    },
                                    [] {
                                        std::string s = std::filesystem::is_symlink("SCREEN.ANS") ? "link " : "file ";
                                        s += std::filesystem::read_symlink("SCREEN.ANS").string() + " ";
                                        s += mode_of("art/real.ans");
                                        for (const auto& e : std::filesystem::directory_iterator("art"))
                                            s += " " + e.path().filename().string();
                                        return s;
                                    }));
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(file_of(r, "report.txt"), "link art/real.ans 0640 real.ans");
    EXPECT_EQ(file_of(r), encode_lines(view_lines(busy_screen())));
}

}  // namespace
