// Row 25 between the editor's status line, the prompts and the notices: once
// a name field, a question or a notice has been there, the status line that
// takes the row back blanks the rest of it; a line Alt-I or Alt-D moved
// through the row still shows right of the status text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/drawing.h"
#include "editor/editor.h"
#include "scenario.h"
#include "screen_setup.h"
#include "script_keys.h"

namespace {

const std::string status = "Set:A F1:\x80 F2:\x81 F3:\x82 F4:\x83 F5:\x84 F6:\x85 F7:\x86 F8:\x87   X:1 Y:2 P:0  ";

// The editor on a drawing whose lines each end in a label in columns 77 to
// 80, the cursor on line 2, the keys given, then Esc.
ScenarioResult edit(std::vector<KeyCode> k) {
    k.push_back(key::esc);
    return run_scenario(k, [](Drawing& d) {
        fresh_start(d);
        for (int n = 0; n < buffer_lines; ++n)
            for (int i = 0; i < 3; ++i) line_to_change(d, n)[77 + i] = Cell{static_cast<std::uint8_t>('0' + n % 10), 0x0F};
        redraw_view(d);
        d.cur_y = 2;
        edit_screen(d);
    });
}

TEST(Row25, TheStatusLineBlanksWhatAPromptLeft) {
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
    };
    const Case cases[] = {
        {"the load's name field, Esc", {key::alt('l'), key::esc}},
        {"the load's name field, a name not there", keys(std::vector<KeyCode>{key::alt('l')}, typed("x"),
                                                         std::vector<KeyCode>{key::enter, key::enter})},
        {"the save's name field, Esc", {key::alt('s'), 'y', key::esc}},
        {"the save's question, N", {key::alt('s'), 'n'}},
        {"the save's notice, then a key", {key::alt('s'), 'y', key::enter, 'n', key::f(11)}},
    };
    for (const Case& c : cases) {
        const ScenarioResult r = edit(c.keys);
        ASSERT_TRUE(r.body_returned) << c.what << r.err;
        const ScreenImage& last = r.waits.back();  // the wait for the final Esc
        EXPECT_EQ(row_text(last, 25), status + std::string(80 - status.size(), ' ')) << c.what;
        for (int col = 1; col <= 80; ++col) EXPECT_EQ(cell(last, col, 25).attr & 0x70, 0) << c.what << ", column " << col;
    }
}

TEST(Row25, ALineMovedThroughItStaysRightOfTheStatusText) {
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        const char* shown;  // columns 78 to 80: the label of the line moved
    };
    const Case cases[] = {
        {"Alt-I", {key::alt('i')}, "111"},
        {"Alt-D", {key::alt('d')}, "888"},
        {"Alt-I after a name field", {key::alt('l'), key::esc, key::alt('i')}, "111"},
        // The key that ends the notice moves the line.
        {"Alt-I as the key after the save's notice", {key::alt('s'), 'y', key::enter, 'n', key::alt('i')}, "111"},
    };
    for (const Case& c : cases) {
        const ScenarioResult r = edit(c.keys);
        ASSERT_TRUE(r.body_returned) << c.what << r.err;
        const ScreenImage& last = r.waits.back();
        EXPECT_EQ(row_text(last, 25, 1, static_cast<int>(status.size())), status) << c.what;
        EXPECT_EQ(row_text(last, 25, 78, 3), c.shown) << c.what;
    }
}

}  // namespace
