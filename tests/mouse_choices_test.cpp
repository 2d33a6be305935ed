// The mouse where the program offers choices: a click on a menu bar item,
// a line of the File menu or a picker's swatch chooses it; a click on the
// start-up pages, the help page and the About box is a key, and nothing
// else the mouse does is one there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/pickers.h"
#include "mouse_script.h"
#include "scenario.h"
#include "screen/console.h"
#include "screen_setup.h"
#include "script_keys.h"
#include "shell/app.h"

namespace {

using namespace report;
constexpr std::uint8_t right_button = 2, middle_button = 1;

ScenarioOptions with_help(const Inputs& in) {
    ScenarioOptions o;
    o.files["help.dat"] = test_help_dat();
    return with_mouse(in, o);
}

// The menu bar's items: their first columns on row 2.
constexpr int item_start[6] = {1, 32, 41, 50, 60, 73};

int highlighted_item(const ScreenImage& s) {
    for (int i = 0; i < 6; ++i)
        if (cell(s, item_start[i], 2).attr == 0x4F) return i;
    return -1;
}

TEST(MouseOnTheMenuBar, AClickChoosesTheItemUnderIt) {
    struct Case {
        Inputs in;
        int item;
    };
    const Case cases[] = {
        {{press(1, 2)}, 0},
        {{press(31, 2)}, 0},
        {{press(32, 2)}, 1},
        {{press(40, 2)}, 1},
        {{press(41, 2)}, 2},
        {{press(50, 2)}, 3},
        {{press(59, 2)}, 3},
        {{press(60, 2)}, 4},
        {{press(72, 2)}, 4},
        {{press(73, 2)}, 5},
        {{press(80, 2)}, 5},
        {{key::right, key::right, press(5, 2)}, 0},
        // What is no click on an item changes nothing; Enter then chooses
        // the item highlighted.
        {{press(50, 1), key::enter}, 0},
        {{press(50, 3), key::enter}, 0},
        {{press(0, 0), key::enter}, 0},
        {{press(50, 2, right_button), key::enter}, 0},
        {{press(50, 2, middle_button), key::enter}, 0},
        {{release(50, 2), drag(50, 2), wheel_down(50, 2), wheel_up(50, 2), key::enter}, 0},
        {{key::right, release(60, 2), key::enter}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        const auto r = run_scenario(
            keys_of(c.in),
            [&c](Drawing& d) {
                fresh_start(d);
                EXPECT_EQ(menu_bar(d), c.item);
            },
            with_mouse(c.in));
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(highlighted_item(r.screen), c.item) << "the highlight moved there";
    }
}

// The whole program: a click on an item leads where Enter on it leads, and
// the click's release does nothing where it lands.
TEST(MouseOnTheMenuBar, TheReleaseOfTheClickDoesNothingWhereTheChoiceLeads) {
    const Inputs start = {key::space, key::space};
    {
        SCOPED_TRACE("the About box stays until a key or a click");
        const Inputs in = inputs(start, Inputs{press(5, 2), release(5, 2), drag(6, 2), press(20, 12), release(20, 12)});
        const auto r = run_scenario(keys_of(in), {}, with_help(in));
        ASSERT_TRUE(r.ran_out_of_keys) << r.err;
        ASSERT_EQ(r.waits.size(), 8u);
        for (int w = 3; w <= 5; ++w) EXPECT_EQ(row_text(r.waits[w], 9, 21, 8), "Tarnwick") << "wait " << w;
        EXPECT_EQ(highlighted_item(r.waits[6]), 0) << "the menu bar after the box";
        EXPECT_NE(row_text(r.waits[6], 9, 21, 8), "Tarnwick");
    }
    {
        SCOPED_TRACE("Draw: the editor, where the release moves nothing");
        const Inputs in = inputs(start, Inputs{press(52, 2), release(52, 2), 'x'});
        const auto r = run_scenario(keys_of(in), {}, with_help(in));
        ASSERT_TRUE(r.ran_out_of_keys) << r.err;
        EXPECT_EQ(r.text_buf[0][0], (Cell{'x', 0x0F}));
        EXPECT_EQ(r.editor.cur_x, 2);
    }
    {
        SCOPED_TRACE("File: the File menu, then Return To Editing clicked");
        const Inputs in = inputs(start, Inputs{press(35, 2), release(35, 2), press(25, 6), release(25, 6), key::right});
        const auto r = run_scenario(keys_of(in), {}, with_help(in));
        ASSERT_TRUE(r.ran_out_of_keys) << r.err;
        ASSERT_EQ(r.waits.size(), 8u);
        EXPECT_EQ(row_text(r.waits[3], 3, 28, 5), "FILES");
        EXPECT_EQ(row_text(r.waits[4], 3, 28, 5), "FILES") << "the release keeps the menu open";
        EXPECT_EQ(row_text(r.waits[5], 3, 28, 5), "     ") << "back on the menu bar";
        EXPECT_EQ(highlighted_item(r.waits[5]), 0);
        EXPECT_EQ(highlighted_item(r.screen), 1) << "the menu bar took the release as nothing, and Right";
    }
}

// The File menu's lines: inside columns 20..40, rows 4..6.
int highlighted_line(const ScreenImage& s) {
    for (int i = 0; i < 3; ++i)
        if (cell(s, 20, 4 + i).attr == 0x1F) return i;
    return -1;
}

TEST(MouseInTheFileMenu, AClickOnALineChoosesIt) {
    ScenarioOptions files;
    files.files["SCREEN.ANS"] = "\x1b[1;31mRED\r\n";
    {
        SCOPED_TRACE("Return To Editing, across the inside's width");
        for (const int col : {20, 30, 40}) {
            const Inputs in = {press(col, 6)};
            const auto r = run_scenario(keys_of(in), [](Drawing& d) {
                fresh_start(d);
                file_menu(d);
            }, with_mouse(in));
            EXPECT_TRUE(r.body_returned) << col << r.err;
        }
    }
    {
        SCOPED_TRACE("Load, the name taken as offered, then Save, then Return");
        const Inputs in = {press(25, 4), release(25, 4), key::enter, press(21, 5),
                           'y', key::enter, 'n', press(20, 6)};
        const auto r = run_scenario(keys_of(in), [](Drawing& d) {
            fresh_start(d);
            file_menu(d);
        }, with_mouse(in, files));
        ASSERT_TRUE(r.body_returned) << r.err;
        ASSERT_EQ(r.waits.size(), 8u);
        EXPECT_EQ(row_text(r.waits[1], 25), row_text(r.waits[2], 25)) << "the release changes no field";
        EXPECT_EQ(highlighted_line(r.waits[3]), 0) << "back on Load after the load";
        EXPECT_EQ(highlighted_line(r.waits[7]), 1) << "back on Save after the save";
        EXPECT_EQ(row_text(r.screen, 3, 1, 3), "RED");
        EXPECT_EQ(file_of(r).substr(0, 15), "\x1b[1;31;40mRED\r\n");
    }
    {
        SCOPED_TRACE("no line: the frame, outside, other buttons, a release, a drag");
        const Inputs in = {press(19, 4), press(41, 5), press(30, 3), press(30, 7), press(25, 4, right_button),
                           release(25, 4), drag(25, 4), wheel_down(25, 4), key::esc, key::enter};
        const auto r = run_scenario(keys_of(in), [](Drawing& d) {
            fresh_start(d);
            file_menu(d);
        }, with_mouse(in));
        ASSERT_TRUE(r.body_returned) << r.err;
        ASSERT_EQ(r.waits.size(), in.size()) << "every input read in the menu";
        for (std::size_t w = 0; w + 1 < in.size(); ++w) EXPECT_EQ(highlighted_line(r.waits[w]), 0) << w;
    }
}

// The foreground picker's swatches: columns 15 + 3k to 17 + 3k, the steady
// row on screen row 12 and the blinking one on row 14; the background
// picker's on row 10, from column 30 (from column 15 in iCE colours).
TEST(MouseInAPicker, AClickOnASwatchChoosesItsColourAndClosesThePicker) {
    struct Case {
        const char* name;
        bool background, ice;
        MouseEvent click;
        int chosen;  // -1: no swatch, the picker stays open
    };
    const Case cases[] = {
        {"black", false, false, press(15, 12), 0},
        {"white's last column", false, false, press(62, 12), 15},
        {"light grey's X", false, false, press(37, 12), 7},
        {"blinking black", false, false, press(15, 14), 128},
        {"blinking yellow", false, false, press(59, 14), 142},
        {"past the last swatch", false, false, press(63, 12), -1},
        {"before the first", false, false, press(14, 12), -1},
        {"the label's row", false, false, press(20, 10), -1},
        {"between the rows", false, false, press(20, 13), -1},
        {"the right button", false, false, press(20, 12, right_button), -1},
        {"a release", false, false, release(20, 12), -1},
        {"a drag", false, false, drag(20, 12), -1},
        {"iCE colours: a steady colour", false, true, press(44, 12), 9},
        {"iCE colours: there is no blinking row", false, true, press(44, 14), -1},
        {"background: black", true, false, press(30, 10), 0},
        {"background: light grey", true, false, press(53, 10), 7},
        {"background: past the eighth", true, false, press(54, 10), -1},
        {"background: the row below", true, false, press(31, 11), -1},
        {"background in iCE colours: black", true, true, press(15, 10), 0},
        {"background in iCE colours: bright cyan", true, true, press(49, 10), 11},
        {"background in iCE colours: white", true, true, press(62, 10), 15},
        {"background in iCE colours: past the sixteenth", true, true, press(63, 10), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Enter closes a picker the click left open.
        const Inputs in = c.chosen >= 0 ? Inputs{c.click} : Inputs{c.click, key::enter};
        const auto r = run_scenario(keys_of(in), [&c](Drawing& d) {
            fresh_start(d);
            paint_pattern(3, 24);
            if (c.ice) set_ice(d, true);
            window(1, 3, 80, 24);
            d.fg_color = 5;
            d.bg_color = 5;
            const ScreenImage before = whole_screen();
            if (c.background)
                pick_background(d);
            else
                pick_foreground(d);
            EXPECT_EQ(describe_differences(before, whole_screen()), "") << "the picker closed";
        }, with_mouse(in));
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(r.waits.size(), in.size()) << "the picker took every input";
        const int colour = c.background ? r.editor.bg_color : r.editor.fg_color;
        EXPECT_EQ(colour, c.chosen >= 0 ? c.chosen : 5);
        EXPECT_EQ(r.editor.fg_color + r.editor.bg_color - colour, 5) << "the other colour stays";
    }
}

// A wait for a key (the start-up pages, the About box, the help page)
// takes a press of any button as one key, and nothing else of the mouse.
TEST(MouseOnAPage, APressIsOneKeyAndNothingElseTheMouseDoesIsOne) {
    struct Case {
        const char* name;
        MouseEvent m;
        bool a_key;
    };
    const Case cases[] = {
        {"the left button", press(40, 12), true},
        {"the right button", press(40, 12, right_button), true},
        {"the middle button", press(1, 25, middle_button), true},
        {"off the screen", press(0, 0), true},
        {"a release", release(40, 12), false},
        {"a drag", drag(40, 12), false},
        {"the wheel up", wheel_up(), false},
        {"the wheel down", wheel_down(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Start-up: page 0, page 2, the menu bar. A press leaves page 0
            // for page 2, and only that: page 2 waits for its own key.
            const Inputs in = {c.m, key::space, key::space};
            const auto r = run_scenario(keys_of(in), {}, with_help(in));
            ASSERT_TRUE(r.ran_out_of_keys) << r.err;
            ASSERT_GE(r.waits.size(), 3u);
            EXPECT_EQ(cell(r.waits[1], 40, 12).ch, c.a_key ? 'C' : 'A');
            EXPECT_EQ(row_text(r.waits[2], 1, 1, 8), c.a_key ? "Tarnwick" : "CCCCCCCC");
        }
        {
            // The help page in the editor: the report, then Right, which
            // closes the page if the report did not, and moves the cursor
            // if it did.
            const Inputs in = {key::alt('h'), c.m, key::right, key::esc};
            const auto r = run_scenario(keys_of(in), [](Drawing& d) {
                fresh_start(d);
                edit_screen(d);
            }, with_help(in));
            ASSERT_TRUE(r.body_returned) << r.err;
            EXPECT_EQ(cell(r.waits[1], 40, 12).ch, 'B') << "the page shown";
            EXPECT_EQ(r.editor.cur_x, c.a_key ? 2 : 1);
            EXPECT_EQ(r.editor.top_line, 0) << "the wheel moved no view behind the page";
        }
    }
}

}  // namespace
