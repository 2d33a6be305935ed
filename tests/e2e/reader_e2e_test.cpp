// The reader against a real terminal. The same bytes are loaded by the reader
// (in a scenario) and played into an 80-column tmux pane, code page 437 bytes
// turned into their glyphs outside escape sequences, and the two pictures are
// compared cell for cell, for the test art and the real samples. Then the
// real program loads art in tmux and shows what the reader drew.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"
#include "ansi/escape.h"
#include "ansi/reader.h"
#include "editor/drawing.h"
#include "palette.h"
#include "script_keys.h"
#include "scenario.h"
#include "term/cp437.h"
#include "tmux.h"

namespace {

constexpr int load_top = 3;
constexpr char rendered_marker[] = "#rendered#";


// How much of a file is art: what comes before a SAUCE record that ends it
// (and the comment block the record announces, when it is there), and
// before end-of-file padding: a Ctrl-Z followed by nothing but Ctrl-Z, CR,
// LF and blanks.
std::size_t art_length(const std::string& file) {
    std::size_t end = file.size();
    if (end >= 128 && file.compare(end - 128, 7, "SAUCE00") == 0) {
        const std::size_t comments = static_cast<unsigned char>(file[end - 128 + 104]);
        end -= 128;
        const std::size_t block = comments ? 5 + 64 * comments : 0;
        if (block && end >= block && file.compare(end - block, 5, "COMNT") == 0) end -= block;
    }
    std::size_t art = end;
    for (std::size_t i = end; i > 0 && std::string_view("\x1a\r\n ").find(file[i - 1]) != std::string_view::npos; --i)
        if (file[i - 1] == '\x1a') art = i - 1;
    return art;
}

// Where the reader puts the cursor, followed here so that the terminal can
// be told where the PC's own rules put it. The pane is the whole drawing,
// one row per line, so the rows a file names are the pane's rows and tmux
// carries out the moves itself (their defaults and the stops at the edges
// included); the cursor is followed only for what a terminal does not have:
// the PC's wrap as soon as column 80 is written, line feeds that end the
// line, the saved place, and the place below the drawing's last line where
// output is dropped.
struct PcCursor {
    int line = 0, col = 1;  // lines from buffer_lines on are below the drawing
    int saved_line = 0, saved_col = 1;

    bool below() const { return line >= buffer_lines; }
    void go_to(int to_line, int to_col) {
        line = std::clamp(to_line, 0, buffer_lines - 1);
        col = std::clamp(to_col, 1, 80);
    }
    // Up, or back to a saved place: below the drawing the cursor keeps
    // counting lines as over a longer picture.
    void go_to_or_below(int to_line, int to_col) {
        if (to_line < buffer_lines) return go_to(to_line, to_col);
        line = to_line, col = std::clamp(to_col, 1, 80);
    }
    std::string position() const { return "\x1b[" + std::to_string(line + 1) + ";" + std::to_string(col) + "H"; }
    // The end of a line, or the wrap after column 80: from the last line the
    // cursor goes below the drawing.
    std::string next_line() {
        col = 1;
        return ++line >= buffer_lines ? "" : "\r\n";
    }
};

// A parameter as the escape interpreter reads it, from its first nine
// characters: white space skipped, a sign, digits up to the first other
// character, clamped to 16 bits.
int parameter(std::string text) {
    if (text.size() > 9) text.resize(9);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= 9 && text[i] <= 13))) ++i;
    const bool minus = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
    return static_cast<int>(std::clamp(minus ? -v : v, -32768L, 32767L));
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

// A colour as the terminal is told it: a PC colour, or an extended colour
// passed on as the file gave it (an entry of the 256-colour palette, or RGB
// with the flag below), which tmux keeps and the capture is mapped back from.
constexpr int rgb_flag = 1 << 24;

// The attribute the reader draws in, and for each half the extended colour
// it came from while nothing else has changed that half; whether the
// negative image is on, and (the file's, not the pen's) iCE colours.
struct Pen {
    Attr attr = 7;
    int fg_extended = -1, bg_extended = -1;
    bool negative = false;
    bool ice = false;

    void set(Attr a) { attr = a, fg_extended = bg_extended = -1; }
    void background(int pc) {
        attr = static_cast<Attr>((attr & 0x8F) | (pc & 7) << 4);
        if (ice) attr = static_cast<Attr>((attr & 0x7F) | (pc & 8 ? 0x80 : 0));
    }
    void extended(bool foreground, int colour, int rgb) {
        if (foreground) {
            attr = static_cast<Attr>((attr & 0xF0) | nearest_pc_colour(rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF, 16));
            fg_extended = colour;
        } else {
            background(nearest_pc_colour(rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF, ice ? 16 : 8));
            // In iCE colours the nearest of the sixteen goes as the PC colour
            // it is, its bright half as the blink bit: the capture could not
            // map an extended background back to a bright one.
            bg_extended = ice ? -1 : colour;
        }
    }
    // The whole colour as one sequence: PC colours through "04261537" both
    // ways, bright as bold unless the foreground is an extended colour. The
    // negative image goes as the colours it swaps, in PC colours.
    std::string sgr() const {
        if (negative) {
            const int fg = attr & 15, bg = attr >> 4 & 7, blink = attr & 0x80;
            Pen swapped;
            swapped.attr = ice ? static_cast<Attr>((blink ? bg | 8 : bg) | (fg & 7) << 4 | (fg & 8 ? 0x80 : 0))
                               : static_cast<Attr>(bg | (fg & 7) << 4 | blink);
            return swapped.sgr();
        }
        constexpr char map[] = "04261537";
        const auto part = [](int extended, int base, char digit) {
            if (extended < 0) return std::string(";") + static_cast<char>('0' + base / 10) + digit;
            if (extended & rgb_flag)
                return ";" + std::to_string(base / 10 * 10 + 8) + ";2;" + std::to_string(extended >> 16 & 0xFF) + ";" +
                       std::to_string(extended >> 8 & 0xFF) + ";" + std::to_string(extended & 0xFF);
            return ";" + std::to_string(base / 10 * 10 + 8) + ";5;" + std::to_string(extended);
        };
        std::string s = "\x1b[0";
        if ((attr & 0x08) && fg_extended < 0) s += ";1";
        if (attr & 0x80) s += ";5";
        return s + part(fg_extended, 30, map[attr & 7]) + part(bg_extended, 40, map[(attr >> 4) & 7]) + "m";
    }
    bool operator==(const Pen&) const = default;
};

// What a colour sequence makes of the pen.
void apply_sgr(Pen& pen, std::vector<int> codes) {
    constexpr int pc_colour[] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (codes.empty()) codes.push_back(0);
    const auto channels_ok = [](int r, int g, int b) { return r >= 0 && r < 256 && g >= 0 && g < 256 && b >= 0 && b < 256; };
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const int code = codes[i];
        Attr& a = pen.attr;
        if (code == 0) pen.set(7), pen.negative = false;
        else if (code == 1) a |= 0x08, pen.fg_extended = -1;
        else if (code == 5) a |= 0x80;
        else if (code == 7) pen.negative = true;
        else if (code == 27) pen.negative = false;
        else if (code == 8) pen.set(0);
        else if (code >= 30 && code <= 37) a = static_cast<Attr>((a & 0xF8) | pc_colour[code - 30]), pen.fg_extended = -1;
        else if (code >= 40 && code <= 47) a = static_cast<Attr>((a & 0x8F) | pc_colour[code - 40] << 4), pen.bg_extended = -1;
        else if (code >= 90 && code <= 97) a = static_cast<Attr>((a & 0xF0) | pc_colour[code - 90] | 8), pen.fg_extended = -1;
        else if (code >= 100 && code <= 107) pen.background(pc_colour[code - 100] | 8), pen.bg_extended = -1;
        else if (code == 38 || code == 48) {
            const bool fg = code == 38;
            const std::size_t left = codes.size() - i - 1;
            if (left == 0) continue;
            if (codes[i + 1] == 5) {
                if (left >= 2 && codes[i + 2] >= 0 && codes[i + 2] < 256) pen.extended(fg, codes[i + 2], palette256_rgb(codes[i + 2]));
                i += std::min<std::size_t>(2, left);
            } else if (codes[i + 1] == 2) {
                if (left >= 4 && channels_ok(codes[i + 2], codes[i + 3], codes[i + 4])) {
                    const int rgb = codes[i + 2] << 16 | codes[i + 3] << 8 | codes[i + 4];
                    pen.extended(fg, rgb_flag | rgb, rgb);
                }
                i += std::min<std::size_t>(4, left);
            } else {
                i += 1;
            }
        }
    }
}

// The file as a terminal has to get it to show what the reader means by it:
// the art before its end-of-file byte and SAUCE trailer, glyphs as UTF-8,
// byte 0 and the bell left out, every colour (the file's, the WWIV codes'
// and the 24-bit t form's) as a whole colour sequence for the pen the reader
// draws in, the moves as the reader reads their numbers. A WWIV lead-in that
// no digit follows is the glyph it shows (a heart or an arrow), and the
// byte after it goes its own way. Colours are followed as the reader keeps
// them: sequences build the load attribute, which starts light grey on
// black, the text attribute is a WWIV code's after one, and the load
// attribute again after any sequence.
std::string terminal_bytes(std::string file) {
    file.resize(art_length(file));
    constexpr Attr wwiv_attrs[] = {7, 11, 14, 5, 31, 2, 140, 9, 7};
    std::string out;
    PcCursor pc;
    Pen load_pen, pen;
    std::optional<Pen> shown;  // the pen the terminal draws in
    const auto in_colour = [&] {
        if (shown != pen) out += pen.sgr(), shown = pen;
    };
    const auto draw = [&](unsigned char glyph) {
        if (pc.below()) {
            if (++pc.col > 80) pc.next_line();
            return;
        }
        in_colour();
        append_utf8(out, cp437_glyph(glyph));
        if (++pc.col > 80) out += pc.next_line();
    };
    const auto is_final = [](unsigned char c) { return c >= 'A' && c <= 0x7F && c != '['; };
    for (std::size_t i = 0; i < file.size(); ++i) {
        const auto b = static_cast<unsigned char>(file[i]);
        if (b == 3 || b == 16) {
            if (i + 1 < file.size() && file[i + 1] >= '0' && file[i + 1] <= '8') {
                pen.set(wwiv_attrs[file[i + 1] - '0']);
                pen.negative = false;
                ++i;
            } else {
                draw(b);
            }
        } else if (b == 0x1B) {
            // ESC and a byte other than "[" draw nothing and do nothing, but
            // a string (OSC, DCS, APC, PM, SOS) draws nothing up to BEL, ST
            // or another ESC, for 64 KB at the most.
            std::size_t end = i + 1;
            if (end >= file.size()) break;
            if (file[end] != '[') {
                i = end;
                pen = load_pen;
                if (std::string_view("]P_^X").find(file[end]) != std::string_view::npos) {
                    std::size_t j = end + 1;
                    for (std::size_t swallowed = 0; j < file.size() && swallowed < 64 * 1024; ++j, ++swallowed) {
                        if (file[j] == '\x07') break;
                        if (file[j] == '\x1b') {
                            if (j + 1 < file.size() && file[j + 1] == '\\') ++j;
                            else --j;  // the ESC starts a sequence of its own
                            break;
                        }
                    }
                    i = j;
                }
                continue;
            }
            for (++end; end < file.size() && !is_final(static_cast<unsigned char>(file[end]));) ++end;
            if (end >= file.size()) break;
            const std::string text = file.substr(i + 2, end - i - 2);
            const std::vector<int> p = parameters(text);
            const char command = file[end];
            i = end;
            if (text == "?33" && (command == 'h' || command == 'l')) {
                load_pen.ice = command == 'h';
                pen = load_pen;
                continue;
            }
            // ANSI music: text up to a Ctrl-N within 256 bytes draws nothing.
            if (text.empty() && (command == 'M' || command == 'N')) {
                std::size_t j = i + 1;
                while (j < file.size() && j - i <= 256 && file[j] >= ' ' && file[j] <= '~') ++j;
                if (j < file.size() && j - i <= 257 && file[j] == '\x0e') i = j;
                pen = load_pen;
                continue;
            }
            const int n = p.empty() ? 0 : p[0], count = n == 0 ? 1 : n, m = p.size() < 2 ? 0 : p[1];
            const bool was_below = pc.below();
            // The move as tmux is to carry it out itself; a count the
            // reader takes as negative goes the other way.
            std::string move;
            const auto relative = [&](char forward, char back, int by) {
                move = "\x1b[" + std::to_string(std::abs(by)) + (by < 0 ? back : forward);
            };
            switch (command) {
            case 'A': pc.go_to_or_below(pc.line - count, pc.col), relative('A', 'B', count); break;
            case 'B':
                if (was_below)
                    pc.go_to_or_below(pc.line + count, pc.col);
                else
                    pc.go_to(pc.line + count, pc.col);
                relative('B', 'A', count);
                break;
            case 'C': pc.col = std::clamp(pc.col + count, 1, 80), relative('C', 'D', count); break;
            case 'D': pc.col = std::clamp(pc.col - count, 1, 80), relative('D', 'C', count); break;
            case 'H':
            case 'f':
                pc.go_to(std::max(n, 1) - 1, std::max(m, 1));
                move = "\x1b[" + std::to_string(std::max(n, 0)) + ";" + std::to_string(std::max(m, 0)) + "H";
                break;
            case 's': pc.saved_line = pc.line, pc.saved_col = pc.col; break;
            case 'u':
                pc.go_to_or_below(pc.saved_line, pc.saved_col);
                move = pc.position();
                break;
            // Erased as blanks written out: tmux leaves cells that were only
            // erased out of what it shows of a line.
            case 'J':
                // The whole drawing, and the cursor home.
                if (n == 2) {
                    in_colour();
                    for (int line = 0; line < buffer_lines; ++line)
                        out += "\x1b[" + std::to_string(line + 1) + ";1H" + std::string(80, ' ');
                    pc.go_to(0, 1);
                    move = pc.position();
                }
                break;
            case 'K':
            case 'k':
                if (!pc.below()) {
                    in_colour();
                    out += std::string(static_cast<std::size_t>(81 - pc.col), ' ') + pc.position();
                }
                break;
            case 'm': apply_sgr(load_pen, p); break;
            case 't':
                if (p.size() >= 4 && (n == 0 || n == 1) && p[1] >= 0 && p[1] < 256 && p[2] >= 0 && p[2] < 256 &&
                    p[3] >= 0 && p[3] < 256) {
                    const int rgb = p[1] << 16 | p[2] << 8 | p[3];
                    load_pen.extended(n == 1, rgb_flag | rgb, rgb);
                }
                break;
            default: break;
            }
            // Back from below the drawing, the terminal gets the place itself;
            // while the cursor stays below, nothing.
            if (!move.empty() && was_below) move = pc.position();
            if (!pc.below()) out += move;
            pen = load_pen;
            continue;
        } else if (b == 13) {
            pc.col = 1;
            if (!pc.below()) out += '\r';
        } else if (b == 10) {
            out += pc.next_line();
        } else if (b == 8) {
            if (pc.col > 1) --pc.col;
            if (!pc.below()) out += '\b';
        } else if (b != 7) {
            draw(b);  // a NUL too: a blank cell
        }
    }
    return out;
}

// The bytes played into a pane of one row per drawing line, with output
// processing off so that a line feed stays a line feed; a title set after
// them tells when tmux has taken in everything before it.
Screen play_in_terminal(const std::string& bytes) {
    const std::string dir = make_temp_dir("reader-e2e");
    const std::string played = dir + "/played";
    std::ofstream(played, std::ios::binary) << bytes << "\x1b]2;" << rendered_marker << "\x1b\\";
    Tmux t(80, buffer_lines);
    Screen s;
    if (t.start("stty -opost && cat " + Tmux::quote(played) + " && exec sleep 600", dir)) {
        s = t.wait_for([&t](const Screen&) { return t.format("#{pane_title}") == rendered_marker; }, "the played file");
        if (s.matched) s = t.capture();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return s;
}

// The PC colours a played cell shows. Where tmux keeps what it was told and
// the PC cannot show it, the capture is mapped as the reader maps the file:
// an extended colour (RGB, or an entry of the 256-colour palette past the
// sixteen) to the nearest PC colour, dark ones alone for the background;
// the terminal's default colours are light grey on black.
Attr played_attr(const ScreenCell& c) {
    const auto nearest = [](int rgb, int colours) { return nearest_pc_colour(rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF, colours); };
    int fg = c.pc_fg(), bg = c.pc_bg();
    if (c.fg_rgb >= 0) fg = nearest(c.fg_rgb, 16);
    else if (c.fg >= 16 && c.fg < 256) fg = nearest(palette256_rgb(c.fg), 16);
    if (c.bg_rgb >= 0) bg = nearest(c.bg_rgb, 8);
    else if (c.bg >= 8 && c.bg < 256) bg = nearest(palette256_rgb(c.bg), 8);
    return static_cast<Attr>((fg & 15) | (bg & 7) << 4 | (c.blink ? 0x80 : 0));
}

// The program's own cells, as the terminal shows the PC colours it sends.
Attr shown_attr(const ScreenCell& c) { return c.attr(); }

// A blank shows only its background; anything else shows glyph and colours.
bool shows_the_same(Cell want, const ScreenCell& got, Attr (*attr_of)(const ScreenCell&)) {
    const bool blank = want.ch == ' ' || want.ch == 0 || want.ch == 255;
    const Attr got_attr = attr_of(got);
    if (blank) return (got.byte() == ' ' || got.byte() == 255) && ((got_attr >> 4) & 7) == ((want.attr >> 4) & 7);
    return got.byte() == want.ch && got_attr == want.attr;
}

// Compares `lines` against pane rows first_row on; returns the count of
// differing cells, reporting the first few.
int count_differences(const std::vector<BufferLine>& lines, const Screen& s, int first_row,
                      Attr (*attr_of)(const ScreenCell&)) {
    int wrong = 0;
    for (std::size_t l = 0; l < lines.size(); ++l)
        for (int c = 1; c <= 80; ++c) {
            const Cell want = lines[l][c - 1];
            const ScreenCell& got = s.cell(c, first_row + static_cast<int>(l));
            if (!shows_the_same(want, got, attr_of) && ++wrong <= 12) {
                char line[128];
                std::snprintf(line, sizeof line, "drawing line %zu col %d: the reader has %02X/%02X, the terminal %02X/%02X",
                              l + 1, c, want.ch, want.attr, got.byte() & 0xFF, attr_of(got));
                ADD_FAILURE() << line;
            }
        }
    return wrong;
}

// The whole drawing after a load: the buffer, with the view's lines from
// the drawing window.
std::vector<BufferLine> drawing_after(const ScenarioResult& r) {
    std::vector<BufferLine> out(r.text_buf.begin(), r.text_buf.end());
    for (int row = 0; row < view_rows; ++row)
        std::copy_n(r.screen.begin() + (row + load_top - 1) * 80, 80, out[static_cast<std::size_t>(r.editor.top_line + row)].begin());
    return out;
}

ScenarioResult load(const std::string& bytes) {
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = bytes;
    return run_scenario({key::enter}, [](Drawing& d) { load_ansi(d); }, o);
}

// Loaded by the reader and played into a terminal, each file shows the same
// cells over the drawing's 249 lines. Where the reader parts from a
// terminal on purpose (the wrap after column 80, line feeds that end the
// line, output dropped below the last line), the bytes played carry out the
// reader's rule (see terminal_bytes), so the terminal draws what the reader
// should have drawn.
void expect_each_as_in_a_terminal(const std::vector<std::filesystem::path>& files) {
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string file = read_file(path);
        const ScenarioResult r = load(file);
        ASSERT_TRUE(r.body_returned) << r.err;

        const std::vector<BufferLine> drawing = drawing_after(r);
        const Screen s = play_in_terminal(terminal_bytes(file));
        ASSERT_TRUE(s.matched);
        EXPECT_EQ(count_differences(drawing, s, 1, played_attr), 0) << s.dump() << "d.top_line " << r.editor.top_line;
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

TEST(ReaderInTerminal, SceneArtLooksAsInARealTerminal) {
    const auto files = scene_sample_files();
    if (files.empty()) GTEST_SKIP() << no_scene_samples_reason();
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
    // A key the editor does not use: a notice of lines left out stays until
    // a key comes.
    t.keys({"Enter", "F11"});
    char status[32];
    std::snprintf(status, sizeof status, "X:%d Y:%d P:%d", r.editor.cur_x, r.editor.top_line + r.editor.cur_y,
                  r.editor.top_line / 25);
    const Screen s = t.wait_for_text(status);
    ASSERT_TRUE(s.matched);
    const std::vector<BufferLine> drawing = drawing_after(r);
    const auto top = drawing.begin() + r.editor.top_line;
    const std::vector<BufferLine> view(top, top + view_rows);
    EXPECT_EQ(count_differences(view, s, load_top, shown_attr), 0) << s.dump();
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

// Esc stops a load that would take long: a sparse file of 200 GB (nothing
// on the disk) reads as NUL bytes for the better part of a minute. Row 25
// says so, and the editor answers keys at once.
TEST(ReaderInTerminal, EscStopsALongLoad) {
    const std::string dir = make_temp_dir("reader-e2e");
    ASSERT_FALSE(dir.empty());
    {
        std::ofstream(dir + "/SCREEN.ANS", std::ios::binary) << "\x1b[1;33mtop line\r\n";
    }
    ASSERT_EQ(truncate((dir + "/SCREEN.ANS").c_str(), 200LL << 30), 0);
    Tmux t;
    ASSERT_TRUE(start_in_editor(t, dir));
    t.keys({"M-l"});
    ASSERT_TRUE(t.wait_for_text("SCREEN.ANS___").matched);
    // Were the Esc not taken during the load, the notice would not come
    // before the wait gives up.
    t.keys({"Enter", "Escape"});
    const Screen s = t.wait_for_text("The load was stopped");
    ASSERT_TRUE(s.matched);
    // The next key is the editor's: Home, then the status line.
    t.keys({"Home"});
    EXPECT_TRUE(t.wait_for_text("X:1 Y:").matched);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
