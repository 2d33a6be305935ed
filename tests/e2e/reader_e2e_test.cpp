// The reader against a real terminal. The same bytes are loaded by the reader
// (in a scenario) and played into an 80-column tmux pane, code page 437 bytes
// turned into their glyphs outside escape sequences, and the two pictures are
// compared cell for cell. Then the real program loads sample art in tmux and
// shows what the reader drew.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "files.h"
#include "ansi/reader.h"
#include "editor/drawing.h"
#include "keys.h"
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

// The file as a terminal has to get it to show what the reader means by it:
// glyphs as UTF-8, byte 0 and the bell left out, colour sequences as they
// are, the moves where the reader puts the cursor. A WWIV lead-in that no
// digit follows is the glyph it shows (a heart or an arrow); a WWIV colour
// has no terminal form here and gives nullopt.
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
std::optional<std::string> terminal_bytes(const std::string& file) {
    std::string out;
    PcCursor pc;
    const auto is_final = [](unsigned char c) { return c >= 'A' && c <= 0x7F && c != '['; };
    for (std::size_t i = 0; i < file.size(); ++i) {
        // Back from row 23 at the lowest view: the terminal goes there too.
        const int line = pc.line;
        pc.follow();
        if (pc.line != line) out += pc.position();
        const auto b = static_cast<unsigned char>(file[i]);
        if ((b == 3 || b == 16) && i + 1 < file.size() && file[i + 1] >= '0' && file[i + 1] <= '8') {
            return std::nullopt;
        } else if (b == 0x1B) {
            // ESC and a byte other than "[" draw nothing and do nothing.
            std::size_t end = i + 1;
            if (end >= file.size() || file[end] != '[') {
                i = end;
                continue;
            }
            for (++end; end < file.size() && !is_final(static_cast<unsigned char>(file[end]));) ++end;
            if (end >= file.size()) break;
            const std::string params = file.substr(i + 2, end - i - 2);
            const char command = file[end];
            i = end;
            if (params.find_first_not_of("0123456789;") != std::string::npos) {
                if (command == 'm') return std::nullopt;  // not expected in the samples
                continue;
            }
            const int n = std::atoi(params.c_str()), count = n == 0 ? 1 : n;
            const auto semicolon = params.find(';');
            const int m = semicolon == std::string::npos ? 0 : std::atoi(params.c_str() + semicolon + 1);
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
            case 'J':
                // The whole load window, and the cursor to its top-left.
                if (n == 2) {
                    pc.move_to(1, 1);
                    out += pc.position() + "\x1b[J";
                }
                break;
            case 'K':
            case 'k': out += "\x1b[K"; break;
            case 'm': out += file.substr(i - params.size() - 2, params.size() + 3); break;
            default: break;
            }
            if (moved) out += pc.position();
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
            append_utf8(out, cp437_glyph(b));
            if (++pc.col > 80) {
                pc.col = 1, ++pc.line;
                out += "\r\n";
            }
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
    return run_scenario({key::Enter}, [] { load_ansi(); }, o);
}

// Every sample, loaded by the reader and played into a terminal, shows the
// same cells. Where the reader parts from a terminal on purpose (the wrap
// after column 80, moves past an edge, the row offset, scrolling), the bytes
// played carry out the reader's rule (see terminal_bytes), so the terminal
// draws what the reader should have drawn. The prompt line, screen row 25, is
// in the load window but not in the drawing: it is checked on its own, and
// keeps the name field unless the file blanks the window.
TEST(ReaderInTerminal, SampleArtLooksAsInARealTerminal) {
    const auto files = sample_files();
    ASSERT_FALSE(files.empty()) << "no samples in " << GLYPHMERE_SAMPLES_DIR;
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string file = read_file(path);
        const ScenarioResult r = load(file);
        ASSERT_TRUE(r.body_returned) << r.err;
        const std::optional<std::string> played = terminal_bytes(file);
        ASSERT_TRUE(played) << "a sample with WWIV colours or sequences the comparison does not know";

        const std::vector<BufferLine> drawing = drawing_after(r);
        const Screen s = play_in_terminal(*played, static_cast<int>(drawing.size()) + 1);
        ASSERT_TRUE(s.matched);
        EXPECT_EQ(count_differences(drawing, s, 1), 0) << s.dump() << "top_line " << r.editor.top_line;

        const bool blanked = file.find("\x1b[2J") != std::string::npos;
        EXPECT_EQ(row_text(r.screen, 25, 1, 12), blanked ? std::string(12, ' ') : "SCREEN.ANS__")
            << "the prompt line";
    }
}

// Alt-L in the real program: the drawing window shows what the reader drew
// in a scenario (which the test above ties to a terminal), and the status
// line the cursor where the reader left it.
TEST(ReaderInTerminal, ProgramLoadsSampleArtWithAltL) {
    for (const char* name : {"43-nslv1.ans", "fil-ping.ans"}) {
        SCOPED_TRACE(name);
        const std::string file = read_file(std::filesystem::path(GLYPHMERE_SAMPLES_DIR) / name);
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
}

}  // namespace
