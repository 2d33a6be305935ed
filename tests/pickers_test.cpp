// The colour pickers.
#include <gtest/gtest.h>

#include <string>

#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/pickers.h"
#include "script_keys.h"
#include "scenario.h"
#include "screen_setup.h"
#include "screen/console.h"

namespace {

// The foreground picker's inside starts at screen column 15, row 10.
Cell fg_swatch(const ScreenImage& s, int k, int part) {
    // Colours below 128 are steady and stand on row 12; those from 128 up have the blink bit and
    // stand on row 14.
    const int row = k < 128 ? 12 : 14;
    // Each swatch is three cells wide and the low four bits choose it. For 143 and part 1 that is
    // column 15 + 45 + 1 = 61, on row 14.
    return cell(s, 15 + 3 * (k & 15) + part, row);
}

ScenarioResult foreground(std::uint8_t start, std::vector<KeyCode> k) {
    // Closes the picker after the keys under test. Screens are recorded at each wait, so
    // waits.at(0) shows the picker as opened, waits.at(n) the state after n keys, and waits.back()
    // the result of them all.
    k.push_back(key::enter);
    return run_scenario(k, [start](Drawing& d) {
        fresh_start(d);
        window(1, 3, 80, 24);
        d.fg_color = start;
        pick_foreground(d);
    });
}

// A picker in iCE colours over a drawing, from colour `start`, closed with
// Enter; the pop-up must put back what it covered.
ScenarioResult in_ice_colours(bool foreground_picker, std::uint8_t start, std::vector<KeyCode> k) {
    k.push_back(key::enter);
    return run_scenario(k, [foreground_picker, start](Drawing& d) {
        fresh_start(d);
        // A varied background is needed for the comparison below: over a blank screen, a pop-up
        // that merely cleared its area would pass.
        paint_pattern(3, 24);
        window(1, 3, 80, 24);
        // Must come before the picker opens, since the mode decides which colours it offers and
        // how large the pop-up is.
        set_ice(d, true);
        (foreground_picker ? d.fg_color : d.bg_color) = start;
        // Taken after the window and mode are set up, so that any difference found later comes
        // from the picker alone.
        const ScreenImage before = whole_screen();
        if (foreground_picker) pick_foreground(d);
        else pick_background(d);
        EXPECT_EQ(describe_differences(before, whole_screen()), "") << "the pop-up puts back what it covered";
    });
}

TEST(ForegroundPicker, FirstOpenShowsWhiteChosenSteady) {
    const auto r = foreground(15, {});
    ASSERT_TRUE(r.body_returned) << r.err;
    const ScreenImage& s = r.waits.at(0);
    EXPECT_EQ(row_text(s, 9, 32, 16), "Foreground Color");
    // The blanks after the number are part of the check, as they wipe a longer number shown
    // earlier.
    EXPECT_EQ(row_text(s, 10, 15, 12), "color:15    ");
    EXPECT_EQ(cell(s, 15, 10).attr, 0x7F) << "steady white label";
    // The chosen swatch keeps its outer two blocks and has an X in the middle cell. Colour 15 on
    // light grey gives attribute 0x7F.
    EXPECT_EQ(fg_swatch(s, 15, 0), (Cell{219, 0x7F}));
    EXPECT_EQ(fg_swatch(s, 15, 1), (Cell{'X', 0x7F}));
    EXPECT_EQ(fg_swatch(s, 15, 2), (Cell{219, 0x7F}));
    // Stops short of 15, which carries the X. The attribute is light grey behind colour k, and the
    // row from 128 adds the blink bit, 0x80, to it.
    for (int k = 0; k < 15; ++k) EXPECT_EQ(fg_swatch(s, k, 1), (Cell{219, static_cast<Attr>(0x70 | k)})) << k;
    for (int k = 0; k < 16; ++k) EXPECT_EQ(fg_swatch(s, 128 + k, 1), (Cell{219, static_cast<Attr>(0xF0 | k)})) << k;
    for (int col = 15; col <= 65; ++col) {
        EXPECT_EQ(cell(s, col, 11), (Cell{' ', 0x70})) << "row 2 blank";
        EXPECT_EQ(cell(s, col, 15), (Cell{' ', 0x70})) << "row 6 blank";
    }
    // Sixteen swatches of three cells fill columns 15 to 62, so column 63 is the first that must
    // be blank.
    EXPECT_EQ(cell(s, 63, 12), (Cell{' ', 0x70}));
}

TEST(ForegroundPicker, KeysChangeTheColour) {
    struct Case {
        const char* name;
        std::uint8_t start;
        std::vector<KeyCode> k;
        std::uint8_t expected;
    };
    // Up and Down both toggle the blink bit, 15 to 143 and back, while Left and Right stop at the
    // ends of the row: 143 does not go on, and 128 does not slip to 127. The mixed case runs 130,
    // 129, 128, 129, 130, 131.
    const Case cases[] = {
        {"up from 15 blinks", 15, {key::up}, 143},
        {"down toggles back", 143, {key::down}, 15},
        {"up from 7", 7, {key::up}, 135},
        {"right at 15 stays", 15, {key::right}, 15},
        {"right at 143 stays", 143, {key::right}, 143},
        {"left at 0 stays", 0, {key::left}, 0},
        {"left at 128 stays", 128, {key::left}, 128},
        {"left and right move within a row", 130, {key::left, key::left, key::right, key::right, key::right}, 131},
        {"other keys only redraw", 9, {key::f(1), key::home, key::alt('x'), 0}, 9},
    };
    for (const Case& c : cases) {
        const auto r = foreground(c.start, c.k);
        ASSERT_TRUE(r.body_returned) << c.name << r.err;
        EXPECT_EQ(r.editor.fg_color, c.expected) << c.name;
        // The picker is waiting for the closing Enter here, so this screen shows the effect of all
        // the case's keys.
        const ScreenImage& last = r.waits.back();
        EXPECT_EQ(row_text(last, 10, 15, 6), "color:") << c.name;
        EXPECT_EQ(fg_swatch(last, c.expected, 1).ch, 'X') << c.name;
    }
}

TEST(ForegroundPicker, LabelBlinksFromTheFirstRedraw) {
    const auto r = foreground(15, {key::up});
    ASSERT_TRUE(r.body_returned) << r.err;
    const ScreenImage& s = r.waits.at(1);
    EXPECT_EQ(row_text(s, 10, 15, 13), "color:143    ");
    // On opening the label is steady 0x7F; a redraw writes it in the attribute left by the last
    // swatch, 0x70 | 143 = 0xFF.
    EXPECT_EQ(cell(s, 15, 10).attr, 0xFF) << "the colour of the last swatch drawn, 143";
    EXPECT_EQ(fg_swatch(s, 143, 1), (Cell{'X', 0xFF}));
    // The swatch left behind must be a full block again, with no X remaining.
    EXPECT_EQ(fg_swatch(s, 15, 1), (Cell{219, 0x7F}));
}

TEST(ForegroundPicker, LightGreyChosenShowsSteadyWhiteX) {
    const auto r = foreground(7, {key::up});
    ASSERT_TRUE(r.body_returned) << r.err;
    // Colour 7 on the light grey background would be 0x77 and invisible, so its X is drawn in
    // white.
    EXPECT_EQ(fg_swatch(r.waits.at(0), 7, 1), (Cell{'X', 0x7F}));
    const ScreenImage& s = r.waits.at(1);
    EXPECT_EQ(fg_swatch(s, 135, 0), (Cell{219, 0xF7}));
    // The X of 135 is steady white too, although the blocks on either side of it carry the blink
    // bit.
    EXPECT_EQ(fg_swatch(s, 135, 1), (Cell{'X', 0x7F}));
    EXPECT_EQ(fg_swatch(s, 135, 2), (Cell{219, 0xF7}));
}

TEST(ForegroundPicker, ShorterNumberLeavesNoStrayDigits) {
    // Up takes 143 to 15 and three Lefts take that to 12, so the label shrinks from three digits
    // to two.
    const auto r = foreground(143, {key::up, key::left, key::left, key::left});
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(r.editor.fg_color, 12);
    EXPECT_EQ(row_text(r.waits.at(1), 10, 15, 13), "color:15     ");
    EXPECT_EQ(row_text(r.waits.back(), 10, 15, 13), "color:12     ");
    // Runs on down to a single digit; once 0 is reached, further Lefts change nothing.
    const auto zero = foreground(143, {key::up, key::left, key::left, key::left, key::left, key::left, key::left,
                                       key::left, key::left, key::left, key::left, key::left, key::left, key::left,
                                       key::left, key::left, key::left});
    ASSERT_TRUE(zero.body_returned) << zero.err;
    EXPECT_EQ(row_text(zero.waits.back(), 10, 15, 13), "color:0      ");
}

TEST(Pickers, AnyCharacterKeyClosesAndKeepsTheColour) {
    for (const KeyCode closing : {key::esc, key::enter, key::space, key::ch('q')}) {
        // The first picker takes 5 through 6, 5 and 4 and ends at the closing key; the second
        // takes 3 to 4. Both must therefore end at 4, and a closing key that was ignored would
        // shift the later keys into the wrong picker.
        const auto r = run_scenario({key::right, key::left, key::left, closing, key::right, closing}, [](Drawing& d) {
            fresh_start(d);
            paint_pattern(3, 24);
            window(1, 3, 80, 24);
            // One picture serves both checks, since the second picker must also find and leave the
            // screen as it was before the first.
            const ScreenImage before = whole_screen();
            d.fg_color = 5;
            d.bg_color = 3;
            pick_foreground(d);
            EXPECT_EQ(describe_differences(before, whole_screen()), "");
            pick_background(d);
            EXPECT_EQ(describe_differences(before, whole_screen()), "");
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(r.editor.fg_color, 4);
        EXPECT_EQ(r.editor.bg_color, 4);
        EXPECT_EQ(r.attr, 0x7F) << "white on light grey after the close";
        EXPECT_EQ(r.info.top, 3) << "the editor's window is back";
    }
}

TEST(BackgroundPicker, SwatchesClampsAndIgnoredKeys) {
    struct Case {
        std::uint8_t start;
        std::vector<KeyCode> k;
        std::uint8_t expected;
    };
    // Without iCE colours the range is 0 to 7, and Up and Down do nothing. The last case runs 2,
    // 3, 4, 3, 4.
    const Case cases[] = {
        {7, {key::right}, 7},
        {0, {key::left}, 0},
        {3, {key::up, key::down}, 3},
        {2, {key::right, key::right, key::left, key::right}, 4},
    };
    for (const Case& c : cases) {
        auto k = c.k;
        k.push_back(key::enter);
        const auto r = run_scenario(k, [&c](Drawing& d) {
            fresh_start(d);
            d.bg_color = c.start;
            pick_background(d);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(r.editor.bg_color, c.expected);
        const ScreenImage& s = r.waits.back();
        EXPECT_EQ(row_text(s, 9, 34, 16), "Background Color");
        for (int k2 = 0; k2 < 8; ++k2) {
            // The swatches start at column 30, so the middle of swatch 7 is at 52 and the blank
            // checked at column 54 is the first cell past the row.
            const Cell mid = cell(s, 30 + 3 * k2 + 1, 10);
            const bool chosen = k2 == c.expected;
            EXPECT_EQ(mid.ch, chosen ? 'X' : 219) << "swatch " << k2;
            // Only a chosen 7 is an exception: light grey on light grey would hide the X, so it is
            // white.
            EXPECT_EQ(mid.attr, chosen && k2 == 7 ? 0x7F : 0x70 | k2) << "swatch " << k2;
        }
        EXPECT_EQ(cell(s, 54, 10), (Cell{' ', 0x70}));
    }
}

TEST(Pickers, NextTypedCharacterTakesTheChosenColours) {
    // Left and Up turn foreground 15 into 14 and then 142, and Right turns background 0 into 1.
    // Enter closes one picker and Esc the other, and both keep the choice.
    const auto r = run_scenario(
        {key::alt('f'), key::left, key::up, key::enter, key::alt('b'), key::right, key::esc, key::ch('w'), key::esc},
        [](Drawing& d) {
            fresh_start(d);
            edit_screen(d);
        });
    ASSERT_TRUE(r.body_returned) << r.err;
    // The attribute joins the three parts: blink 0x80, background 1 shifted to 0x10, and
    // foreground 14, which make 0x9E.
    EXPECT_EQ(cell(r.screen, 1, 3), (Cell{'w', 0x9E})) << "blinking yellow on blue";
}

// In iCE colours the blink bit is the background's bright half: the
// foreground picker has no blinking row (its pop-up ends below the steady
// one), and Up and Down, which would reach it, only draw again.
TEST(ForegroundPicker, InIceColoursOffersTheSteadyRowAlone) {
    struct Case {
        std::uint8_t start;
        std::vector<KeyCode> k;
        std::uint8_t expected;
    };
    // The last case tells the modes apart: 3 goes to 4, Up leaves it there, and Right gives 5,
    // where a toggled blink bit would have led to 133.
    const Case cases[] = {
        {15, {key::up}, 15},
        {7, {key::down, key::left}, 6},
        {15, {key::right}, 15},
        {0, {key::left}, 0},
        {3, {key::right, key::up, key::right}, 5},
    };
    for (const Case& c : cases) {
        const auto r = in_ice_colours(true, c.start, c.k);
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(r.editor.fg_color, c.expected);
        // Checked at every wait and not just the last, because a redraw after a key could bring
        // back the blinking row or recolour the label.
        for (const ScreenImage& s : r.waits) {
            EXPECT_EQ(row_text(s, 9, 32, 16), "Foreground Color");
            // The last swatch drawn is now 15, without the blink bit, so the label does not start
            // to blink after a key as it does with two rows.
            EXPECT_EQ(cell(s, 15, 10).attr, 0x7F) << "the label stays steady white";
            for (int col = 15; col <= 65; ++col) EXPECT_EQ(cell(s, col, 13), (Cell{' ', 0x70})) << "row 4 blank, col " << col;
            // The bottom edge stands on row 14, where the blinking swatches are drawn without iCE
            // colours.
            EXPECT_EQ(row_text(s, 14, 14, 3), "\xc8\xcd\xcd") << "the frame's bottom right below it";
        }
        const ScreenImage& last = r.waits.back();
        for (int k2 = 0; k2 < 16; ++k2) {
            const Cell mid = fg_swatch(last, k2, 1);
            const bool chosen = k2 == c.expected;
            EXPECT_EQ(mid.ch, chosen ? 'X' : 219) << "swatch " << k2;
            EXPECT_EQ(mid.attr, chosen && k2 == 7 ? 0x7F : 0x70 | k2) << "swatch " << k2;
        }
    }
}

// In iCE colours the background picker offers sixteen colours in a wider
// pop-up: the dark ones as blocks, then the bright ones as blanks with the
// blink bit, which is then their bright half; the X of a bright one stands
// on the grey in the colour itself.
TEST(BackgroundPicker, InIceColoursOffersSixteen) {
    struct Case {
        std::uint8_t start;
        std::vector<KeyCode> k;
        std::uint8_t expected;
    };
    // The range now runs to 15 and is one row: Right crosses from 7 to 8, and Left comes back from
    // 9 through 8 to 7. Four Rights from 12 stop at 15, and Up and Down still do nothing.
    const Case cases[] = {
        {7, {key::right}, 8},
        {12, {key::right, key::right, key::right, key::right}, 15},
        {0, {key::left, key::up}, 0},
        {9, {key::left, key::left, key::down}, 7},
    };
    for (const Case& c : cases) {
        const auto r = in_ice_colours(false, c.start, c.k);
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(r.editor.bg_color, c.expected);
        const ScreenImage& s = r.waits.back();
        // The title starts two columns further left than in the eight-colour pop-up, as the wider
        // frame moves its centre.
        EXPECT_EQ(row_text(s, 9, 32, 16), "Background Color");
        EXPECT_EQ(cell(s, 14, 10).ch, 186) << "the frame's left side";
        EXPECT_EQ(cell(s, 66, 10).ch, 186) << "the frame's right side";
        for (int k2 = 0; k2 < 16; ++k2) {
            const bool chosen = k2 == c.expected;
            for (int part = 0; part < 3; ++part) {
                const Cell got = cell(s, 15 + 3 * k2 + part, 10);
                // A foreground block can show a dark colour on grey, but a bright one is shown by
                // the background itself. For 9 that is 0x80 | 0x10 | 0x09 = 0x99, and the
                // character is a blank.
                Cell want = k2 < 8 ? Cell{219, static_cast<Attr>(0x70 | k2)}
                                   : Cell{' ', static_cast<Attr>(0x80 | (k2 & 7) << 4 | k2)};
                // The X of a bright colour goes back to the grey background, 0x79 for 9, so it
                // stands out from the two cells beside it. Colour 7 again needs white to be seen.
                if (chosen && part == 1) want = Cell{'X', static_cast<Attr>(k2 == 7 ? 0x7F : 0x70 | k2)};
                EXPECT_EQ(got, want) << "swatch " << k2 << " part " << part;
            }
        }
        EXPECT_EQ(cell(s, 63, 10), (Cell{' ', 0x70}));
        EXPECT_EQ(r.attr, 0x7F) << "white on light grey after the close";
    }
}

}  // namespace
