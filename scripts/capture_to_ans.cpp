// capture_to_ans: turns a tmux screen capture back into the PC screen it
// shows, as an ANSI file of code page 437 bytes for ansilove to draw.
//
//   tmux capture-pane -p -e -N -t PANE | capture_to_ans >screen.ans
//
// The capture is UTF-8 with SGR colours, one line per row. Each glyph goes
// back to its byte through the program's own code page table, and each
// terminal colour back to the PC colour the program meant by it, whether the
// terminal was given the 16 ANSI colours, the 256-colour palette or direct
// colour. The file holds all 80x25 cells and no line ends: ansilove, told the
// file is 80 columns wide, wraps after each row by itself, so blank rows and
// coloured blanks at the ends of rows come out as they stood.
//
// A screen that cannot be shown faithfully is an error (exit status 1, with
// the reason on standard error): a row that is not 80 cells wide, a glyph
// code page 437 lacks, or one of the bytes that an ANSI file cannot carry as
// a picture.
#include <array>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "palette.h"
#include "term/cp437.h"
#include "tmux_capture.h"

namespace {

constexpr int width = 80, height = 25;

// The PC colour, 0-15 (or 0-7 for a background), of a terminal colour, or
// -1 for the terminal's default.
int pc_colour(const CaptureColour& c, bool background) {
    const int candidates = background ? 8 : 16;
    if (c.kind == CaptureColour::direct) return nearest_pc_colour(c.r, c.g, c.b, candidates);
    if (c.index < 0) return -1;
    if (c.index < 16) return ansi_digit(c.index) + (c.index & 8);
    return nearest_pc_colour(palette256_rgb(c.index), candidates);
}

// The PC attribute of a pen: foreground in bits 0-3, background 4-6, blink
// 7. The terminal's default colours stand for light grey on black, and bold
// for the bright half of the eight ANSI colours.
int pc_attr(const CapturePen& pen) {
    int f = pc_colour(pen.fg, false), b = pc_colour(pen.bg, true);
    if (f < 0) f = 7;
    if (pen.bold && pen.fg.kind == CaptureColour::standard && f < 8) f += 8;
    if (b < 0) b = 0;
    if (pen.reverse) {
        const int was_f = f;
        f = b, b = was_f & 7;
    }
    return f | (b & 7) << 4 | (pen.blink ? 0x80 : 0);
}

struct Cell {
    int byte = ' ';
    int attr = 0x07;
};

using Screen = std::array<Cell, width * height>;

bool fail(const std::string& why) {
    std::cerr << "capture_to_ans: " << why << "\n";
    return false;
}

std::string where(int row, int col) { return "row " + std::to_string(row) + ", column " + std::to_string(col); }

// Fills the screen from the capture, which must be 80 cells by 25 rows of
// code page 437 glyphs.
bool parse(std::string_view captured, Screen& screen) {
    int row = 0, col = 0;
    const bool whole = walk_capture(
        captured,
        [&](const CapturePen& pen, char32_t glyph) {
            if (row >= height) return fail("more than " + std::to_string(height) + " rows");
            if (col >= width) return fail("row " + std::to_string(row + 1) + " is wider than " + std::to_string(width));
            const int byte = cp437_from_unicode(glyph);
            if (byte < 0) {
                char name[16];
                std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(glyph));
                return fail(where(row + 1, col + 1) + ": " + name + " is not in code page 437");
            }
            screen[static_cast<std::size_t>(row * width + col)] = Cell{byte, pc_attr(pen)};
            ++col;
            return true;
        },
        [&] {
            if (col != width)
                return fail("row " + std::to_string(row + 1) + " is " + std::to_string(col) + " cells wide, not " +
                            std::to_string(width));
            ++row, col = 0;
            return true;
        });
    if (!whole) return false;
    if (col != 0) return fail("the last row has no line end");
    if (row != height) return fail(std::to_string(row) + " rows, not " + std::to_string(height));
    return true;
}

// ansilove takes these bytes as tab, line feed, carriage return, the end of
// the file and the start of an escape: it cannot draw their glyphs.
bool drawable(int byte) { return byte != 9 && byte != 10 && byte != 13 && byte != 26 && byte != 27; }

bool write_ans(const Screen& screen, std::string& out) {
    int attr = -1;
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const Cell& cell = screen[static_cast<std::size_t>(row * width + col)];
            if (!drawable(cell.byte))
                return fail(where(row + 1, col + 1) + ": byte " + std::to_string(cell.byte) +
                            " has no place in an ANSI file");
            if (cell.attr != attr) {
                attr = cell.attr;
                const int fg = attr & 15, bg = attr >> 4 & 7;
                out += "\033[0;";
                if (fg & 8) out += "1;";
                if (attr & 0x80) out += "5;";
                out += std::to_string(30 + ansi_digit(fg)) + ";" + std::to_string(40 + ansi_digit(bg)) + "m";
            }
            out += static_cast<char>(cell.byte);
        }
    }
    out += "\033[0m";
    return true;
}

}  // namespace

int main() {
    const std::string captured{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    Screen screen;
    std::string out;
    if (!parse(captured, screen) || !write_ans(screen, out)) return 1;
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
