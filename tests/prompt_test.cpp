// The prompt line, the yes/no question, line input and the error box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "script_keys.h"
#include "scenario.h"
#include "screen/console.h"
#include "screen/prompt.h"

namespace {

// Runs read_line on row 25 as the writer and reader do, then shows the
// result on row 1 between bars.
ScenarioResult line_input(const std::vector<KeyCode>& k) {
    // The buffer holds the 70 characters the field allows plus the closing 0, so the limit passed
    // to read_line and the array size have to change together.
    return run_scenario(k, [] {
        char text[71] = "SCREEN.ANS";
        window(1, 1, 80, 25);
        textbackground(1);
        read_line(1, 25, 70, text);
        // The bars mark where the text ends: an empty result shows as "||", and trailing blanks
        // would still be seen.
        const std::string shown = "|" + std::string(text) + "|";
        // Cells are stored one at a time with puttext because cputs would obey a line feed or a
        // bell in the result instead of showing it. Columns count from 1, hence i + 1.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Cell c{static_cast<std::uint8_t>(shown[i]), 7};
            puttext(static_cast<int>(i) + 1, 1, static_cast<int>(i) + 1, 1, &c);
        }
    });
}

std::string result_of(const ScenarioResult& r) {
    const std::string row = row_text(r.screen, 1);
    const auto end = row.find('|', 1);
    return end == std::string::npos ? "<none>" : row.substr(1, end - 1);
}

// The ten characters of the default and sixty underscores fill the field exactly, so column 71
// must be untouched. The cursor waits at 1 + 10 = 11, ready to append.
TEST(ReadLine, ShowsDefaultWithUnderscoresAndCursorBehindIt) {
    const auto r = line_input({key::enter});
    ASSERT_TRUE(r.body_returned) << r.err;
    const ScreenImage& s = r.waits.at(0);
    EXPECT_EQ(row_text(s, 25, 1, 70), "SCREEN.ANS" + std::string(60, '_'));
    EXPECT_EQ(cell(s, 71, 25).ch, ' ');
    EXPECT_EQ(cell(s, 1, 25).attr, 0x1E) << "yellow on the caller's background";
    EXPECT_EQ(r.wait_cursors.at(0), std::make_pair(11, 25));
    EXPECT_EQ(result_of(r), "SCREEN.ANS");
}

TEST(ReadLine, Editing) {
    // The cursor is taken at the last key wait, before the closing Enter or Esc acts. After "x1"
    // it stands at 10 + 2 + 1 = 13.
    struct Case {
        const char* name;
        std::vector<KeyCode> k;
        std::string result;
        std::string field;  // the first 14 columns of row 25 afterwards
        int cursor_col;     // at the last key wait
    };
    // One backspace for each character of "SCREEN.ANS", which leaves an empty field to type into.
    std::vector<KeyCode> ten_bs(10, key::backspace);
    const Case cases[] = {
        {"typing appends and upper-cases", keys(typed("x1"), std::vector<KeyCode>{key::enter}), "SCREEN.ANSX1",
         "SCREEN.ANSX1__", 13},
        {"replacing takes ten backspaces", keys(ten_bs, typed("a:test.ans"), std::vector<KeyCode>{key::enter}),
         "A:TEST.ANS", "A:TEST.ANS____", 11},
        {"backspace past the start does nothing",
         keys(ten_bs, std::vector<KeyCode>{key::backspace, key::backspace}, typed("q"), std::vector<KeyCode>{key::enter}),
         "Q", "Q_____________", 2},
        {"two backspaces put underscores back", keys(typed("ab"), std::vector<KeyCode>{key::backspace, key::backspace, key::enter}),
         "SCREEN.ANS", "SCREEN.ANS____", 11},
        {"esc after editing empties the text", keys(typed("zz"), std::vector<KeyCode>{key::esc}), "",
         "SCREEN.ANSZZ__", 13},
        // Extended keys do nothing in the field: as a 0 and its scan code
        // they would make a name the user never saw ("AB" and then 'K' for
        // Left, the 0 ending the text there).
        {"extended keys do nothing", {key::up, key::enter}, "SCREEN.ANS", "SCREEN.ANS____", 11},
        {"nor in the middle of a name",
         keys(ten_bs, typed("ab"), std::vector<KeyCode>{key::left, key::f(1), key::alt('x'), key::home},
              typed("cd.ans"), std::vector<KeyCode>{key::enter}),
         "ABCD.ANS", "ABCD.ANS______", 9},
        {"control bytes are shown, not obeyed", {key::ctrl('j'), key::ctrl('g'), key::enter},
         "SCREEN.ANS\n\a", "SCREEN.ANS\n\a__", 13},
    };
    for (const Case& c : cases) {
        const auto r = line_input(c.k);
        ASSERT_TRUE(r.body_returned) << c.name << r.err;
        EXPECT_EQ(result_of(r), c.result) << c.name;
        EXPECT_EQ(row_text(r.screen, 25, 1, 14), c.field) << c.name;
        // wait_cursors holds column and row pairs, so first is the column and second the row.
        EXPECT_EQ(r.wait_cursors.back().first, c.cursor_col) << c.name;
        EXPECT_EQ(r.wait_cursors.back().second, 25) << c.name;
        // Catches a Ctrl-G that was sent to the console as a bell instead of being drawn as a
        // character.
        EXPECT_EQ(r.bells, 0) << c.name;
        EXPECT_EQ(row_text(r.screen, 2, 1, 4), "    ") << c.name << ": nothing scrolled";
    }
}

// Of the 75 letters the first 70 fit and five are dropped. The backspace then frees place 70 and
// '!' takes it, leaving 69 letters and the mark. Had the dropped letters been counted, one
// backspace would not have made room.
TEST(ReadLine, SeventyCharacterLimit) {
    std::vector<KeyCode> k(10, key::backspace);
    for (int i = 0; i < 75; ++i) k.push_back(key::ch(static_cast<unsigned char>('a' + i % 26)));
    k.push_back(key::backspace);
    k.push_back(key::ch('!'));
    k.push_back(key::enter);
    const auto r = line_input(k);
    ASSERT_TRUE(r.body_returned) << r.err;
    std::string expected;
    // The letters were typed in lower case and the field stores them in capitals, with the
    // alphabet starting again after 26.
    for (int i = 0; i < 69; ++i) expected += static_cast<char>('A' + i % 26);
    expected += '!';
    EXPECT_EQ(row_text(r.screen, 25, 1, 70), expected);
    EXPECT_EQ(cell(r.screen, 71, 25).ch, ' ');
}

// Keys other than y and n in either case are passed over, Enter and Esc included, so neither can
// stand for a default answer. The function gives 1 for yes and 0 for no.
TEST(AskYesNo, IgnoresOtherKeysAndEchoesTheCapital) {
    struct Case {
        std::vector<KeyCode> k;
        int answer;
        char echoed;
    };
    const Case cases[] = {
        {{key::ch('x'), key::enter, key::esc, key::up, key::ch('y')}, 1, 'Y'},
        {{key::ch('Y')}, 1, 'Y'},
        {{key::ch('q'), key::ch('n')}, 0, 'N'},
        {{key::ch('N')}, 0, 'N'},
    };
    for (const Case& c : cases) {
        const auto r = run_scenario(c.k, [] {
            show_prompt("Use WWIVANSI whenever possible");
            const int answer = ask_yes_no();
            // The answer is printed on row 1, away from the prompt row, so that the question and
            // its echo can still be checked afterwards.
            gotoxy(1, 1);
            cprintf("%d", answer);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(row_text(r.screen, 1, 1, 1), std::to_string(c.answer));
        // The message is 30 characters and "(Y/N)" takes columns 31 to 35, so the echoed capital
        // lands on column 36 with a blank after it.
        EXPECT_EQ(row_text(r.screen, 25, 1, 37), std::string("Use WWIVANSI whenever possible(Y/N)") + c.echoed + ' ');
        EXPECT_EQ(cell(r.screen, 35, 25).attr, 0x1F);
        EXPECT_EQ(cell(r.screen, 80, 25), (Cell{' ', 0x1F}));
    }
}

// The old text is longer than the new message, so a prompt that merely wrote over it would leave
// marks behind.
TEST(ShowPrompt, ClearsRowAndLeavesCursorAfterMessage) {
    const auto r = run_scenario({}, [] {
        gotoxy(1, 25);
        // Stops at 79 characters, because one in column 80 of the last row would scroll the
        // screen.
        cputs(std::string(79, '#').c_str());
        // Row 25 lies outside this window, so the prompt has to set the full screen as the window
        // itself, and it leaves that in force.
        window(10, 10, 20, 20);
        show_prompt("Hello");
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(row_text(r.screen, 25), "Hello" + std::string(75, ' '));
    EXPECT_EQ(cell(r.screen, 1, 25).attr, 0x1F);
    EXPECT_EQ(cell(r.screen, 79, 25).attr, 0x1F);
    EXPECT_EQ(r.cursor_col, 6);
    EXPECT_EQ(r.info.left, 1);
    EXPECT_EQ(r.info.bottom, 25);
}

// The message alone is wider than the row, and the question and echo follow it. "top" still being
// on row 1 shows that neither call scrolled the screen. Columns up to 79 are compared.
TEST(ShowPrompt, LongMessageIsCutAtTheRowEdgeWithoutScrolling) {
    const auto r = run_scenario({key::ch('y')}, [] {
        gotoxy(1, 1);
        cputs("top");
        show_prompt(std::string(85, 'm').c_str());
        ask_yes_no();
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(row_text(r.screen, 1, 1, 3), "top");
    EXPECT_EQ(row_text(r.screen, 25, 1, 79), std::string(79, 'm'));
}

TEST(ShowError, BoxShownUntilAKeyThenEverythingBack) {
    const auto r = run_scenario({key::esc}, [] {
        // Gives each row its own letter and attribute, 'b' with 1 down to 'z' with 25, so a cell
        // restored from the wrong row or with the wrong colour shows up as a difference. The last
        // row is one short to avoid a scroll.
        for (int row = 1; row <= 25; ++row) {
            gotoxy(1, row);
            textattr(row);
            cputs(std::string(row == 25 ? 79 : 80, static_cast<char>('a' + row)).c_str());
        }
        // A window smaller than the screen, so that its return after the box closes can be told
        // from a reset to full size.
        window(1, 3, 80, 24);
        ScreenImage before;
        gettext(1, 1, 80, 25, before.data());
        show_error("Drive not ready!");
        ScreenImage after;
        gettext(1, 1, 80, 25, after.data());
        EXPECT_EQ(describe_differences(before, after), "");
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    // The screen while the box waits for its key; after the body returns the box is gone and
    // r.screen cannot show it.
    const ScreenImage& box = r.waits.at(0);
    EXPECT_EQ(cell(box, 19, 14), (Cell{201, 0x45}));
    EXPECT_EQ(cell(box, 51, 18), (Cell{188, 0x45}));
    EXPECT_EQ(row_text(box, 14, 33, 5), "ERROR");
    // The title is text 5 on background 15, which acts as 7, while the frame is 5 on 4.
    EXPECT_EQ(cell(box, 33, 14).attr, 0x75);
    EXPECT_EQ(row_text(box, 15, 20, 31), "Drive not ready!" + std::string(15, ' '));
    EXPECT_EQ(cell(box, 20, 15).attr, 0x4F);
    EXPECT_EQ(r.attr, 0x64) << "red on brown left in force";
    EXPECT_EQ(r.info.top, 3);
    EXPECT_EQ(r.info.bottom, 24);
}

// The inside has 31 columns and 3 rows, 93 cells for 120 characters. The last 27 must be dropped
// without a scroll, which would leave part of row 17 blank, and without running over the frame.
TEST(ShowError, LongMessageStaysInsideTheBox) {
    const auto r = run_scenario({key::space}, [] { show_error(std::string(120, 'e').c_str()); });
    ASSERT_TRUE(r.body_returned) << r.err;
    const ScreenImage& box = r.waits.at(0);
    for (int row = 15; row <= 17; ++row) EXPECT_EQ(row_text(box, row, 20, 31), std::string(31, 'e')) << row;
    EXPECT_EQ(cell(box, 19, 15).ch, 186);
    EXPECT_EQ(cell(box, 51, 17).ch, 186);
    // The cast gives the edge character the same char value as in the row's text, since 205 does
    // not fit a signed char.
    EXPECT_EQ(row_text(box, 18, 20, 3), std::string(3, static_cast<char>(205)));
}

}  // namespace
