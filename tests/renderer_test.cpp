// The renderer's own choices that the reference terminal cannot see: when it
// blinks cells itself and what that costs, and which colour bytes each kind
// of terminal gets.
#include "palette.h"
#include "term/renderer.h"
#include "vterm_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

// The entry for term, where nothing but COLORTERM (truecolor, when direct)
// says more of the terminal.
Capabilities caps_for(const char* term, bool direct = false) {
    const char* const truecolor[] = {"COLORTERM=truecolor", nullptr};
    Capabilities caps;
    std::string why;
    EXPECT_TRUE(load_capabilities(term, quirks_for(term, direct ? truecolor : nullptr), caps, why)) << why;
    return caps;
}

ScreenImage screen_with(Attr attr) {
    ScreenImage video;
    video.fill(Cell{' ', 0x07});
    video[5 * screen_cols + 10] = Cell{'B', attr};
    return video;
}

// Only where the terminal has no blink of its own (kitty's entry has none;
// alacritty, rxvt-unicode and PuTTY have it in their entries and draw it
// steady or as a bright background), and only while a blinking cell is on
// screen: else the key wait sleeps as long as it likes.
TEST(Renderer, BlinksByHandOnlyWhereTheTerminalCannotAndABlinkingCellIsShown) {
    struct Case {
        const char* term;
        Attr attr;
        bool by_hand;
    };
    const Case cases[] = {
        {"xterm-kitty", 0x8E, true},  {"xterm-kitty", 0x0E, false}, {"xterm-256color", 0x8E, false},
        {"linux", 0x8E, false},       {"sun", 0x8E, true},          {"alacritty", 0x8E, true},
        {"alacritty", 0x0E, false},   {"rxvt-unicode-256color", 0x8E, true}, {"rxvt-unicode", 0x8E, true},
        {"st-256color", 0x8E, false},  {"putty", 0x8E, true},         {"putty-256color", 0x8E, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(blinks_by_hand(screen_with(c.attr), true, caps_for(c.term)), c.by_hand) << c.term << " " << int(c.attr);
        // With the video card's blink off the bit is a bright background:
        // nothing blinks.
        EXPECT_FALSE(blinks_by_hand(screen_with(c.attr), false, caps_for(c.term))) << c.term << " " << int(c.attr);
    }
    // zutty, which says who it is only in its environment.
    const char* const zutty_environment[] = {"ZUTTY_VERSION=0.14", nullptr};
    Capabilities zutty;
    std::string why;
    ASSERT_TRUE(load_capabilities("xterm-256color", quirks_for("xterm-256color", zutty_environment), zutty, why));
    EXPECT_TRUE(blinks_by_hand(screen_with(0x8E), true, zutty));
    EXPECT_EQ(zutty.attr_change(-2, shown_attr(0x8E, true)), zutty.attr_change(-2, 0x0E)) << "blink still sent";
}

// A turn of the blink sends the blinking cells and nothing else; where the
// terminal blinks, a turn sends nothing at all.
TEST(Renderer, ATurnOfTheBlinkCostsOnlyTheBlinkingCells) {
    for (const char* term : {"xterm-kitty", "xterm-256color"}) {
        SCOPED_TRACE(term);
        const Capabilities caps = caps_for(term);
        const ScreenImage video = screen_with(0x8E);
        TerminalView view;
        const PcScreen screen{video, 1, 1};
        render_frame(view, screen, true, caps);
        const std::string hidden = render_frame(view, screen, false, caps);
        const std::string shown = render_frame(view, screen, true, caps);
        if (std::string(term) == "xterm-kitty") {
            // To the cell and back (the cursor's place saved), one glyph.
            EXPECT_NE(hidden.find(' '), std::string::npos);
            EXPECT_NE(shown.find('B'), std::string::npos);
            EXPECT_LE(hidden.size(), 16u) << hidden;
            EXPECT_LE(shown.size(), 16u) << shown;
        } else {
            EXPECT_EQ(hidden, "");
            EXPECT_EQ(shown, "");
        }
    }
}

// From the terminal's normal attribute to bright yellow on blue (and dark
// grey on black): the bytes of each way of showing colours. Bold stands in
// for the bright colours only where nothing else can (the Linux console,
// ANSI.SYS); the 8-colour entries of terminals that show SGR 90 to 97 get
// those; 256-colour entries get the palette's fixed entries; RGB where the
// terminal says so, or where the entry numbers its colours by RGB.
TEST(Renderer, EachKindOfTerminalGetsItsOwnColourBytes) {
    struct Case {
        const char* term;
        bool direct;
        Attr attr;
        const char* bytes;
    };
    const Case cases[] = {
        {"xterm", false, 0x1E, "\033[93;44m"},
        {"xterm", false, 0x08, "\033[90;40m"},
        {"screen", false, 0x1E, "\033[93;44m"},
        {"tmux", false, 0x1E, "\033[93;44m"},
        {"mlterm", false, 0x1E, "\033[93;44m"},
        {"putty", false, 0x1E, "\033[93;44m"},
        {"linux", false, 0x1E, "\033[1;33;44m"},
        {"linux", false, 0x08, "\033[1;30;40m"},
        {"xterm-256color", false, 0x1E, "\033[38;5;227;48;5;19m"},
        {"xterm-256color", false, 0x06, "\033[38;5;130;48;5;16m"},
        {"tmux-256color", false, 0x1E, "\033[38;5;227;48;5;19m"},
        {"screen-256color", false, 0x1E, "\033[38;5;227;48;5;19m"},
        {"rxvt-unicode-256color", false, 0x1E, "\033[38;5;227;48;5;19m"},
        // 88 colours: the palette's upper entries are another cube.
        {"rxvt-unicode", false, 0x1E, "\033[38;5;11;48;5;4m"},
        {"xterm-256color", true, 0x1E, "\033[38;2;255;255;85;48;2;0;0;170m"},
        {"xterm-direct", false, 0x1E, "\033[38;2;255;255;85;48;2;0;0;170m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(caps_for(c.term, c.direct).attr_change(-2, c.attr), c.bytes)
            << c.term << (c.direct ? " (direct colour)" : "") << " attr " << std::hex << int(c.attr);
}

// With the video card's blink off (iCE colours) bit 7 is the background's
// bright half, and nothing blinks: SGR 100 to 107 where the terminal shows
// them, the palette's entries or RGB where the entry or the terminal says
// so, the nearest dark background with eight colours (dark grey and light
// red are nearest brown, light blue blue, yellow light grey), reverse where
// there are no colours. The blink mode on, the same bit blinks.
TEST(Renderer, BrightBackgroundsWhereTheBlinkBitMeansThemInEveryColourMode) {
    struct Case {
        const char* term;
        bool direct;
        Attr attr;
        bool blink_mode;
        const char* bytes;
    };
    const Case cases[] = {
        {"xterm", false, 0x9E, false, "\033[93;104m"},
        {"xterm", false, 0x9E, true, "\033[5;93;44m"},
        {"xterm", false, 0xF0, false, "\033[30;107m"},
        {"xterm-16color", false, 0x9E, false, "\033[93;104m"},
        {"linux", false, 0x9E, false, "\033[1;33;44m"},
        {"linux", false, 0x87, false, "\033[37;43m"},
        {"linux", false, 0xC7, false, "\033[37;43m"},
        {"linux", false, 0xE7, false, "\033[37;47m"},
        {"linux", false, 0x9E, true, "\033[1;5;33;44m"},
        {"xterm-256color", false, 0x9E, false, "\033[38;5;227;48;5;63m"},
        {"xterm-256color", false, 0x8F, false, "\033[38;5;231;48;5;240m"},
        {"xterm-256color", true, 0x9E, false, "\033[38;2;255;255;85;48;2;85;85;255m"},
        {"xterm-direct", false, 0xC0, false, "\033[38;2;0;0;0;48;2;255;85;85m"},
        {"vt100", false, 0x87, false, "\033[7m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(caps_for(c.term, c.direct).attr_change(-2, shown_attr(c.attr, c.blink_mode)), c.bytes)
            << c.term << (c.direct ? " (direct colour)" : "") << " attr " << std::hex << int(c.attr)
            << (c.blink_mode ? " blinking" : " bright background");
}

// Turning the video card's blink off or on changes how every cell with bit
// 7 looks: those cells, and only those, are sent again. A screen without
// such cells looks the same either way, and nothing is sent.
TEST(Renderer, ChangingTheBlinkModeRepaintsTheCellsWhoseLookChanged) {
    const Capabilities caps = caps_for("xterm-256color");
    for (Attr attr : {Attr{0x9E}, Attr{0x1E}}) {
        SCOPED_TRACE(int(attr));
        const ScreenImage video = screen_with(attr);
        TerminalView view;
        render_frame(view, PcScreen{video, 1, 1}, true, caps);
        for (bool blink : {false, true}) {
            const std::string bytes = render_frame(view, PcScreen{.video = video, .cursor_col = 1, .cursor_row = 1, .blink = blink}, true, caps);
            if (attr & blink_bit) {
                // To the cell and back, its colours, its glyph.
                EXPECT_NE(bytes.find('B'), std::string::npos) << bytes;
                EXPECT_NE(bytes.find(blink ? "\033[5;" : "48;5;63"), std::string::npos) << bytes;
                EXPECT_LE(bytes.size(), 40u) << bytes;
            } else {
                EXPECT_EQ(bytes, "");
            }
        }
    }
}

// The BIOS cursor hidden is the terminal's cursor hidden (civis), and shown
// again (cnorm) where it stands; on a screen that did not change, that is all
// a frame sends.
TEST(Renderer, TheCursorIsHiddenWhileTheConsoleHidesIt) {
    const Capabilities caps = caps_for("xterm-256color");
    const ScreenImage video = screen_with(0x07);
    const auto hidden_at = [&](int col, int row) {
        return PcScreen{.video = video, .cursor_col = col, .cursor_row = row, .cursor_shown = false};
    };
    TerminalView view;
    VtermScreen vt(screen_rows, screen_cols);
    vt.feed(render_frame(view, PcScreen{video, 5, 3}, true, caps));
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_EQ(render_frame(view, hidden_at(5, 3), true, caps), caps.civis);
    EXPECT_EQ(render_frame(view, hidden_at(5, 3), true, caps), "");
    EXPECT_EQ(render_frame(view, PcScreen{video, 5, 3}, true, caps), caps.cnorm);
    // Moved while hidden: it comes back where it is now.
    vt.feed(render_frame(view, hidden_at(5, 3), true, caps));
    EXPECT_FALSE(vt.cursor_visible());
    vt.feed(render_frame(view, hidden_at(70, 20), true, caps));
    vt.feed(render_frame(view, PcScreen{video, 9, 4}, true, caps));
    EXPECT_TRUE(vt.cursor_visible());
    EXPECT_EQ(vt.cursor_row(), 3);
    EXPECT_EQ(vt.cursor_col(), 8);
}

// A cell of the terminal stands for the screen's cell it shows in the last
// frame: one to one at 80x25 and larger (beyond the screen, none); at 80x24
// the rows below the spare row show the screen row below them, so the
// terminal's row 1 is the menu bar while the title line is left out, and
// the screen's row 1 while a whole page leaves out row 25. The notice shows
// no screen cell.
TEST(Renderer, ATerminalCellStandsForTheScreenCellItShows) {
    const Capabilities caps = caps_for("xterm-256color");
    const ScreenImage video = screen_with(0x07);
    struct Case {
        int cols, rows, spare_row;
        int terminal_col, terminal_row;
        ScreenPlace want;
    };
    const Case cases[] = {
        {80, 25, 1, 1, 1, {1, 1}},    {80, 25, 1, 80, 25, {80, 25}}, {80, 25, 25, 7, 25, {7, 25}},
        {100, 30, 1, 81, 3, {0, 0}},  {100, 30, 1, 3, 26, {0, 0}},   {100, 30, 1, 80, 25, {80, 25}},
        {80, 24, 1, 1, 1, {1, 2}},    {80, 24, 1, 40, 24, {40, 25}}, {80, 24, 25, 1, 1, {1, 1}},
        {80, 24, 25, 40, 24, {40, 24}}, {80, 24, 3, 5, 2, {5, 2}},  {80, 24, 3, 5, 3, {5, 4}},
        {80, 23, 1, 1, 1, {0, 0}},    {80, 25, 1, 0, 5, {0, 0}},     {80, 25, 1, 5, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        TerminalView view;
        view.rows = c.rows, view.cols = c.cols;
        EXPECT_EQ(screen_place(view, c.terminal_col, c.terminal_row).row, 0) << "before the first frame";
        render_frame(view, PcScreen{.video = video, .spare_row = c.spare_row}, true, caps);
        const ScreenPlace got = screen_place(view, c.terminal_col, c.terminal_row);
        EXPECT_EQ(got.col, c.want.col) << c.cols << "x" << c.rows << " spare " << c.spare_row << " at "
                                       << c.terminal_col << "," << c.terminal_row;
        EXPECT_EQ(got.row, c.want.row) << c.cols << "x" << c.rows << " spare " << c.spare_row << " at "
                                       << c.terminal_col << "," << c.terminal_row;
    }
}

TEST(Renderer, BoldNeverStandsInForBrightWhereTheTerminalShowsSgr90To97) {
    for (const char* term :
         {"xterm", "xterm-color", "screen", "screen.xterm-new", "tmux", "mlterm", "putty", "xterm-256color"}) {
        const Capabilities caps = caps_for(term);
        for (int a = 0; a < 256; ++a)
            for (bool blink : {true, false})
                EXPECT_FALSE(caps.look_of(shown_attr(static_cast<Attr>(a), blink)).bold) << term << " attr " << a;
    }
    EXPECT_TRUE(caps_for("linux").look_of(0x0E).bold);
}

// The palette's entries as every 256-colour terminal has them, and the PC's
// colours through the nearest of them: never one of the first sixteen, which
// each terminal and theme colours its own way.
TEST(Renderer, ThePcsColoursComeWithin10ThroughThe256ColourPalette) {
    const std::pair<int, unsigned> entries[] = {{16, 0x000000}, {130, 0xaf5f00}, {196, 0xff0000}, {231, 0xffffff},
                                                {232, 0x080808}, {255, 0xeeeeee}};
    for (const auto& [n, rgb] : entries) EXPECT_EQ(palette256_rgb(n), rgb) << n;
    EXPECT_EQ(nearest_fixed256(6), 130) << "brown";
    for (int pc = 0; pc < 16; ++pc) {
        const int n = nearest_fixed256(pc);
        EXPECT_GE(n, 16);
        for (int shift : {16, 8, 0}) {
            const int got = static_cast<int>(palette256_rgb(n) >> shift & 0xFF);
            const int want = static_cast<int>(pc_rgb[pc] >> shift & 0xFF);
            EXPECT_LE(std::abs(got - want), 10) << "PC colour " << pc << " as entry " << n;
        }
    }
}

}  // namespace
