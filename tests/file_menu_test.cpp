// The File menu: how it looks, how its highlight moves, and what Load, Save
// and Return To Editing leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario.h"
#include "screen/console.h"
#include "screen_setup.h"
#include "script_keys.h"
#include "shell/app.h"

namespace {

// The File menu's lines: inside columns 20..40, rows 4..6.
int highlighted_line(const ScreenImage& s) {
    int found = -1;
    for (int i = 0; i < 3; ++i)
        if (cell(s, 20, 4 + i).attr == 0x1F) found = i;
    return found;
}

TEST(FileMenu, LooksAsItShould) {
    // Esc puts the highlight on Return To Editing and Enter chooses it; without both keys the menu
    // would not be left.
    const auto r = run_scenario({key::esc, key::enter}, [](Drawing& d) {
        fresh_start(d);
        file_menu(d);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    // The screen as it stood at the wait for the first key, before Esc moved the highlight.
    const ScreenImage& s = r.waits.at(0);
    EXPECT_EQ(row_text(s, 3, 28, 5), "FILES");
    EXPECT_EQ(cell(s, 28, 3).attr, 0x39);
    EXPECT_EQ(cell(s, 19, 3), (Cell{201, 0x19}));
    EXPECT_EQ(row_text(s, 4, 20, 21), "Load(ALT-L)          ");
    EXPECT_EQ(row_text(s, 5, 20, 21), "Save(ALT-S           ");
    EXPECT_EQ(row_text(s, 6, 20, 21), "Return To Editing    ");
    EXPECT_EQ(cell(s, 20, 4).attr, 0x1F);
    EXPECT_EQ(cell(s, 40, 4).attr, 0x13);
    EXPECT_EQ(cell(s, 20, 5).attr, 0x13);
    EXPECT_EQ(cell(s, 20, 6).attr, 0x13);
    EXPECT_EQ(cell(s, 20, 7), (Cell{' ', 0x19}));
}

TEST(FileMenu, HighlightMovesAndWraps) {
    struct Case {
        std::vector<KeyCode> k;
        int expected;
    };
    const Case cases[] = {
        {{key::up}, 2},
        {{key::up, key::down}, 0},
        {{key::down, key::down, key::down}, 0},
        {{key::esc}, 2},
        {{key::down, key::esc, key::esc}, 2},
        {{key::alt('l'), key::alt('s'), key::ch('x'), key::left, key::right}, 0},
    };
    for (const Case& c : cases) {
        // Esc and Enter leave the menu once the moves are seen.
        const auto k = keys(c.k, std::vector<KeyCode>{key::esc, key::enter});
        const auto r = run_scenario(k, [](Drawing& d) {
            fresh_start(d);
            file_menu(d);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        // Wait n shows the screen after n keys, so the index c.k.size() is the picture after the
        // case's own moves and before the closing Esc and Enter.
        EXPECT_EQ(highlighted_line(r.waits.at(c.k.size())), c.expected);
    }
}

TEST(FileMenu, ReturnToEditingRestoresTheDrawingAndTheWholeScreenWindow) {
    const auto r = run_scenario({key::esc, key::enter}, [](Drawing& d) {
        fresh_start(d);
        // Fills the rows the menu will cover with a pattern, so a cell not put back shows up as a
        // difference.
        paint_pattern(3, 24);
        window(1, 3, 80, 25);  // as a load leaves it
        const ScreenImage before = whole_screen();
        file_menu(d);
        EXPECT_EQ(describe_differences(before, whole_screen()), "");
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(r.info.left, 1);
    // The window's top was row 3 before the call; 1 shows that the menu leaves the whole screen as
    // the window, not the one it was given.
    EXPECT_EQ(r.info.top, 1);
    EXPECT_EQ(r.info.right, 80);
    EXPECT_EQ(r.info.bottom, 25);
    EXPECT_EQ(r.attr, 0x21) << "blue on green after the last close";
}

TEST(FileMenu, LoadAndSaveBringTheMenuBackOnTheSameLine) {
    const std::string art = "\x1b[1;31mRED\r\n";
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = art;
    // Load: Enter on line 0, Enter at the name. Then save: Down, Enter, Y,
    // Enter at the name, N for WWIV. Then Return To Editing.
    const auto r = run_scenario({key::enter, key::enter, key::down, key::enter, key::ch('y'), key::enter, key::ch('n'),
                                 key::esc, key::enter},
                                [](Drawing& d) {
                                    fresh_start(d);
                                    file_menu(d);
                                },
                                o);
    ASSERT_TRUE(r.body_returned) << r.err;
    // Nine keys make nine waits. This must hold before the fixed indexes below are used, since
    // operator[] checks no bounds.
    ASSERT_EQ(r.waits.size(), 9u);
    // Two keys, Enter on Load and Enter at the name, have been used by wait 2. Wait 7 likewise
    // follows the five keys of the save.
    EXPECT_EQ(highlighted_line(r.waits[2]), 0) << "back on Load after the load";
    EXPECT_EQ(highlighted_line(r.waits[7]), 1) << "back on Save after the save";
    EXPECT_EQ(row_text(r.screen, 3, 1, 3), "RED");
    // Bright (8) plus PC red (4) gives 0x0C, from the 1 and 31 in the loaded file.
    EXPECT_EQ(cell(r.screen, 1, 3).attr, 0x0C);
    ASSERT_TRUE(r.files.count("SCREEN.ANS"));
    // The first 15 bytes are ten of colour sequence, three letters and CR LF. The 40 was not in
    // the loaded text, so the match shows that the file was written anew by the save.
    EXPECT_EQ(r.files.at("SCREEN.ANS").substr(0, 15), "\x1b[1;31;40mRED\r\n");
}

}  // namespace
