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
    // The keys in k must end with Enter or Esc, as read_line returns on one of these. The row 1
    // display is what result_of parses, so its format and result_of change together.
    return run_scenario(k, [] {
        // Seventy characters and the closing NUL: the array must stay one longer than the 70
        // passed to read_line.
        char text[71] = "SCREEN.ANS";
        window(1, 1, 80, 25);
        textbackground(1);
        const bool entered = read_line(1, 25, 70, text);
        // The closing bar keeps an empty text visible, as "||", and keeps the text's own trailing
        // blanks apart from the row's. The longest form, 70 characters with both bars and "esc",
        // takes 75 columns and fits the row.
        const std::string shown = "|" + std::string(text) + (entered ? "|" : "|esc");  // see result_of
        // Cells are put one by one instead of printed, so that a line feed or a bell in the text
        // lands as its byte and can be read back, without moving the cursor or ringing.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const Cell c{static_cast<std::uint8_t>(shown[i]), 7};
            puttext(static_cast<int>(i) + 1, 1, static_cast<int>(i) + 1, 1, &c);
        }
    });
}

// The text read_line left, and " (esc)" when it said Esc ended it.
std::string result_of(const ScenarioResult& r) {
    const std::string row = row_text(r.screen, 1);
    // The search starts behind the opening bar. "|SCREEN.ANS|" gives end 11 and a text of 10
    // characters; "||esc" gives end 1, an empty text and " (esc)". The text must hold no bar of
    // its own, as the first one found ends it.
    const auto end = row.find('|', 1);
    if (end == std::string::npos) return "<none>";
    return row.substr(1, end - 1) + (row.compare(end + 1, 3, "esc") == 0 ? " (esc)" : "");
}

TEST(ReadLine, ShowsDefaultWithUnderscoresAndCursorBehindIt) {
    const auto r = line_input({key::enter});
    ASSERT_TRUE(r.body_returned) << r.err;
    // The image taken at the first key wait, before Enter is handled, shows the field as read_line
    // first drew it.
    const ScreenImage& s = r.waits.at(0);
    EXPECT_EQ(row_text(s, 25, 1, 70), "SCREEN.ANS" + std::string(60, '_'));
    EXPECT_EQ(cell(s, 71, 25).ch, ' ');
    EXPECT_EQ(cell(s, 1, 25).attr, 0x1E) << "yellow on the caller's background";
    // The ten characters of the default fill columns 1 to 10, so the cursor waits in 11 and 60
    // underscores complete the field of 70.
    EXPECT_EQ(r.wait_cursors.at(0), std::make_pair(11, 25));
    EXPECT_EQ(result_of(r), "SCREEN.ANS");
}

TEST(ReadLine, Editing) {
    struct Case {
        const char* name;
        std::vector<KeyCode> k;
        std::string result;
        std::string field;  // the first 14 columns of row 25 afterwards
        int cursor_col;     // at the last key wait
    };
    // Exactly as many as "SCREEN.ANS" has characters, so one more backspace already tries to go
    // past the start.
    std::vector<KeyCode> ten_bs(10, key::backspace);
    const Case cases[] = {
        {"typing appends in the case typed", keys(typed("x1Y"), std::vector<KeyCode>{key::enter}), "SCREEN.ANSx1Y",
         "SCREEN.ANSx1Y_", 14},
        {"replacing takes ten backspaces", keys(ten_bs, typed("art/Logo.ans"), std::vector<KeyCode>{key::enter}),
         "art/Logo.ans", "art/Logo.ans__", 13},
        {"backspace past the start does nothing",
         keys(ten_bs, std::vector<KeyCode>{key::backspace, key::backspace}, typed("q"), std::vector<KeyCode>{key::enter}),
         "q", "q_____________", 2},
        {"two backspaces put underscores back", keys(typed("ab"), std::vector<KeyCode>{key::backspace, key::backspace, key::enter}),
         "SCREEN.ANS", "SCREEN.ANS____", 11},
        {"esc after editing empties the text and says so", keys(typed("zz"), std::vector<KeyCode>{key::esc}), " (esc)",
         "SCREEN.ANSzz__", 13},
        {"enter on an emptied field is no esc", keys(ten_bs, std::vector<KeyCode>{key::enter}), "", "______________",
         1},
        // Extended keys do nothing in the field: as a 0 and its scan code
        // they would make a name the user never saw ("AB" and then 'K' for
        // Left, the 0 ending the text there).
        {"extended keys do nothing", {key::up, key::enter}, "SCREEN.ANS", "SCREEN.ANS____", 11},
        {"nor in the middle of a name",
         keys(ten_bs, typed("ab"), std::vector<KeyCode>{key::left, key::f(1), key::alt('x'), key::home},
              typed("cd.ans"), std::vector<KeyCode>{key::enter}),
         "abcd.ans", "abcd.ans______", 9},
        {"control bytes are shown, not obeyed", {key::ctrl('j'), key::ctrl('g'), key::enter},
         "SCREEN.ANS\n\a", "SCREEN.ANS\n\a__", 13},
    };
    for (const Case& c : cases) {
        const auto r = line_input(c.k);
        ASSERT_TRUE(r.body_returned) << c.name << r.err;
        EXPECT_EQ(result_of(r), c.result) << c.name;
        EXPECT_EQ(row_text(r.screen, 25, 1, 14), c.field) << c.name;
        // The last wait comes before the closing Enter or Esc is handled, so this is where editing
        // left the cursor: "x1Y" behind the ten default characters puts it in column 14.
        EXPECT_EQ(r.wait_cursors.back().first, c.cursor_col) << c.name;
        EXPECT_EQ(r.wait_cursors.back().second, 25) << c.name;
        EXPECT_EQ(r.bells, 0) << c.name;
        EXPECT_EQ(row_text(r.screen, 2, 1, 4), "    ") << c.name << ": nothing scrolled";
    }
}

TEST(ReadLine, SeventyCharacterLimit) {
    std::vector<KeyCode> k(10, key::backspace);
    for (int i = 0; i < 75; ++i) k.push_back(key::ch(static_cast<unsigned char>('a' + i % 26)));
    // Of the 75 letters the first 70 fit and five are ignored. This backspace has to take away the
    // 70th letter at once, which leaves 69 and lets '!' into column 70; if the ignored letters
    // were counted, it would change nothing on the row.
    k.push_back(key::backspace);
    k.push_back(key::ch('!'));
    k.push_back(key::enter);
    const auto r = line_input(k);
    ASSERT_TRUE(r.body_returned) << r.err;
    std::string expected;
    for (int i = 0; i < 69; ++i) expected += static_cast<char>('a' + i % 26);
    expected += '!';
    EXPECT_EQ(row_text(r.screen, 25, 1, 70), expected);
    EXPECT_EQ(cell(r.screen, 71, 25).ch, ' ');
}

// In each case only the last key is an answer. The number returned is printed in the top left
// corner, away from row 25, so that the answer and its echo are checked apart.
TEST(AskYesNo, IgnoresOtherKeysAndEchoesTheCapital) {
    struct Case {
        std::vector<KeyCode> k;
        int answer;
        char echoed;
    };
    const Case cases[] = {
        {{key::ch('x'), key::enter, key::up, key::ch('y')}, 1, 'Y'},
        {{key::ch('Y')}, 1, 'Y'},
        {{key::ch('q'), key::ch('n')}, 0, 'N'},
        {{key::ch('N')}, 0, 'N'},
        {{key::ch('x'), key::esc}, 0, 'N'},  // Esc answers N
    };
    for (const Case& c : cases) {
        const auto r = run_scenario(c.k, [] {
            show_prompt("Use WWIVANSI whenever possible");
            const int answer = ask_yes_no();
            gotoxy(1, 1);
            cprintf("%d", answer);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(row_text(r.screen, 1, 1, 1), std::to_string(c.answer));
        // The message has 30 characters and "(Y/N)" five, so the echo stands in column 36 and a
        // blank in 37. The braces matter: they make a string of these two characters, where
        // parentheses would take the first as a count.
        const std::string row = "Use WWIVANSI whenever possible(Y/N)" + std::string{c.echoed, ' '};
        EXPECT_EQ(row_text(r.screen, 25, 1, 37), row);
        EXPECT_EQ(cell(r.screen, 35, 25).attr, 0x1F);
        EXPECT_EQ(cell(r.screen, 80, 25), (Cell{' ', 0x1F}));
    }
}

TEST(ShowPrompt, ClearsRowAndLeavesCursorAfterMessage) {
    const auto r = run_scenario({}, [] {
        gotoxy(1, 25);
        // Old text that a shorter message has to wipe. It stops at column 79 because a character
        // in the last cell of a full-screen window would scroll the screen.
        cputs(std::string(79, '#').c_str());
        // A small window is left in force on purpose: show_prompt has to go back to the full
        // screen to reach row 25, and the window limits checked below show that it did.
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

TEST(ShowPrompt, LongMessageIsCutAtTheRowEdgeWithoutScrolling) {
    const auto r = run_scenario({key::ch('y')}, [] {
        gotoxy(1, 1);
        // A marker on row 1: if the 85 characters or the question after them ran past the corner,
        // the scroll would carry it away.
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
        for (int row = 1; row <= 25; ++row) {
            gotoxy(1, row);
            textattr(row);
            // Each row gets its own letter and attribute, from 'b' on row 1 to 'z' on row 25, so
            // that a row put back in the wrong place or colour shows up. Row 25 is one short to
            // keep the screen from scrolling.
            cputs(std::string(row == 25 ? 79 : 80, static_cast<char>('a' + row)).c_str());
        }
        window(1, 3, 80, 24);
        ScreenImage before;
        gettext(1, 1, 80, 25, before.data());
        show_error("Drive not ready!");
        ScreenImage after;
        gettext(1, 1, 80, 25, after.data());
        EXPECT_EQ(describe_differences(before, after), "");
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    const ScreenImage& box = r.waits.at(0);
    // The corners fix the geometry the other box tests use: the frame runs from column 19 to 51
    // and row 14 to 18, which leaves 31 columns, 20 to 50, on rows 15 to 17.
    EXPECT_EQ(cell(box, 19, 14), (Cell{201, 0x45}));
    EXPECT_EQ(cell(box, 51, 18), (Cell{188, 0x45}));
    EXPECT_EQ(row_text(box, 14, 33, 5), "ERROR");
    EXPECT_EQ(cell(box, 33, 14).attr, 0x75);
    EXPECT_EQ(row_text(box, 15, 20, 31), "Drive not ready!" + std::string(15, ' '));
    EXPECT_EQ(cell(box, 20, 15).attr, 0x4F);
    EXPECT_EQ(r.attr, 0x64) << "red on brown left in force";
    EXPECT_EQ(r.info.top, 3);
    EXPECT_EQ(r.info.bottom, 24);
}

// The second line: the name and the reason on one row where they fit, else
// the name (its start cut) on one row and the reason (cut at a word) on
// the next; an empty name leaves the reason alone.
TEST(ShowError, TheSecondLineNamesWhatFailedAndWhy) {
    // The limit is the 31 columns inside the frame. ": no such folder" takes 16, so a name of 15
    // fits beside it and one of 16 does not. A long name becomes "...", its last 27 characters and
    // a colon, again 31.
    struct Case {
        const char* what;
        std::string name, reason, row2, row3;
    };
    const std::string long_name = "a-long-folder-name/and-a-long-file-name.ans";
    const Case cases[] = {
        {"both on one row", "art/logo.ans", "no such folder", "art/logo.ans: no such folder", ""},
        {"exactly 31 columns", std::string(15, 'n'), "no such folder", std::string(15, 'n') + ": no such folder", ""},
        {"one column more: two rows", std::string(16, 'n'), "no such folder", std::string(16, 'n') + ":",
         "no such folder"},
        {"a long name loses its start", long_name, "no such file", "..." + long_name.substr(long_name.size() - 27) + ":",
         "no such file"},
        {"a long reason is cut at a word", "x.ans", "cannot send after transport endpoint shutdown", "x.ans:",
         "cannot send after transport"},
        {"no name", "", "no name given", "no name given", ""},
        {"a control byte shows as its glyph", "a\x07b", "no such file", "a\x07b: no such file", ""},
    };
    for (const Case& c : cases) {
        const auto r = run_scenario({key::space}, [&c] { show_error("Drive not ready!", c.name.c_str(), c.reason.c_str()); });
        ASSERT_TRUE(r.body_returned) << c.what << r.err;
        const ScreenImage& box = r.waits.at(0);
        EXPECT_EQ(row_text(box, 15, 20, 31), "Drive not ready!" + std::string(15, ' ')) << c.what;
        // The padding proves that the rest of the row is empty. An expected row must not be longer
        // than 31, or the unsigned subtraction would wrap round.
        EXPECT_EQ(row_text(box, 16, 20, 31), c.row2 + std::string(31 - c.row2.size(), ' ')) << c.what;
        EXPECT_EQ(row_text(box, 17, 20, 31), c.row3 + std::string(31 - c.row3.size(), ' ')) << c.what;
        EXPECT_EQ(cell(box, 19, 16).ch, 186) << c.what << ": the frame stands";
        EXPECT_EQ(cell(box, 51, 17).ch, 186) << c.what;
        EXPECT_EQ(r.bells, 0) << c.what;
    }
}

TEST(ShowError, LongMessageStaysInsideTheBox) {
    const auto r = run_scenario({key::space}, [] { show_error(std::string(120, 'e').c_str()); });
    ASSERT_TRUE(r.body_returned) << r.err;
    const ScreenImage& box = r.waits.at(0);
    // Three rows of 31 take 93 of the 120 letters. The others are dropped, and the side and bottom
    // borders checked next stay whole.
    for (int row = 15; row <= 17; ++row) EXPECT_EQ(row_text(box, row, 20, 31), std::string(31, 'e')) << row;
    EXPECT_EQ(cell(box, 19, 15).ch, 186);
    EXPECT_EQ(cell(box, 51, 17).ch, 186);
    EXPECT_EQ(row_text(box, 18, 20, 3), std::string(3, static_cast<char>(205)));
}

}  // namespace
