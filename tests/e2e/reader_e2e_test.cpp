// The reader against a real terminal. The same bytes are loaded by the reader
// (in a scenario) and played into an 80-column tmux pane, code page 437 bytes
// turned into their glyphs outside escape sequences, and the two pictures are
// compared cell for cell, for the test art and the real samples. Then the
// real program loads art in tmux and shows what the reader drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files.h"
#include "ansi/reader.h"
#include "editor/drawing.h"
#include "script_keys.h"
#include "scenario.h"
#include "term/cp437.h"
#include "tmux.h"

namespace {

constexpr int load_top = 3;
constexpr char rendered_marker[] = "#rendered#";


// What the reader does to the cursor, followed here so that a terminal can be
// told where to draw: the drawing line and column of the cursor and the view
// position (top_line). The terminal is a pane tall enough for the whole
// drawing, so that nothing scrolls there, and gets every move as an absolute
// position.
struct PcCursor {
    int line = 0, col = 1, top = 0;
    int saved_x = 0, saved_y = 0;

    int row() const { return line - top + 1; }  // in the load window
    int offset() const { return top < 20 ? top : 0; }
    // A cursor on the load window's row 23 scrolls the view, or at the lowest
    // view goes back to row 22, before the next byte.
    void follow() {
        if (row() == 23) {
            if (top < max_top_line)
                ++top;
            else
                --line;
        }
    }
    // A move to a load window position; one outside it is ignored.
    bool move_to(int x, int y) {
        if (x < 1 || x > 80 || y < 1 || y > 23) return false;
        col = x, line = top + y - 1;
        return true;
    }
    std::string position() const { return "\x1b[" + std::to_string(line + 1) + ";" + std::to_string(col) + "H"; }
};

// A parameter as the escape interpreter reads it: white space skipped, a
// sign, digits up to the first other character, cut to 16 bits.
int parameter(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13))) ++i;
    const bool minus = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = (v * 10 + (text[i] - '0')) & 0xFFFF;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(minus ? -v : v));
}

std::vector<int> parameters(const std::string& part) {
    std::vector<int> out;
    std::string text;
    for (char c : part) {
        if (c != ';') {
            text += c;
            continue;
        }
        out.push_back(parameter(text));
        text.clear();
    }
    if (!text.empty()) out.push_back(parameter(text));
    return out;
}

// The colour of a PC attribute: colour digits map through "04261537" both ways.
std::string sgr_for(Attr a) {
    constexpr char map[] = "04261537";
    std::string s = "\x1b[0";
    if (a & 0x08) s += ";1";
    if (a & 0x80) s += ";5";
    return s + ";3" + map[a & 7] + ";4" + map[(a >> 4) & 7] + "m";
}

// What a colour sequence makes of the load attribute.
Attr apply_sgr(Attr a, std::vector<int> codes) {
    constexpr int pc_colour[] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (codes.empty()) codes.push_back(0);
    for (int code : codes) {
        if (code == 0) a = 7;
        else if (code == 1) a |= 0x08;
        else if (code == 5) a |= 0x80;
        else if (code == 7) a = static_cast<Attr>((a & 0x88) | (a & 7) << 4 | (a >> 4 & 7));
        else if (code == 8) a = 0;
        else if (code >= 30 && code <= 37) a = static_cast<Attr>((a & 0xF8) | pc_colour[code - 30]);
        else if (code >= 40 && code <= 47) a = static_cast<Attr>((a & 0x8F) | pc_colour[code - 40] << 4);
    }
    return a;
}

// The file as a terminal has to get it to show what the reader means by it:
// glyphs as UTF-8, byte 0 and the bell left out, every colour, the file's
// and the WWIV codes', as a full colour sequence for the attribute the
// reader draws in, the moves where the reader puts the cursor. A WWIV lead-in
// that no digit follows is the glyph it shows (a heart or an arrow), and the
// byte after it goes its own way. Colours are followed as the reader keeps
// them: sequences build the load attribute, the text attribute is the
// prompt's at the start, a WWIV code's after one, and the load attribute
// again after any sequence.
//
// The reader parts from a terminal on purpose in these, which the cursor
// above carries out:
//  - the PC wraps as soon as column 80 is written, a terminal only at the
//    next glyph, so 80 glyphs and CR LF leave an empty row on the PC;
//  - a move past the load window's edge is ignored on the PC, while a
//    terminal stops at the edge;
//  - rows named by the file are counted with the row offset once the view
//    has scrolled (below 20 lines);
//  - the load window scrolls the drawing window, and the lines that leave it
//    are kept in the buffer.
std::string terminal_bytes(const std::string& file) {
    constexpr Attr wwiv_attrs[] = {7, 11, 14, 5, 31, 2, 140, 9, 7};
    std::string out;
    PcCursor pc;
    Attr load_attr = 0, attr = 14;
    int shown = -1;  // the attribute the terminal draws in
    const auto in_colour = [&] {
        if (shown != attr) out += sgr_for(attr), shown = attr;
    };
    const auto draw = [&](unsigned char glyph) {
        in_colour();
        append_utf8(out, cp437_glyph(glyph));
        if (++pc.col > 80) {
            pc.col = 1, ++pc.line;
            out += "\r\n";
        }
    };
    const auto is_final = [](unsigned char c) { return c >= 'A' && c <= 0x7F && c != '['; };
    for (std::size_t i = 0; i < file.size(); ++i) {
        // Back from row 23 at the lowest view: the terminal goes there too.
        const int line = pc.line;
        pc.follow();
        if (pc.line != line) out += pc.position();
        const auto b = static_cast<unsigned char>(file[i]);
        if (b == 3 || b == 16) {
            if (i + 1 < file.size() && file[i + 1] >= '0' && file[i + 1] <= '8') {
                attr = wwiv_attrs[file[i + 1] - '0'];
                ++i;
            } else {
                draw(b);
            }
        } else if (b == 0x1B) {
            // ESC and a byte other than "[" draw nothing and do nothing.
            std::size_t end = i + 1;
            if (end >= file.size()) break;
            if (file[end] != '[') {
                i = end;
                attr = load_attr;
                continue;
            }
            for (++end; end < file.size() && !is_final(static_cast<unsigned char>(file[end]));) ++end;
            if (end >= file.size()) break;
            const std::vector<int> p = parameters(file.substr(i + 2, end - i - 2));
            const char command = file[end];
            i = end;
            const int n = p.empty() ? 0 : p[0], count = n == 0 ? 1 : n, m = p.size() < 2 ? 0 : p[1];
            bool moved = false;
            switch (command) {
            case 'A': moved = pc.move_to(pc.col, pc.row() - count); break;
            case 'B': moved = pc.move_to(pc.col, pc.row() + count); break;
            case 'C': moved = pc.move_to(pc.col + count, pc.row()); break;
            case 'D': moved = pc.move_to(pc.col - count, pc.row()); break;
            case 'H':
            case 'f': moved = pc.move_to(m, n - pc.offset()); break;
            case 's': pc.saved_x = pc.col, pc.saved_y = pc.row(); break;
            case 'u': moved = pc.move_to(pc.saved_x, pc.saved_y); break;
            // Erased as blanks written out: tmux leaves cells that were only
            // erased out of what it shows of a line.
            case 'J':
                // The whole load window, and the cursor to its top-left.
                if (n == 2) {
                    in_colour();
                    for (int row = 1; row <= 23; ++row) {
                        pc.move_to(1, row);
                        out += pc.position() + std::string(80, ' ');
                    }
                    pc.move_to(1, 1);
                    out += pc.position();
                }
                break;
            case 'K':
            case 'k':
                in_colour();
                out += std::string(static_cast<std::size_t>(81 - pc.col), ' ') + pc.position();
                break;
            case 'm': load_attr = apply_sgr(load_attr, p); break;
            default: break;
            }
            if (moved) out += pc.position();
            attr = load_attr;
            continue;
        } else if (b == 13) {
            pc.col = 1;
            out += '\r';
        } else if (b == 10) {
            ++pc.line;
            out += '\n';
        } else if (b == 8) {
            if (pc.col > 1) --pc.col;
            out += '\b';
        } else if (b != 0 && b != 7) {
            draw(b);
        }
    }
    return out;
}

// The bytes played into a pane `rows` high, with output processing off so a
// line feed stays a line feed; a marker written on the last row afterwards
// tells when tmux has taken in everything before it.
Screen play_in_terminal(const std::string& bytes, int rows) {
    const std::string dir = make_temp_dir("reader-e2e");
    const std::string played = dir + "/played";
    std::ofstream(played, std::ios::binary) << bytes << "\x1b[" << rows << ";1H" << rendered_marker;
    Tmux t(80, rows);
    Screen s;
    if (t.start("stty -opost && cat " + Tmux::quote(played) + " && exec sleep 600", dir))
        s = t.wait_for([](const Screen& sc) { return sc.text(sc.height).find(rendered_marker) != std::string::npos; },
                       "the played file");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return s;
}

// A blank shows only its background; anything else shows glyph and colours.
bool shows_the_same(Cell want, const ScreenCell& got) {
    const bool blank = want.ch == ' ' || want.ch == 0 || want.ch == 255;
    if (blank) return (got.byte() == ' ' || got.byte() == 255) && got.pc_bg() == ((want.attr >> 4) & 7);
    return got.byte() == want.ch && got.attr() == want.attr;
}

// Compares `lines` against pane rows first_row on; returns the count of
// differing cells, reporting the first few.
int count_differences(const std::vector<BufferLine>& lines, const Screen& s, int first_row) {
    int wrong = 0;
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (int c = 1; c <= 80; ++c) {
            const Cell want = lines[l][c - 1];
            const ScreenCell& got = s.cell(c, first_row + static_cast<int>(l));
            if (!shows_the_same(want, got) && ++wrong <= 12) {
                char line[128];
                std::snprintf(line, sizeof line, "drawing line %zu col %d: the reader has %02X/%02X, the terminal %02X/%02X",
                              l, c, want.ch, want.attr, got.byte() & 0xFF, got.attr());
                ADD_FAILURE() << line;
            }
        }
    return wrong;
}

// The drawing after a load: the lines that scrolled out of view from the
// buffer, then the 22 rows of the drawing window.
std::vector<BufferLine> drawing_after(const ScenarioResult& r) {
    std::vector<BufferLine> out(r.text_buf.begin(), r.text_buf.begin() + r.editor.top_line);
    for (int row = 0; row < view_rows; ++row) {
        BufferLine line;
        std::copy_n(r.screen.begin() + (row + load_top - 1) * 80, 80, line.begin());
        out.push_back(line);
    }
    return out;
}

ScenarioResult load(const std::string& bytes) {
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = bytes;
    return run_scenario({key::enter}, [] { load_ansi(); }, o);
}

// Loaded by the reader and played into a terminal, each file shows the same
// cells. Where the reader parts from a terminal on purpose (the wrap after
// column 80, moves past an edge, the row offset, scrolling), the bytes played
// carry out the reader's rule (see terminal_bytes), so the terminal draws
// what the reader should have drawn. The prompt line, screen row 25, is in
// the load window but not in the drawing: it is checked on its own, and keeps
// the name field unless the file blanks the window.
void expect_each_as_in_a_terminal(const std::vector<std::filesystem::path>& files) {
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string file = read_file(path);
        const ScenarioResult r = load(file);
        ASSERT_TRUE(r.body_returned) << r.err;

        const std::vector<BufferLine> drawing = drawing_after(r);
        const Screen s = play_in_terminal(terminal_bytes(file), static_cast<int>(drawing.size()) + 1);
        ASSERT_TRUE(s.matched);
        EXPECT_EQ(count_differences(drawing, s, 1), 0) << s.dump() << "top_line " << r.editor.top_line;

        const bool blanked = file.find("\x1b[2J") != std::string::npos;
        EXPECT_EQ(row_text(r.screen, 25, 1, 12), blanked ? std::string(12, ' ') : "SCREEN.ANS__")
            << "the prompt line";
    }
}

TEST(ReaderInTerminal, TestArtLooksAsInARealTerminal) {
    const auto files = art_files();
    ASSERT_FALSE(files.empty()) << "no test art in " << GLYPHMERE_ART_DIR;
    expect_each_as_in_a_terminal(files);
}

TEST(ReaderInTerminal, SampleArtLooksAsInARealTerminal) {
    const auto files = sample_files();
    if (files.empty()) GTEST_SKIP() << no_samples_reason();
    expect_each_as_in_a_terminal(files);
}

// Alt-L in the real program: the drawing window shows what the reader drew
// in a scenario (which the tests above tie to a terminal), and the status
// line the cursor where the reader left it.
void expect_program_loads(const std::filesystem::path& path) {
    SCOPED_TRACE(path.filename().string());
    const std::string file = read_file(path);
    ASSERT_FALSE(file.empty());
    const ScenarioResult r = load(file);
    ASSERT_TRUE(r.body_returned) << r.err;

    const std::string dir = make_temp_dir("reader-e2e");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/SCREEN.ANS", std::ios::binary) << file;
    Tmux t;
    ASSERT_TRUE(start_in_editor(t, dir));
    t.keys({"M-l"});
    ASSERT_TRUE(t.wait_for_text("SCREEN.ANS___").matched);
    t.keys({"Enter"});
    char status[32];
    std::snprintf(status, sizeof status, "X:%d Y:%d P:%d", r.editor.cur_x, r.editor.top_line + r.editor.cur_y,
                  r.editor.top_line / 25);
    const Screen s = t.wait_for_text(status);
    ASSERT_TRUE(s.matched);
    const std::vector<BufferLine> drawing = drawing_after(r);
    const std::vector<BufferLine> view(drawing.end() - view_rows, drawing.end());
    EXPECT_EQ(count_differences(view, s, load_top), 0) << s.dump();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A picture that fills the view, and a file that scrolls it to the end.
TEST(ReaderInTerminal, ProgramLoadsTestArtWithAltL) {
    for (const char* name : {"colour-logo.ans", "scroll-past-249-lines.ans"})
        expect_program_loads(std::filesystem::path(GLYPHMERE_ART_DIR) / name);
}

TEST(ReaderInTerminal, ProgramLoadsSampleArtWithAltL) {
    if (sample_files().empty()) GTEST_SKIP() << no_samples_reason();
    for (const char* name : {"43-nslv1.ans", "fil-ping.ans"})
        expect_program_loads(std::filesystem::path(GLYPHMERE_SAMPLES_DIR) / name);
}

}  // namespace
