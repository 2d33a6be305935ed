// The renderer against a reference terminal emulator (libvterm): long random
// runs of frames such as the program makes (typing runs, the drawing window
// scrolling, pop-ups opening and closing, whole pages, attribute and blink
// changes, cursor moves, resizes, the video card's blink turned off and on,
// the cursor hidden and shown), rendered for real terminfo entries in every
// colour mode, and after every frame the emulator's screen compared with
// video memory cell by cell (glyph, colours, bold/reverse where those stand
// in for colours, blink; with the card's blink off bit 7 is the bright
// background) and at the cursor. On a terminal of 24 rows the
// comparison leaves out the spare row (the title line, or row 25 while a
// whole page is shown) and expects the rows below it a row higher.
//
// GLYPHMERE_RENDER_FRAMES and GLYPHMERE_RENDER_SEED change the run's length
// and seed (the fuzz label runs it long with a fresh seed).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "term/capabilities.h"
#include "term/cp437.h"
#include "environment.h"
#include "term/quirks.h"
#include "term/renderer.h"
#include "vterm_screen.h"

namespace {

// The terminals: every row of the quirk table where it applies (its family
// as TERM, or xterm-256color for a row of any TERM, with its variables set),
// described by the entry or, where that is missing, by the built-in one;
// then entries that no row names. Those libvterm can follow: not sun, whose
// clear is a form feed, which libvterm takes as a line feed. ansi and pcansi
// have no strings to save and restore the cursor. kitty is there once more
// as on a machine without its entry, described by the built-in one (which
// blinks by hand for kitty). Terminals that the quirks leave alike for the
// renderer are run once.
struct Terminal {
    std::string term;
    Env env;
    bool builtin = false;  // described by the built-in entry though the real one is there
    std::string describe() const {
        return term + (env.describe().empty() ? "" : " " + env.describe()) + (builtin ? " (built-in entry)" : "");
    }
};

std::vector<Terminal> terminals() {
    std::vector<Terminal> all;
    for (const QuirkRow& row : quirk_table()) {
        Terminal t{row.family ? row.family : "xterm-256color", {}};
        for (const char* name : row.set)
            if (name) t.env.add(std::string(name) + "=1");
        all.push_back(t);
    }
    for (const char* term : {"xterm-256color", "tmux-256color", "st-256color", "rxvt-unicode-256color", "linux",
                             "ansi", "pcansi"})
        all.push_back({term, {}});
    all.push_back({"xterm-kitty", {}, true});
    std::vector<Terminal> out;
    const auto alike = [](const Terminal& a, const Terminal& b) {
        const Quirks x = quirks_for(a.term.c_str(), a.env), y = quirks_for(b.term.c_str(), b.env);
        return a.term == b.term && a.builtin == b.builtin && x.bright_numbers == y.bright_numbers &&
               x.blink_by_hand == y.blink_by_hand && x.direct_colour == y.direct_colour;
    };
    for (const Terminal& t : all)
        if (std::none_of(out.begin(), out.end(), [&](const Terminal& o) { return alike(o, t); })) out.push_back(t);
    return out;
}

// direct: the terminal says it shows direct colour (COLORTERM).
bool capabilities_of(const Terminal& t, bool direct, Capabilities& caps, std::string& why) {
    Env env = t.env;
    if (direct) env.add("COLORTERM=truecolor");
    const Quirks quirks = quirks_for(t.term.c_str(), env);
    if (!t.builtin) {
        const Entry entry = read_capabilities(t.term.c_str(), quirks, caps, why);
        if (entry != Entry::missing) return entry == Entry::found;
    }
    builtin_capabilities(quirks, caps);
    return true;
}

long env_number(const char* name, long fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtol(v, nullptr, 10) : fallback;
}

// The screen the program keeps, and the ways it changes between two frames.
class Program {
public:
    explicit Program(std::uint32_t seed) : rng_(seed), bios_rng_(seed) { page(); }

    ScreenImage video{};
    int cursor_col = 1, cursor_row = 3;  // counted from 1; outside the screen: hidden
    int width = screen_cols, height = screen_rows;  // the terminal's size
    bool full_page = false;  // a whole page is shown, which keeps its row 25 free
    bool blink = true;  // the video card's: bit 7 blinks, or (off) is the bright background
    bool cursor_shown = true;

    int spare_row() const { return full_page ? 25 : 1; }
    PcScreen screen() const {
        return PcScreen{video, cursor_col, cursor_row, cursor_shown, blink, spare_row()};
    }

    void step() {
        // The video card's state, from a generator of its own, so that the
        // screens a seed makes are the ones it made before it was there.
        const int bios = std::uniform_int_distribution<int>(0, 99)(bios_rng_);
        if (bios < 4) blink = !blink;
        else if (bios < 8) cursor_shown = !cursor_shown;
        const int what = pick(100);
        if (what < 30) typing();
        else if (what < 42) scroll();
        else if (what < 54) popup();
        else if (what < 58) page();
        else if (what < 70) attributes();
        else if (what < 83) move_cursor();
        else if (what < 86) resize();
        else if (what < 89) full_page = !full_page;  // the same cells, another row left out
        else status();
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    Attr any_attr() { return static_cast<Attr>(pick(256)); }
    std::uint8_t any_glyph() {
        // Mostly the art's own: blocks, shades, box lines, letters, blanks.
        static const std::uint8_t common[] = {' ', ' ', 0, 219, 220, 223, 176, 177, 178, 196, 179, 218, 'A', 'z', '#'};
        return pick(3) ? common[pick(sizeof common)] : static_cast<std::uint8_t>(pick(256));
    }
    Cell& at(int row, int col) { return video[(row - 1) * screen_cols + (col - 1)]; }

    void status() {
        full_page = false;
        char text[32];
        const int n = std::snprintf(text, sizeof text, "X:%d Y:%d", cursor_col, cursor_row);
        for (int i = 0; i < 30; ++i) at(25, 51 + i) = Cell{static_cast<std::uint8_t>(i < n ? text[i] : ' '), 0x1F};
    }
    void typing() {
        full_page = false;
        if (cursor_row < 3 || cursor_row > 24) cursor_row = 3 + pick(22), cursor_col = 1 + pick(80);
        const Attr a = pick(4) ? static_cast<Attr>(pick(2) ? 0x0F : 0x07) : any_attr();
        for (int n = 1 + pick(12); n > 0; --n) {
            at(cursor_row, cursor_col) = Cell{any_glyph(), a};
            if (++cursor_col > 80) {
                cursor_col = 1;
                if (++cursor_row > 24) cursor_row = 24;
            }
        }
        status();
    }
    void scroll() {
        const bool up = pick(2);
        const int top = 3, bottom = 24;
        if (up)
            for (int r = top; r < bottom; ++r)
                for (int c = 1; c <= 80; ++c) at(r, c) = at(r + 1, c);
        else
            for (int r = bottom; r > top; --r)
                for (int c = 1; c <= 80; ++c) at(r, c) = at(r - 1, c);
        const Attr a = any_attr();
        for (int c = 1; c <= 80; ++c) at(up ? bottom : top, c) = Cell{pick(2) ? any_glyph() : std::uint8_t{' '}, a};
        status();
    }
    void popup() {
        full_page = false;
        if (open_) {
            video = under_;
            open_ = false;
            return;
        }
        under_ = video;
        open_ = true;
        const int w = 10 + pick(50), h = 4 + pick(15);
        const int left = 1 + pick(81 - w), top = 2 + pick(24 - h);
        const Attr frame = any_attr(), inside = any_attr();
        for (int r = top; r < top + h; ++r)
            for (int c = left; c < left + w; ++c) {
                const bool edge = r == top || r == top + h - 1 || c == left || c == left + w - 1;
                at(r, c) = edge ? Cell{static_cast<std::uint8_t>(r == top || r == top + h - 1 ? 205 : 186), frame}
                                : Cell{pick(5) ? std::uint8_t{' '} : any_glyph(), inside};
            }
    }
    void page() {
        const Attr base = any_attr();
        for (Cell& c : video) c = Cell{pick(4) ? any_glyph() : std::uint8_t{' '}, pick(3) ? base : any_attr()};
        for (int c = 1; c <= 80; ++c) at(1, c) = Cell{static_cast<std::uint8_t>(c < 19 ? "Tarnwick:Glyphmere"[c - 1] : ' '), 0x1F};
        open_ = false;
        full_page = pick(2);
    }
    void attributes() {
        // Blink switched on and off, colours changed, cells left as they are.
        for (int n = 1 + pick(40); n > 0; --n) {
            const int row = 1 + pick(25);  // apart: the order of a call's arguments is the compiler's
            Cell& c = at(row, 1 + pick(80));
            c.attr = pick(2) ? static_cast<Attr>(c.attr ^ 0x80) : any_attr();
        }
    }
    void move_cursor() {
        const int how = pick(10);
        if (how == 0) {
            cursor_col = cursor_row = 0;  // hidden, as the pickers have it
        } else if (how < 6) {
            cursor_col = std::clamp(cursor_col + pick(3) - 1, 1, 80);
            cursor_row = std::clamp(cursor_row + pick(3) - 1, 1, 25);
        } else {
            cursor_col = 1 + pick(80), cursor_row = 1 + pick(25);
        }
        status();
    }
    void resize() {
        static const int sizes[][2] = {{80, 25}, {100, 30}, {81, 25}, {80, 26}, {60, 20},
                                       {80, 24}, {80, 24}, {81, 24}, {80, 23}};
        const auto& s = sizes[pick(std::size(sizes))];
        width = s[0], height = s[1];
    }

    std::mt19937 rng_, bios_rng_;
    ScreenImage under_{};
    bool open_ = false;
};

// The PC's colours, kept here apart from the program's own table: the
// sixteen RGB values, and the ANSI number of each of the low eight (the
// PC's bits are blue, green, red).
const unsigned pc_palette[16] = {0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
                                 0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff};
int ansi_of(int pc) { return (pc & 1) << 2 | (pc & 2) | (pc & 4) >> 2; }
// The entries of a 256-colour palette nearest to the PC's colours, worked
// out by hand from the palette's cube (0, 95, 135, 175, 215, 255 in each
// channel) and its grey ramp (8 to 238): brown #aa5500 is #af5f00, the two
// greys fall on the ramp.
const int pc_fixed256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

struct Expected {
    bool fg_rgb = false, bg_rgb = false;
    int fg = -1, bg = -1;
    unsigned fg_value = 0, bg_value = 0;
    bool bold = false, reverse = false;
};

// The nearest of the eight dark colours to each PC colour, by hand: each
// bright one is as far from its own dark form as from several others, and
// the lowest of those is taken, but dark grey and light red are nearer brown
// (#aa5500) and yellow light grey.
const int pc_dark[16] = {0, 1, 2, 3, 4, 5, 6, 7, 6, 1, 2, 3, 6, 5, 7, 7};

// What a cell in attribute a should look like on this terminal, in the
// entry's own colour numbering or the RGB sent. blink: the video card's
// blink mode (off: bit 7 is the background's bright half).
Expected expected(Attr a, bool blink, const Capabilities& caps) {
    Expected e;
    const int fg = a & 15, bg = blink ? (a >> 4) & 7 : a >> 4;
    switch (caps.colours) {
    case ColourMode::direct:
        e.fg_rgb = e.bg_rgb = true;
        e.fg_value = pc_palette[fg], e.bg_value = pc_palette[bg];
        break;
    case ColourMode::sixteen:
        e.fg = ansi_of(fg & 7) + (fg & 8), e.bg = ansi_of(bg & 7) + (bg & 8);
        break;
    case ColourMode::fixed256:
        e.fg = pc_fixed256[fg], e.bg = pc_fixed256[bg];
        break;
    case ColourMode::eight:
        e.fg = ansi_of(fg & 7), e.bg = ansi_of(pc_dark[bg]);
        e.bold = (fg & 8) != 0;
        break;
    case ColourMode::none:
        e.bold = (fg & 8) && !caps.bold.empty();
        e.reverse = bg != 0 && !caps.rev.empty();
        break;
    }
    return e;
}

bool blank_glyph(std::uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

std::string describe(const VtermCell& c) {
    char b[160];
    std::snprintf(b, sizeof b, "U+%04X fg %s%d/%06x bg %s%d/%06x%s%s%s", static_cast<unsigned>(c.ch),
                  c.fg_rgb ? "rgb " : "", c.fg, c.fg_value, c.bg_rgb ? "rgb " : "", c.bg, c.bg_value,
                  c.bold ? " bold" : "", c.reverse ? " reverse" : "", c.blink ? " blink" : "");
    return b;
}

// The first difference between the emulator's screen and what the frame
// should show, or empty.
std::string compare(const VtermScreen& vt, const Program& p, bool blink_shown, const Capabilities& caps) {
    if (p.width < screen_cols || p.height < screen_rows - 1)
        return vt.contains("Glyphmere needs a terminal of at least 80x24;") ? "" : "no notice on a small terminal";
    // The terminal's rows and the screen rows they show.
    const int rows = p.height >= screen_rows ? screen_rows : screen_rows - 1;
    const int spare = rows < screen_rows ? p.spare_row() - 1 : screen_rows;
    const auto screen_row = [&](int shown) { return shown < spare ? shown : shown + 1; };
    const bool blink_cap = !caps.blink.empty();
    const bool can_write_last_cell = !caps.am || caps.xenl || (!caps.rmam.empty() && !caps.smam.empty()) ||
                                     p.width > screen_cols || p.height > rows;
    for (int t = 0; t < rows; ++t)
        for (int col = 0; col < screen_cols; ++col) {
            if (t == p.height - 1 && col == p.width - 1 && !can_write_last_cell) continue;
            const int r = screen_row(t);
            const Cell want = p.video[r * screen_cols + col];
            const VtermCell got = vt.cell(t, col);
            const bool blinks = p.blink && (want.attr & 0x80);
            const bool hand_blink = blinks && !caps.look_of(shown_attr(want.attr, true)).blink;
            const bool hidden = hand_blink && !blink_shown;
            const char32_t glyph = hidden || want.ch == 0 ? U' ' : cp437_glyph(want.ch);
            const Expected e = expected(want.attr, p.blink, caps);
            std::string why;
            if (got.ch != glyph) why = "glyph";
            else if (got.bg_rgb != e.bg_rgb || (e.bg_rgb ? got.bg_value != e.bg_value : got.bg != e.bg)) why = "background";
            else if (got.reverse != e.reverse) why = "reverse";
            else if (!blank_glyph(want.ch) && !hidden) {
                if (got.fg_rgb != e.fg_rgb || (e.fg_rgb ? got.fg_value != e.fg_value : got.fg != e.fg)) why = "foreground";
                else if (got.bold != e.bold) why = "bold";
                else if (got.blink != (blinks && blink_cap && !hand_blink)) why = "blink";
            }
            if (!why.empty()) {
                char b[96];
                std::snprintf(b, sizeof b, "%s at row %d (terminal row %d) column %d (ch %u attr %02X): ",
                              why.c_str(), r + 1, t + 1, col + 1, want.ch, want.attr);
                return b + describe(got);
            }
        }
    const bool on_screen = p.cursor_shown && p.cursor_col >= 1 && p.cursor_col <= 80 && p.cursor_row >= 1 &&
                           p.cursor_row <= 25 && p.cursor_row - 1 != spare;
    const int cursor_shown_row = p.cursor_row - 1 > spare ? p.cursor_row - 2 : p.cursor_row - 1;
    if (on_screen && (vt.cursor_row() != cursor_shown_row || vt.cursor_col() != p.cursor_col - 1))
        return "cursor at terminal row " + std::to_string(vt.cursor_row() + 1) + " column " +
               std::to_string(vt.cursor_col() + 1) + ", not " + std::to_string(cursor_shown_row + 1) + "," +
               std::to_string(p.cursor_col);
    if (!caps.civis.empty() && !caps.cnorm.empty() && vt.cursor_visible() != on_screen) return "cursor visibility";
    return "";
}

std::string shown(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char b[8];
        std::snprintf(b, sizeof b, c >= 32 && c < 127 ? "%c" : "\\x%02X", c);
        out += b;
    }
    return out.substr(0, 3000);
}

// Renders the program's screen as it is now and checks the emulator shows
// it; the first difference, or empty.
std::string check_frame(TerminalView& view, VtermScreen& vt, const Program& p, bool blink_shown,
                        const Capabilities& caps) {
    if (p.width != vt.cols() || p.height != vt.rows()) {
        vt.resize(p.height, p.width);
        view.rows = p.height, view.cols = p.width;
        view.forget_screen();
    }
    const std::string bytes = render_frame(view, p.screen(), blink_shown, caps);
    vt.feed(bytes);
    const std::string diff = compare(vt, p, blink_shown, caps);
    return diff.empty() ? diff : diff + "\nthe frame's bytes: " + shown(bytes);
}

// Every run of the tests makes these; 1798090768 once found a glyph
// written in the last column landing on the next row (the fixed case below).
// GLYPHMERE_RENDER_SEED runs that one seed instead, GLYPHMERE_RENDER_FRAMES
// sets the length (`make fuzz` runs long with fresh seeds).
std::vector<std::uint32_t> seeds() {
    if (const long seed = env_number("GLYPHMERE_RENDER_SEED", -1); seed >= 0) return {static_cast<std::uint32_t>(seed)};
    return {15, 1798090768, 4242, 90125};
}

void run(const Terminal& term, bool direct, std::uint32_t seed) {
    Capabilities caps;
    std::string why;
    ASSERT_TRUE(capabilities_of(term, direct, caps, why)) << why;
    const long frames = env_number("GLYPHMERE_RENDER_FRAMES", 1000);
    Program p(seed);
    VtermScreen vt(p.height, p.width);
    TerminalView view;
    std::mt19937 phase(seed);
    for (long n = 0; n < frames; ++n) {
        if (n > 0) p.step();
        const std::string diff = check_frame(view, vt, p, phase() % 2, caps);
        if (!diff.empty())
            FAIL() << term.describe() << (direct ? " (direct colour)" : "") << ", seed " << seed << ", frame " << n << ": "
                   << diff << "\nreplay: GLYPHMERE_RENDER_SEED=" << seed << " GLYPHMERE_RENDER_FRAMES=" << frames
                   << " glyphmere_tests --gtest_filter='RendererVsVterm.*'";
    }
}

TEST(RendererVsVterm, EveryFrameShowsVideoMemoryInTheTerminalsOwnColours) {
    for (const std::uint32_t seed : seeds())
        for (const Terminal& term : terminals()) {
            SCOPED_TRACE(term.describe());
            run(term, false, seed);
        }
}

TEST(RendererVsVterm, EveryFrameShowsThePcsExactColoursAsRgb) {
    for (const std::uint32_t seed : seeds())
        for (const Terminal& term : terminals()) {
            SCOPED_TRACE(term.describe());
            run(term, true, seed);
        }
}

// The cursor's place is saved where the row's painting passes it, the last
// column is written after it (the terminal now waits to wrap) and the place
// is restored. Whether restoring also forgets the wait depends on the
// terminal (libvterm keeps it), so a glyph sent next to that place without
// a move of its own could land at the start of the next row.
TEST(RendererVsVterm, AGlyphInTheLastColumnLandsThereAfterTheCursorWasRestoredToIt) {
    for (const Terminal& term : terminals()) {
        SCOPED_TRACE(term.describe());
        Capabilities caps;
        std::string why;
        ASSERT_TRUE(capabilities_of(term, false, caps, why)) << why;
        Program p(0);
        p.video.fill(Cell{' ', 0x07});
        p.cursor_col = 80, p.cursor_row = 24;
        VtermScreen vt(p.height, p.width);
        TerminalView view;
        ASSERT_EQ(check_frame(view, vt, p, true, caps), "");
        for (int col = 0; col < screen_cols; ++col) p.video[23 * screen_cols + col] = Cell{'x', 0x07};
        ASSERT_EQ(check_frame(view, vt, p, true, caps), "") << "the row painted";
        p.video[23 * screen_cols + 79] = Cell{196, 0x0F};
        p.cursor_col = 1;
        EXPECT_EQ(check_frame(view, vt, p, true, caps), "") << "the last cell changed";
    }
}

// The entries above, as the program reads them, take the renderer through
// each way of showing colours: eight with bold for the bright ones (linux),
// sixteen (xterm and screen: SGR 90 to 97, no bold), the 256-colour palette
// (the 256-colour entries), and RGB where the terminal says so.
TEST(RendererVsVterm, TheEntriesTakeTheRendererThroughEveryColourMode) {
    std::vector<ColourMode> seen;
    for (bool direct : {false, true})
        for (const Terminal& term : terminals()) {
            Capabilities caps;
            std::string why;
            ASSERT_TRUE(capabilities_of(term, direct, caps, why)) << why;
            seen.push_back(caps.colours);
        }
    for (ColourMode m : {ColourMode::eight, ColourMode::sixteen, ColourMode::fixed256, ColourMode::direct})
        EXPECT_NE(std::find(seen.begin(), seen.end(), m), seen.end()) << "colour mode " << static_cast<int>(m);
}

}  // namespace
