// Builds help.dat from the page sources beside it: each page is drawn through
// the program's own console into video memory, and video memory is written
// out as it stands, so the file holds exactly what the program will show.
//
//   make_help OUTPUT PAGE0 PAGE1 PAGE2
//
// A page source has three sections, each opened by a line of its own:
//
//   @palette   one colour per line: KEY FG BG [blink]   (KEY one ASCII
//              character, FG 0-15, BG 0-7); blank lines and lines starting
//              with '#' are comments. The first entry is the default colour.
//   @picture   up to 25 lines of up to 80 characters, UTF-8, each character
//              one that code page 437 has; missing cells are blanks.
//   @colours   up to 25 lines of palette keys, one per picture cell. A line
//              shorter than 80 keeps its last key to the end of the row; an
//              empty or missing line is the default colour.
//
// Lines before @palette are comments.
//
// Row 25 of every page must hold nothing needed: on a terminal of 24 rows,
// the size most terminals open at, a page is shown without it (help_test
// checks that no key a page names stands there).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/frontend.h"
#include "term/cp437.h"
#include "types.h"

namespace {

struct PageError {
    std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw PageError{where + ": " + what}; }

// Decodes one line of UTF-8 into code page 437 bytes.
std::vector<std::uint8_t> decode(const std::string& line, const std::string& where) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < line.size();) {
        const auto lead = static_cast<unsigned char>(line[i]);
        const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= line.size())
            fail(where, "broken UTF-8 at byte " + std::to_string(i + 1));
        char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        for (std::size_t k = 1; k <= static_cast<std::size_t>(extra); ++k) {
            const auto next = static_cast<unsigned char>(line[i + k]);
            if ((next & 0xC0) != 0x80) fail(where, "broken UTF-8 at byte " + std::to_string(i + 1));
            cp = (cp << 6) | (next & 0x3F);
        }
        // Tabs and other control codes would be taken for the PC's pictures
        // of 1-31; the glyphs themselves (☺, ♪, ◙) are the way to draw those.
        const int byte = cp < 0x20 ? -1 : cp437_from_unicode(cp);
        if (byte < 0) {
            char hex[16];
            std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
            fail(where, std::string("character ") + hex + " is not in code page 437");
        }
        out.push_back(static_cast<std::uint8_t>(byte));
        i += 1 + static_cast<std::size_t>(extra);
    }
    return out;
}

struct Colour {
    int fg, bg;
    bool blink;
};

struct Page {
    std::map<char, Colour> palette;
    char default_key = 0;
    std::vector<std::vector<std::uint8_t>> picture;
    std::vector<std::string> colours;
};

Page read_page(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(path.string(), "cannot be read");
    Page page;
    enum { preamble, palette, picture, colours } section = preamble;
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = path.string() + ":" + std::to_string(n);
        if (line == "@palette" || line == "@picture" || line == "@colours") {
            section = line == "@palette" ? palette : line == "@picture" ? picture : colours;
            continue;
        }
        switch (section) {
        case preamble:
            break;
        case palette: {
            if (line.empty() || line[0] == '#') break;
            std::istringstream fields(line.substr(1));
            Colour c{};
            std::string flag;
            if (!(fields >> c.fg >> c.bg) || c.fg < 0 || c.fg > 15 || c.bg < 0 || c.bg > 7)
                fail(where, "a colour is KEY FG BG [blink] with FG 0-15 and BG 0-7");
            if (fields >> flag) {
                if (flag != "blink") fail(where, "unknown flag '" + flag + "'");
                c.blink = true;
            }
            if (!page.palette.emplace(line[0], c).second) fail(where, std::string("key '") + line[0] + "' twice");
            if (!page.default_key) page.default_key = line[0];
            break;
        }
        case picture:
            page.picture.push_back(decode(line, where));
            if (page.picture.back().size() > screen_cols) fail(where, "longer than 80 columns");
            if (page.picture.size() > screen_rows) fail(where, "more than 25 rows");
            break;
        case colours:
            for (char k : line)
                if (!page.palette.count(k)) fail(where, std::string("key '") + k + "' is not in the palette");
            if (line.size() > screen_cols) fail(where, "longer than 80 columns");
            page.colours.push_back(line);
            if (page.colours.size() > screen_rows) fail(where, "more than 25 rows");
            break;
        }
    }
    if (!page.default_key) fail(path.string(), "no @palette entries");
    return page;
}

// Byte 7, 8, 10 and 13 are controls to putch, and a glyph in the last cell of
// the screen would scroll it, so those are drawn in place.
void draw_cell(int col, int row, std::uint8_t ch) {
    const bool control = ch == 7 || ch == 8 || ch == 10 || ch == 13;
    gotoxy(col, row);
    if (control || (col == screen_cols && row == screen_rows))
        putch_in_place(ch);
    else
        putch(ch);
}

ScreenImage draw_page(const Page& page) {
    console_reset();
    window(1, 1, screen_cols, screen_rows);
    for (int row = 1; row <= screen_rows; ++row) {
        const std::size_t r = static_cast<std::size_t>(row - 1);
        const std::string keys = r < page.colours.size() ? page.colours[r] : "";
        for (int col = 1; col <= screen_cols; ++col) {
            const std::size_t c = static_cast<std::size_t>(col - 1);
            const char key = keys.empty() ? page.default_key : keys[std::min(c, keys.size() - 1)];
            const Colour& colour = page.palette.at(key);
            textcolor(colour.fg | (colour.blink ? 0x80 : 0));
            textbackground(colour.bg);
            const std::uint8_t ch =
                r < page.picture.size() && c < page.picture[r].size() ? page.picture[r][c] : std::uint8_t{' '};
            draw_cell(col, row, ch);
        }
    }
    return video_memory();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: make_help OUTPUT PAGE0 PAGE1 PAGE2\n";
        return 2;
    }
    const std::filesystem::path out_path = argv[1];
    std::vector<ScreenImage> pages;
    try {
        for (int i = 2; i < argc; ++i) pages.push_back(draw_page(read_page(argv[i])));
    } catch (const PageError& e) {
        std::cerr << "make_help: " << e.message << "\n";
        return 1;
    }
    // Written beside the target and renamed, so a failed run never leaves a
    // half-written help.dat that the build would take as up to date.
    const std::filesystem::path tmp = out_path.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        for (const ScreenImage& p : pages) out.write(reinterpret_cast<const char*>(p.data()), sizeof p);
        if (!out.flush()) {
            std::cerr << "make_help: cannot write " << tmp << "\n";
            return 1;
        }
    }
    std::filesystem::rename(tmp, out_path);
    return 0;
}
