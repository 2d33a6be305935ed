// The renderer's own choices that the reference terminal cannot see: when it
// blinks cells itself, and what that costs.
#include "term/renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

Capabilities caps_for(const char* term) {
    Capabilities caps;
    std::string why;
    EXPECT_TRUE(load_capabilities(term, false, caps, why)) << why;
    return caps;
}

ScreenImage screen_with(Attr attr) {
    ScreenImage video;
    video.fill(Cell{' ', 0x07});
    video[5 * screen_cols + 10] = Cell{'B', attr};
    return video;
}

// Only where the terminal has no blink of its own, and only while a
// blinking cell is on screen: else the key wait sleeps as long as it likes.
TEST(Renderer, BlinksByHandOnlyWhereTheTerminalCannotAndABlinkingCellIsShown) {
    struct Case {
        const char* term;
        Attr attr;
        bool by_hand;
    };
    const Case cases[] = {
        {"xterm-kitty", 0x8E, true},  {"xterm-kitty", 0x0E, false}, {"xterm-256color", 0x8E, false},
        {"linux", 0x8E, false},       {"sun", 0x8E, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(blinks_by_hand(screen_with(c.attr), caps_for(c.term)), c.by_hand) << c.term << " " << int(c.attr);
}

// A turn of the blink sends the blinking cells and nothing else; where the
// terminal blinks, a turn sends nothing at all.
TEST(Renderer, ATurnOfTheBlinkCostsOnlyTheBlinkingCells) {
    for (const char* term : {"xterm-kitty", "xterm-256color"}) {
        SCOPED_TRACE(term);
        const Capabilities caps = caps_for(term);
        const ScreenImage video = screen_with(0x8E);
        TerminalView view;
        render_frame(view, video, 1, 1, true, caps);
        const std::string hidden = render_frame(view, video, 1, 1, false, caps);
        const std::string shown = render_frame(view, video, 1, 1, true, caps);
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

}  // namespace
