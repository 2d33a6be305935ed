// Writes the test art in tests/art: small ANSI files, each named after the
// part of the reader it exercises. The files are committed so that other
// tools can load them; this program is their source, and the build checks
// that the two agree.
//
//   make_art DIR           writes every file into DIR
//   make_art --check DIR   fails, naming the file, when DIR differs
//
// Bytes 3 and 16 (the WWIV lead-ins) appear only in the two files about
// them: the art is about one thing at a time.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Attr = std::uint8_t;
const std::string esc = "\x1b[";

// PC colour numbers and ANSI colour digits map onto each other through the
// same string both ways.
constexpr std::string_view digit_map = "04261537";

// The SGR sequence that sets exactly this PC attribute.
std::string sgr(Attr a) {
    std::string s = esc + "0";
    if (a & 0x08) s += ";1";
    if (a & 0x80) s += ";5";
    s += ";3";
    s += digit_map[a & 7];
    s += ";4";
    s += digit_map[(a >> 4) & 7];
    return s + "m";
}

// A small deterministic generator, so that the files never change.
struct Lcg {
    std::uint32_t state;
    std::uint32_t next() { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }
};

// Text in code page 437 bytes: the few glyphs used here by their names.
constexpr char light = '\xB0', medium = '\xB1', dark = '\xB2', full = '\xDB', upper = '\xDF', lower = '\xDC';

std::string numbered(int n) {
    char s[16];
    std::snprintf(s, sizeof s, "%03d", n);
    return s;
}

// Lines that end in CR LF, each in its own colour: the view follows the
// cursor down past its last row.
std::string scroll_lines(int count, std::string_view what) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const Attr a = static_cast<Attr>(1 + i % 15);
        out += sgr(a) + "line " + numbered(i + 1) + " " + std::string(3, light) + std::string(3, medium) +
               std::string(3, dark) + " " + std::string(what) + "\r\n";
    }
    return out;
}

// Every cell its own colour sequence, in the forms art uses: full resets,
// single codes on top of what is in force, no parameters at all.
std::string colour_every_cell() {
    Lcg rng{2026};
    std::string out;
    const char* forms[] = {"", "0", "1", "5", "7", "8", "0;1", "1;5", "0;7"};
    for (int row = 0; row < 21; ++row) {
        for (int col = 0; col < 79; ++col) {
            switch (rng.below(4)) {
            case 0: out += sgr(static_cast<Attr>(rng.below(256))); break;
            case 1: out += esc + std::to_string(30 + rng.below(8)) + "m"; break;
            case 2: {
                // Drawn one at a time: the order of two calls in one expression is the compiler's.
                const int fg = 30 + rng.below(8);
                const int bg = 40 + rng.below(8);
                out += esc + std::to_string(bg) + ";" + std::to_string(fg) + "m";
                break;
            }
            default: out += esc + forms[rng.below(9)] + "m"; break;
            }
            const char glyphs[] = {light, medium, dark, full, upper, lower, 'A', '#', '@', '*'};
            out += glyphs[rng.below(10)];
        }
        out += "\r\n";
    }
    return out;
}

// Words placed by cursor-right runs instead of blanks, as most art spaces
// its pictures; the last run lands on column 80 exactly.
std::string cursor_right_runs() {
    std::string out;
    for (int row = 0; row < 20; ++row) {
        out += sgr(static_cast<Attr>(0x10 * (row % 8) + 15 - row % 7));
        const int step = 1 + row % 6;
        for (int col = 1; col + 3 + step <= 80; col += 3 + step) {
            out += std::string(3, full);
            // A step of 1 also as no parameter and as 0, which count as 1.
            out += step > 1 ? esc + std::to_string(step) + "C" : col % 8 == 1 ? esc + "C" : esc + "0C";
        }
        out += "\r\n";
    }
    out += sgr(0x0E) + "end" + esc + "76C" + "!";
    return out;
}

// A framed panel drawn by absolute positions (H and f), with a label written
// at a saved position after drawing elsewhere; the view never scrolls, so the
// rows named are the window's.
std::string positioning() {
    std::string out = sgr(0x1F);
    for (int row = 2; row <= 20; ++row) {
        out += esc + std::to_string(row) + ";5H" + (row == 2 || row == 20 ? std::string(72, '\xCD') : "\xBA");
        if (row != 2 && row != 20) out += esc + std::to_string(row) + ";76f\xBA";
    }
    out += esc + "2;5H\xC9" + esc + "2;76H\xBB" + esc + "20;5H\xC8" + esc + "20;76H\xBC";
    for (int row = 4; row <= 18; row += 2) {
        out += esc + std::to_string(row) + ";10H" + sgr(static_cast<Attr>(0x10 + row / 2)) + "item " +
               std::to_string(row / 2 - 1) + esc + "s";
        out += esc + "21;1H" + sgr(0x07) + "status " + std::to_string(row);
        out += esc + "u" + sgr(0x1E) + " .... " + std::string(20, lower);
    }
    out += esc + "1;1H" + sgr(0x0A) + "top-left" + esc + "22;1H" + "bottom row";
    return out;
}

// The screen is cleared first, as many files begin, then drawn on.
std::string clear_screen_first() {
    std::string out = esc + "2J";
    for (int row = 0; row < 20; ++row) {
        out += sgr(static_cast<Attr>(row % 2 ? 0x4E : 0x1B)) + std::string(static_cast<std::size_t>(10 + row * 3), medium);
        out += sgr(0x0F) + " row " + std::to_string(row + 1) + "\r\n";
    }
    return out;
}

// Backgrounds filled by erase to end of line, in both letter cases and with
// any parameter, and longer text cut back by it.
std::string erase_to_end_of_line() {
    std::string out;
    const char* forms[] = {"K", "k", "0K", "5K"};
    for (int row = 0; row < 20; ++row) {
        out += sgr(static_cast<Attr>(0x70 & (row * 0x30 + 0x10))) + esc + forms[row % 4];
        out += std::string(60, row % 2 ? full : medium) + "\r";
        out += sgr(static_cast<Attr>((row % 7 + 1) << 4 | 0x0F)) + "erased after " + std::to_string(row) + " ";
        out += esc + forms[(row + 1) % 4] + "\r\n";
    }
    return out;
}

// WWIV colour codes after both lead-in bytes, every digit 0 to 8, mixed with
// colour sequences (a sequence puts its own colour back in force).
std::string wwiv_codes() {
    std::string out;
    for (int row = 0; row < 18; ++row) {
        for (int d = 0; d <= 8; ++d) {
            out += (row + d) % 2 ? '\x03' : '\x10';
            out += static_cast<char>('0' + (d + row) % 9);
            out += "wwiv" + std::to_string((d + row) % 9);
        }
        if (row % 3 == 0) out += sgr(static_cast<Attr>(0x20 | row % 16)) + "sgr";
        out += "\r\n";
    }
    return out;
}

// Bytes 3 and 16 that no digit 0-8 follows are the heart and the arrow they
// show, as scene art uses them: before letters, a 9, an ESC, another lead-in
// with its digit, and as the file's last byte.
std::string hearts_and_arrows() {
    std::string out;
    for (int row = 0; row < 14; ++row) {
        out += sgr(static_cast<Attr>(0x0C + row % 4));
        out += "\x03 heart \x10 arrow \x03" "9 nine \x10" "9 nine ";
        out += "\x03" + sgr(static_cast<Attr>(0x1A + row % 5)) + "before esc ";
        out += "\x10\x03" + std::to_string(row % 9) + "double \x03\x03\x10\x10";
        out += "\r\n";
    }
    return out + "last\x10";
}

// The SAUCE record of a picture of `lines` lines whose art is `art_bytes`
// long, with `comments` comment lines before it and the TFlags given.
std::string sauce(std::string_view title, std::uint32_t art_bytes, int lines, int comments, char flags = 0) {
    const auto field = [](std::string_view s, std::size_t width) {
        std::string f(s);
        f.resize(width, ' ');
        return f;
    };
    std::string rec = "SAUCE00" + field(title, 35) + field("glyphmere tests", 20) + field("", 20) + "20261223";
    for (int i = 0; i < 4; ++i) rec += static_cast<char>(art_bytes >> (8 * i));
    rec += '\x01';                     // data type: character
    rec += '\x01';                     // file type: ANSi
    rec += std::string("\x50\x00", 2);  // width 80
    rec += static_cast<char>(lines);
    rec += '\0';
    rec += std::string(4, '\0');
    rec += static_cast<char>(comments);
    rec += flags;
    rec += "IBM VGA";
    rec.resize(128, '\0');
    return rec;
}

// Bars of shades, one per line, for the SAUCE files.
std::string sauce_art(int rows, std::string_view label) {
    std::string art;
    for (int row = 0; row < rows; ++row)
        art += sgr(static_cast<Attr>(0x01 + row % 7)) + std::string(static_cast<std::size_t>(40 + 3 * row), full) +
               sgr(0x07) + " " + std::string(label) + "\r\n";
    return art;
}

// A comment block and several Ctrl-Z bytes before the record: none of it
// is drawn.
std::string sauce_with_comments() {
    const std::string art = sauce_art(8, "comments");
    std::string block = "COMNT";
    for (const char* line : {"Two comment lines, each 64 bytes,", "which the reader keeps and never draws."}) {
        std::string l = line;
        l.resize(64, ' ');
        block += l;
    }
    return art + "\x1a\x1a\x1a" + block + sauce("sauce-with-comments", static_cast<std::uint32_t>(art.size()), 8, 2);
}

// A record straight after the art, with no Ctrl-Z: it is not drawn either.
std::string sauce_without_ctrl_z() {
    const std::string art = sauce_art(6, "no ctrl-z");
    return art + sauce("sauce-without-ctrl-z", static_cast<std::uint32_t>(art.size()), 6, 0);
}

// A Ctrl-Z inside the art, followed by more art, is a glyph (an arrow); the
// one at the end of the file is not.
std::string ctrl_z_inside_the_art() {
    std::string out;
    for (int row = 0; row < 6; ++row)
        out += sgr(static_cast<Attr>(0x0A + row % 5)) + "arrow \x1a then more art " + std::string(20, medium) + "\r\n";
    return out + "\x1a";
}

// Lines ended by LF alone, as BBS menus stored on Unix are, between lines
// ended by CR LF and a CR alone that writes over its own line.
std::string bare_line_feeds() {
    std::string out;
    for (int row = 0; row < 16; ++row) {
        out += sgr(static_cast<Attr>(0x09 + row % 7)) + std::string(static_cast<std::size_t>(8 + row * 4), dark) + " menu " +
               std::to_string(row + 1);
        out += row % 4 == 3 ? "\r\n" : row % 4 == 1 ? "\rLF\n" : "\n";
    }
    return out;
}

// ESC [ H and ESC [ f with parameters left out or 0: the top-left corner,
// row n column 1, row 1 column n.
std::string home_and_missing_parameters() {
    std::string out = sgr(0x1E);
    out += esc + "10;30H" + "centre" + esc + "H" + "top-left" + esc + "5H" + "row 5" + esc + ";40H" + "row 1 column 40";
    out += esc + "0;0f" + sgr(0x1F) + "T" + esc + "8;0H" + "row 8" + esc + "f" + esc + "2B" + "row 3";
    for (int row = 12; row <= 20; ++row) out += esc + std::to_string(row) + "H" + sgr(static_cast<Attr>(0x20 + row)) + std::string(30, light);
    return out;
}

// Moves past an edge stop at the edge: ESC [ 255 D is the start of the line,
// ESC [ 100 C its end, ESC [ 99 A the first line.
std::string moves_past_the_edges() {
    std::string out;
    // Each row ends on its "<" in column 80, and the PC's wrap starts the next.
    for (int row = 0; row < 12; ++row)
        out += sgr(static_cast<Attr>(0x0B + row % 4)) + "row " + std::to_string(row + 1) + esc + "255D" + ">" + esc + "40C" +
               "mid" + esc + "100C" + "<";
    out += sgr(0x4F) + esc + "99A" + esc + "300C" + "!" + esc + "999;999H" + "?";
    return out;
}

// Text before the first colour sequence, and text after a leading clear,
// are light grey on black.
std::string grey_start() {
    std::string out = esc + "2J" + "plain text before any colour\r\n";
    for (int row = 0; row < 8; ++row)
        out += (row % 2 ? sgr(static_cast<Attr>(0x0C + row % 4)) : esc + "m") + "row " + std::to_string(row) + " " +
               std::string(30, medium) + "\r\n";
    return out + "plain again";
}

// 256-colour and 24-bit SGR: ramps through the palette's cube and greys and
// through RGB, foreground over background, each drawn in the nearest PC
// colours.
std::string extended_colours() {
    std::string out;
    for (int row = 0; row < 10; ++row) {
        for (int col = 0; col < 36; ++col) {
            const int index = 16 + (row * 36 + col) % 216;
            out += esc + "38;5;" + std::to_string(index) + ";48;5;" + std::to_string(232 + (row + col) % 24) + "m" + dark;
        }
        out += esc + "0m\r\n";
    }
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 64; ++col) {
            const int r = col * 4, g = row * 32, b = 255 - col * 4;
            out += esc + "38;2;" + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b) + "m";
            out += esc + "48;2;" + std::to_string(b) + ";" + std::to_string(255 - g) + ";" + std::to_string(r / 2) + "m" + medium;
        }
        out += esc + "0m\r\n";
    }
    for (int index = 0; index < 16; ++index) out += esc + "38;5;" + std::to_string(index) + "m" + full + full;
    return out + esc + "0m\r\n";
}

// The 24-bit form some editors write: ESC [ 1 ; r ; g ; b t for the
// foreground, ESC [ 0 ; r ; g ; b t for the background.
std::string truecolour_t_form() {
    std::string out;
    for (int row = 0; row < 12; ++row) {
        for (int col = 0; col < 40; ++col) {
            out += esc + "1;" + std::to_string(col * 6) + ";" + std::to_string(255 - row * 20) + ";" + std::to_string(row * 20) + "t";
            out += esc + "0;" + std::to_string(row * 21) + ";0;" + std::to_string(255 - col * 6) + "t" + (col % 2 ? upper : lower);
        }
        out += "\r\n";
    }
    return out;
}

// A picture longer than a screen, each line placed by its row: line 120
// first, then upwards to line 1, so every line past the first screen is
// named while the view stands elsewhere.
std::string tall_picture_by_rows() {
    std::string out;
    for (int line = 120; line >= 1; line -= 7)
        out += esc + std::to_string(line) + ";3H" + sgr(static_cast<Attr>(0x10 * (line % 8) + 15 - line % 15)) + "line " +
               numbered(line) + " " + std::string(static_cast<std::size_t>(line % 50), medium);
    return out + esc + "121;1H";
}

// ESC [ s on line 5, then 40 lines that scroll the view, then ESC [ u: the
// label lands on line 5 after the scroll, as the tools that make packs mean.
std::string save_restore_across_a_scroll() {
    std::string out = sgr(0x0E) + "header\r\n\r\n\r\n\r\n" + "saved here:" + esc + "s\r\n";
    for (int row = 0; row < 40; ++row)
        out += sgr(static_cast<Attr>(0x01 + row % 15)) + "scrolled line " + numbered(row + 6) + " " + std::string(20, light) + "\r\n";
    return out + esc + "u" + sgr(0x4F) + " restored " + esc + "47;1H";
}

// An animated screen: line 1, then line 200, then line 2, and lines above
// the view drawn over again: every line ends where the file put it.
std::string back_up_past_the_view() {
    std::string out = esc + "1;1H" + sgr(0x1F) + "line 1 first";
    out += esc + "200;1H" + sgr(0x2E) + "line 200 second";
    out += esc + "2;1H" + sgr(0x4F) + "line 2 third";
    out += esc + "150;10H" + sgr(0x5B) + "line 150";
    out += esc + "3;1H" + sgr(0x0A) + "line 3" + esc + "199;1H" + sgr(0x0C) + "line 199" + esc + "3;20H" + "back on 3";
    return out;
}

// A picture with its SAUCE record after a Ctrl-Z: the reader draws the art
// and keeps the record.
std::string sauce_record() {
    const std::string art = sauce_art(12, "sauce");
    return art + "\x1a" + sauce("sauce-record", static_cast<std::uint32_t>(art.size()), 12, 0);
}

// A record whose TFlags bit 0 says iCE colours: the blink bit of each
// colour is the bright form of the background, and nothing blinks. Each
// line has a dark background, then the same one with the blink bit.
std::string ice_colours() {
    constexpr const char* names[] = {"black",     "blue",       "green",       "cyan",       "red",
                                     "magenta",   "brown",      "light grey",  "dark grey",  "light blue",
                                     "light green", "light cyan", "light red", "light magenta", "yellow",
                                     "white"};
    std::string art;
    for (int k = 0; k < 8; ++k) {
        std::string steady = std::string(" ") + names[k], bright = std::string(" ") + names[k + 8];
        steady.resize(16, ' ');
        bright.resize(16, ' ');
        art += sgr(static_cast<Attr>(k << 4 | (k == 7 ? 0 : 0x0F))) + steady + sgr(static_cast<Attr>(0x80 | k << 4)) +
               bright + sgr(0x07) + "\r\n";
    }
    art += "the blink bit is the bright background\r\n";
    return art + "\x1a" + sauce("ice-colours", static_cast<std::uint32_t>(art.size()), 9, 0, 0x01);
}

// Lines longer than 80 bytes go on at column 1 of the next row.
std::string wrap_at_column_80() {
    std::string out;
    for (int row = 0; row < 7; ++row) {
        const int len = 81 + row * 13;
        out += sgr(static_cast<Attr>(0x0A + row % 5));
        for (int i = 0; i < len; ++i) out += static_cast<char>(i % 10 == 9 ? '|' : 'a' + (i / 10) % 26);
        out += "\r\n";
    }
    return out;
}

// Exactly 80 bytes then CR LF: the cursor has wrapped already, so every such
// line is followed by an empty row. The last line has no line end.
std::string cr_lf_after_column_80() {
    std::string out;
    for (int row = 0; row < 10; ++row) {
        out += sgr(static_cast<Attr>(0x09 + row % 6)) + "row " + std::to_string(row) + " ";
        out += std::string(80 - 5 - std::to_string(row).size(), row % 2 ? dark : '=');
        if (row < 9) out += "\r\n";
    }
    return out;
}

// The control bytes that are drawn as their glyphs (all of 1 to 31 but the
// WWIV lead-ins, the bell, backspace, line feed, carriage return and ESC),
// byte 0 between them, which is never drawn, DEL, and the upper half.
std::string control_glyphs() {
    std::string out = sgr(0x0F);
    for (int b = 1; b < 32; ++b) {
        if (b == 3 || b == 7 || b == 8 || b == 10 || b == 13 || b == 16 || b == 27) continue;
        out += static_cast<char>(b);
    }
    out += "\x7f\r\n";
    for (int row = 0; row < 8; ++row) {
        out += sgr(static_cast<Attr>(0x0B + row % 4));
        for (int b = 128 + row * 16; b < 144 + row * 16; ++b) out += std::string{static_cast<char>(b), ' '};
        out += "\r\n";
    }
    for (int row = 0; row < 8; ++row) {
        out += sgr(static_cast<Attr>(0x1E - row));
        for (int b = 1; b < 128; ++b)
            if (b > 31 || !(b == 3 || b == 7 || b == 8 || b == 10 || b == 13 || b == 16 || b == 27))
                if ((b + row) % 3 == 0) out += static_cast<char>(b);
        out += "\r\n";
    }
    return out;
}

// Art, then the start of a colour sequence that the file never finishes.
std::string cut_off_in_sequence() {
    std::string out;
    for (int row = 0; row < 10; ++row)
        out += sgr(static_cast<Attr>(0x30 | (row + 8) % 16)) + std::string(40, dark) + " cut off below\r\n";
    return out + "last" + esc + "1;3";
}

// A picture to look at: a title in block letters with shadows over a sky,
// a landscape and the sixteen colours. 80 by 22, the view's size: the last
// cell is left out, since writing it would wrap and scroll the view.
std::string colour_logo() {
    constexpr int width = 80, height = 22;
    struct Cell {
        char ch;
        Attr attr;
    };
    std::array<std::array<Cell, width>, height> pic{};
    for (auto& row : pic) row.fill(Cell{' ', 0x07});
    const auto put = [&](int x, int y, char ch, Attr a) {
        if (x >= 0 && x < width && y >= 0 && y < height) pic[y][x] = Cell{ch, a};
    };
    // Sky: plain blue with a few stars, shaded lighter towards the hills.
    Lcg rng{80};
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < width; ++x) {
            const char shade = y < 10 ? ' ' : y < 12 ? light : medium;
            put(x, y, shade, 0x19);
            if ((y < 2 || y == 8) && rng.below(8) == 0) put(x, y, rng.below(2) ? '*' : '\xFA', 0x1F);
        }
    // Title letters, five rows of a block font.
    const char* font[] = {
        // G      L      Y      P      H      M      E      R      E
        " ### ", "#    ", "#   #", "#### ", "#   #", "#   #", "#####", "#### ", "#####",
        "#    ", "#    ", " # # ", "#   #", "#   #", "## ##", "#    ", "#   #", "#    ",
        "# ###", "#    ", "  #  ", "#### ", "#####", "# # #", "#### ", "#### ", "#### ",
        "#   #", "#    ", "  #  ", "#    ", "#   #", "#   #", "#    ", "#  # ", "#    ",
        " ### ", "#####", "  #  ", "#    ", "#   #", "#   #", "#####", "#   #", "#####",
    };
    const Attr letter_colours[] = {0x0C, 0x0E, 0x0A, 0x0B, 0x09, 0x0D, 0x0C, 0x0E, 0x0A};
    const int left = (width - 9 * 7 + 1) / 2, top = 2;
    for (int l = 0; l < 9; ++l)
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c)
                if (font[r * 9 + l][c] == '#') {
                    const int x = left + l * 7 + c, y = top + r;
                    put(x + 1, y + 1, ' ', 0x00);  // the shadow, black
                    put(x, y, full, static_cast<Attr>(letter_colours[l] | 0x10));
                }
    // Hills, then a strip of ground.
    for (int x = 0; x < width; ++x) {
        const int hill = 11 + std::abs(x % 26 - 13) / 3;
        for (int y = hill; y < 17; ++y) put(x, y, y == hill ? lower : medium, y == hill ? 0x12 : 0x2A);
    }
    for (int x = 0; x < width; ++x)
        for (int y = 17; y < 19; ++y) put(x, y, (x + y) % 3 ? medium : dark, y == 17 ? 0x26 : 0x06);
    const std::string caption = " an ANSI art editor for the PC colour text screen ";
    for (std::size_t i = 0; i < caption.size(); ++i)
        put(static_cast<int>((width - caption.size()) / 2 + i), 9, caption[i], 0x1E);
    // The sixteen colours as shaded bars.
    for (int c = 0; c < 16; ++c)
        for (int s = 0; s < 5; ++s) {
            const char shade[] = {full, dark, medium, light, ' '};
            put(c * 5 + s, 20, shade[s], static_cast<Attr>(c % 8 << 4 | (15 - c)));
            put(c * 5 + s, 21, upper, static_cast<Attr>(c));
        }
    for (int x = 0; x < width; ++x) put(x, 19, x % 5 == 4 ? ' ' : upper, static_cast<Attr>(x / 5 == 0 ? 0x08 : x / 5));

    std::string out;
    Attr current = 0xFF;
    for (int y = 0; y < height; ++y) {
        int end = width;
        while (end > 0 && pic[y][end - 1].ch == ' ' && (pic[y][end - 1].attr & 0x70) == 0) --end;
        if (y == height - 1) end = std::min(end, width - 1);
        for (int x = 0; x < end; ++x) {
            if (pic[y][x].attr != current) out += sgr(current = pic[y][x].attr);
            out += pic[y][x].ch;
        }
        if (end < width && y < height - 1) out += "\r\n";
    }
    return out + sgr(0x07);
}

// Strings draw nothing, each between two words of art: OSC to BEL (the
// palette set to the PC's colours, entry by entry; a hyperlink around its
// text) and to ST (a window title), a sixel picture (DCS to ST), APC, PM
// and SOS, line ends inside one, and an OSC that an ESC [ ends, its
// sequence then carried out.
std::string strings_draw_nothing() {
    const std::string osc = "\x1b]", st = "\x1b\\", bel = "\x07";
    constexpr const char* pc_rgb[] = {"00/00/00", "00/00/aa", "00/aa/00", "00/aa/aa", "aa/00/00", "aa/00/aa",
                                      "aa/55/00", "aa/aa/aa", "55/55/55", "55/55/ff", "55/ff/55", "55/ff/ff",
                                      "ff/55/55", "ff/55/ff", "ff/ff/55", "ff/ff/ff"};
    std::string out = sgr(0x1F) + "palette [";
    for (int i = 0; i < 16; ++i) out += osc + "4;" + std::to_string(digit_map[i & 7] - '0' + (i & 8)) + ";rgb:" + pc_rgb[i] + bel;
    out += "] set\r\n";
    out += sgr(0x2E) + "title [" + osc + "0;glyphmere test art" + st + "] set\r\n";
    out += sgr(0x4F) + "link [" + osc + "8;;http://example.invalid/art" + bel + "its text" + osc + "8;;" + bel + "] kept\r\n";
    out += sgr(0x5E) + "sixel [" + "\x1bPq\"1;1;8;8#0;2;0;0;0#1;2;100;100;0#1~~@@vv@@~~@@~~$-#0??}}GG}}??}}??" + st + "] gone\r\n";
    out += sgr(0x3F) + "apc [" + "\x1b_glyphmere:apc" + st + "] pm [" + "\x1b^a private message" + st + "] sos [" +
           "\x1bXa string" + bel + "] gone\r\n";
    out += sgr(0x70) + "line ends [" + osc + "2;two\r\nlines\r\n" + bel + "] inside\r\n";
    out += sgr(0x0F) + "cut short [" + osc + "2;no end" + esc + "1;33m] by a sequence\r\n";
    return out;
}

// A stray ESC ] swallows no more than 64 KB: the text after it is lost,
// and the picture is drawn again from there.
std::string string_cut_at_64_kb() {
    std::string lost;
    while (lost.size() < 64 * 1024) lost += "text a stray ESC ] swallows ";
    lost.resize(64 * 1024);
    std::string out = sgr(0x1E) + "before the stray string" + "\x1b]" + lost + "\r\n";
    for (int row = 0; row < 6; ++row)
        out += sgr(static_cast<Attr>(0x10 * (row + 1) | 0x0F)) + std::string(20, full) + " drawn again after 64 KB\r\n";
    return out;
}

// aixterm's bright colours: 90-97 the bright foregrounds, 100-107 the
// backgrounds of the same colour (dark without iCE colours), row by row
// beside the 1;30-37 and 40-47 forms that give the same cells.
std::string bright_sgr_90_to_107() {
    std::string out;
    for (int row = 0; row < 8; ++row) {
        const char bg = static_cast<char>('0' + row);
        for (int fg = 0; fg < 8; ++fg) out += esc + "4" + bg + ";9" + static_cast<char>('0' + fg) + "m" + "9" + static_cast<char>('0' + fg);
        out += esc + "0m  ";
        for (int fg = 0; fg < 8; ++fg) out += esc + "0;4" + bg + ";1;3" + static_cast<char>('0' + fg) + "m" + "1;";
        out += esc + "0m  ";
        for (int fg = 0; fg < 8; ++fg)
            out += esc + "3" + static_cast<char>('0' + fg) + ";10" + bg + "m" + std::string(2, medium);
        out += esc + "0m\r\n";
    }
    return out;
}

// A NUL is a blank cell on the PC's screen, in the colour in force: it
// spaces words on coloured backgrounds, and one in column 80 wraps.
std::string nul_bytes_as_blanks() {
    const std::string nul(1, '\0');
    std::string out;
    for (int row = 0; row < 8; ++row)
        out += sgr(static_cast<Attr>(0x10 * (row % 7 + 1) | 0x0F)) + "nul" + std::string(static_cast<std::size_t>(row + 1), '\0') +
               "spaced" + nul + "words" + nul + nul + "\r\n";
    return out + sgr(0x4E) + std::string(79, dark) + nul + "wrapped after a NUL in column 80\r\n";
}

// A Ctrl-Z followed by nothing but Ctrl-Z, CR, LF and blanks is end-of-file
// padding, as transfers and BBSes left it: none of it is drawn.
std::string ctrl_z_padding() {
    std::string out;
    for (int row = 0; row < 6; ++row)
        out += sgr(static_cast<Attr>(0x0B + row % 4)) + std::string(static_cast<std::size_t>(30 + 5 * row), light) + " padded\r\n";
    return out + "\x1a\r\n\r\n   \x1a\x1a  \r\n\x1a";
}

// A Ctrl-Z followed by other bytes, as a BBS appended its download line
// after the art's: the arrow and the line are drawn.
std::string ctrl_z_before_a_download_line() {
    std::string out;
    for (int row = 0; row < 5; ++row)
        out += sgr(static_cast<Attr>(0x1E - row)) + std::string(static_cast<std::size_t>(50 - 6 * row), full) + "\r\n";
    return out + "\x1a\r\n" + esc + "0mDownloaded from the Glyphmere test BBS at 2400 baud\r\n";
}

// The arrow as the art's last glyph, its colour stated after it as a save
// writes it (the ESC is no padding), then the line end: it is drawn.
std::string ctrl_z_glyph_at_the_end() {
    std::string out;
    for (int row = 0; row < 4; ++row) out += sgr(static_cast<Attr>(0x0A + row)) + "the last glyph is an arrow\r\n";
    return out + sgr(0x1E) + "here:\x1a" + sgr(0x1E) + "\r\n";
}

// ANSI music, ESC [ M or ESC [ N and the tune to a Ctrl-N, draws nothing;
// an ESC [ M followed by no such tune, text longer than a tune or with a
// parameter stays what it was: its text is drawn (a Ctrl-N as its glyph).
std::string ansi_music() {
    std::string out = sgr(0x0A) + "a tune [" + esc + "MFT120L8O3CDEFGAB>C" + "\x0e" + "] played\r\n";
    out += sgr(0x0B) + "ESC [ N [" + esc + "NMBT200O4L16EGB>C" + "\x0e" + "] played\r\n";
    out += sgr(0x0C) + "no Ctrl-N [" + esc + "Mis no tune" + "\r\n";
    std::string long_text;
    for (int i = 0; long_text.size() < 270; ++i) long_text += "L8CDE";
    out += sgr(0x0D) + esc + "M" + long_text + "\x0e" + "\r\n";
    out += sgr(0x0E) + "a parameter [" + esc + "2MT120C" + "\x0e" + "] drawn\r\n";
    return out;
}

// SGR 7 is the negative image until 27 or 0: the colours set meanwhile are
// drawn swapped (7;31 is black on red), a second 7 changes nothing, the
// blink bit stays blink and a bright foreground gives its dark background.
std::string negative_image() {
    std::string out;
    out += esc + "0;7;31m" + "black on red" + esc + "0m\r\n";
    out += esc + "0;1;33;44m" + esc + "7m" + "blue on brown" + esc + "7m" + " still" + esc + "27m" + " yellow on blue" + esc + "0m\r\n";
    out += esc + "7m" + esc + "32m" + "black on green" + esc + "45m" + " magenta on green" + esc + "0m" + " grey again\r\n";
    out += esc + "5;7;36;41m" + "red on cyan, blinking" + esc + "0m\r\n";
    for (int row = 0; row < 4; ++row)
        out += esc + "0;7;3" + static_cast<char>('1' + row) + ";4" + static_cast<char>('4' + row) + "m" + std::string(30, lower) +
               esc + "27m" + std::string(30, lower) + esc + "0m\r\n";
    return out;
}

// ESC [ ? 33 h turns iCE colours on: the blink bit is the bright
// background, set by SGR 5, by 100-107 and by 48 with a bright colour, and
// the drawing is in iCE colours from then on.
std::string ice_colours_on() {
    std::string out = esc + "?33h";
    for (int row = 0; row < 8; ++row) {
        const char d = static_cast<char>('0' + row);
        out += esc + "0;5;4" + d + ";30m" + " 5;4" + d + " " + esc + "0;10" + d + ";30m" + " 10" + d + " " + esc + "0;4" + d +
               ";1;37m" + " 4" + d + " dark " + esc + "0;48;5;" + std::to_string(8 + row) + "m" + " 48;5;" +
               std::to_string(8 + row) + " " + esc + "0m\r\n";
    }
    return out;
}

// Parameters past 16 bits stop at the largest, 32767, rather than wrap:
// ESC [ 65537 ; 65537 H is line 249, column 80 (wrapped it was line 1,
// column 1), ESC [ 65537 A from line 10 reaches line 1, and 65567 is no
// colour code (wrapped it was 31, red). Only a parameter's first nine
// characters count: 000000000031 is 0.
std::string parameters_clamped() {
    std::string out = sgr(0x0E) + "line 1";
    out += esc + "65537;65537H" + "!";
    out += esc + "10;1H" + "line 10, then 65537 up:" + esc + "65537A" + "^";
    out += esc + "11;1H" + sgr(0x02) + esc + "65567m" + "still green after 65567";
    out += esc + "12;1H" + sgr(0x4F) + esc + "000000000031m" + "grey: the first nine are zeros";
    out += esc + "13;1H" + sgr(0x0B) + "99999999999 right:" + esc + "99999999999C" + "|";
    return out + esc + "14;1H";
}

struct ArtFile {
    const char* name;
    std::string (*make)();
};

const ArtFile art_files[] = {
    {"scroll-past-22-lines.ans", [] { return scroll_lines(30, "thirty lines scroll the view"); }},
    {"scroll-past-249-lines.ans", [] { return scroll_lines(300, "the view stops at its lowest place"); }},
    {"colour-every-cell.ans", colour_every_cell},
    {"cursor-right-runs.ans", cursor_right_runs},
    {"save-restore-and-position.ans", positioning},
    {"clear-screen-first.ans", clear_screen_first},
    {"erase-to-end-of-line.ans", erase_to_end_of_line},
    {"wwiv-codes.ans", wwiv_codes},
    {"hearts-and-arrows.ans", hearts_and_arrows},
    {"sauce-record.ans", sauce_record},
    {"wrap-at-column-80.ans", wrap_at_column_80},
    {"cr-lf-after-column-80.ans", cr_lf_after_column_80},
    {"control-bytes-as-glyphs.ans", control_glyphs},
    {"cut-off-in-sequence.ans", cut_off_in_sequence},
    {"colour-logo.ans", colour_logo},
    {"sauce-with-comments.ans", sauce_with_comments},
    {"sauce-without-ctrl-z.ans", sauce_without_ctrl_z},
    {"ctrl-z-inside-the-art.ans", ctrl_z_inside_the_art},
    {"bare-line-feeds.ans", bare_line_feeds},
    {"home-and-missing-parameters.ans", home_and_missing_parameters},
    {"moves-past-the-edges.ans", moves_past_the_edges},
    {"grey-start.ans", grey_start},
    {"extended-colours.ans", extended_colours},
    {"truecolour-t-form.ans", truecolour_t_form},
    {"tall-picture-by-rows.ans", tall_picture_by_rows},
    {"save-restore-across-a-scroll.ans", save_restore_across_a_scroll},
    {"back-up-past-the-view.ans", back_up_past_the_view},
    {"strings-draw-nothing.ans", strings_draw_nothing},
    {"string-cut-at-64-kb.ans", string_cut_at_64_kb},
    {"bright-sgr-90-to-107.ans", bright_sgr_90_to_107},
    {"nul-bytes-as-blanks.ans", nul_bytes_as_blanks},
    {"ctrl-z-padding.ans", ctrl_z_padding},
    {"ctrl-z-before-a-download-line.ans", ctrl_z_before_a_download_line},
    {"ctrl-z-glyph-at-the-end.ans", ctrl_z_glyph_at_the_end},
    {"ansi-music.ans", ansi_music},
    {"negative-image.ans", negative_image},
    {"ice-colours-on.ans", ice_colours_on},
    {"parameters-clamped.ans", parameters_clamped},
    {"ice-colours.ans", ice_colours},
};

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: make_art [--check] DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    int wrong = 0;
    for (const ArtFile& f : art_files) {
        const std::string bytes = f.make();
        const std::filesystem::path path = dir / f.name;
        if (check) {
            if (read_all(path) != bytes) {
                std::fprintf(stderr, "%s is not what make_art writes; `cmake --build build --target test_art` writes it again\n",
                             path.c_str());
                ++wrong;
            }
            continue;
        }
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return wrong ? 1 : 0;
}
