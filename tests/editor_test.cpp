// The editing loop: typing and the cursor rules, scrolling through the
// buffer, cell and line insert and delete, the status line and the sets.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/status.h"
#include "script_keys.h"
#include "scenario.h"
#include "screen_setup.h"
#include "screen/console.h"
#include "screen/frontend.h"

namespace {

// A space in bright white on black, the colours in which a freshly started editor types.
constexpr Cell blank{' ', 0x0F};

// Labels every buffer line with its number ("L007"), at both ends, and
// shows the view.
void label_buffer(Drawing& d) {
    // The labels take columns 1-4 and 77-80. The right-hand copy is what the line insert and
    // delete tests look for at the end of row 25, beyond the status text.
    for (int n = 0; n < buffer_lines; ++n) {
        char label[8];
        std::snprintf(label, sizeof label, "L%03d", n);
        for (int i = 0; i < 4; ++i) {
            d.text_buf[n][i] = Cell{static_cast<std::uint8_t>(label[i]), 0x0F};
            d.text_buf[n][76 + i] = Cell{static_cast<std::uint8_t>(label[i]), 0x0F};
        }
    }
    // Without this the screen would still show the old view, and the store_view at the end of
    // edit() would copy that over the labels. The view is drawn from top_line, so a test that
    // wants another view sets top_line before it calls label_buffer.
    redraw_view(d);
}

// `from` is a screen column counted from 1, while the array counts from 0. The span must end by
// column 80: from + len may be at most 81.
std::string line_text(const BufferLine& line, int from = 1, int len = 80) {
    std::string s;
    for (int c = from; c < from + len; ++c) s += static_cast<char>(line[c - 1].ch);
    return s;
}

// Uses the same format as label_buffer, so results can be compared with it directly.
std::string label(int n) {
    char s[8];
    std::snprintf(s, sizeof s, "L%03d", n);
    return s;
}

// Runs the editor from a fresh start; `setup` runs before it, and the view is
// stored into the buffer after Esc so the buffer shows everything.
ScenarioResult edit(std::vector<KeyCode> k, std::function<void(Drawing&)> setup = {}, const ScenarioOptions& options = {}) {
    // The closing Esc makes edit_screen return. It also means one more wait than the keys given:
    // waits[0] is the screen before the first key, and waits[n] the screen after n keys.
    k.push_back(key::esc);
    return run_scenario(
        k,
        [setup](Drawing& d) {
            // `setup` comes after fresh_start so that its cursor, view and colours are not reset
            // before the loop begins.
            fresh_start(d);
            if (setup) setup(d);
            edit_screen(d);
            store_view(d);
        },
        options);
}

TEST(Editor, TypingWritesInCurrentColoursAndAdvances) {
    const auto r = edit(typed("Hi"));
    ASSERT_TRUE(r.body_returned) << r.err;
    // The cursor counts rows within the drawing and the screen helpers count from the top of the
    // screen, two rows higher: drawing row 1 is screen row 3, and row 22 is screen row 24.
    EXPECT_EQ(cell(r.screen, 1, 3), (Cell{'H', 0x0F}));
    EXPECT_EQ(cell(r.screen, 2, 3), (Cell{'i', 0x0F}));
    EXPECT_EQ(r.editor.cur_x, 3);
    EXPECT_EQ(r.editor.cur_y, 1);
}

TEST(Editor, CursorRulesAtTheEdges) {
    struct Case {
        const char* name;
        int x, y;  // start
        std::vector<KeyCode> k;
        int ex, ey;
    };
    // Typing at column 80 moves on to the next row, but Left and Right wrap within their own row.
    // In the Home and End case, Home gives column 1, Right column 2 and End column 80, so each key
    // has to work.
    const Case cases[] = {
        {"type at column 80 wraps to next row", 80, 5, typed("a"), 1, 6},
        {"type at column 80 of row 22 stays on row 22", 80, 22, typed("a"), 1, 22},
        {"left at column 1 goes to 80 same row", 1, 7, {key::left}, 80, 7},
        {"right at column 80 goes to 1 same row", 80, 7, {key::right}, 1, 7},
        {"backspace at column 1 does nothing", 1, 4, {key::backspace}, 1, 4},
        {"backspace moves left", 10, 4, {key::backspace}, 9, 4},
        {"home and end", 40, 4, {key::home, key::right, key::end}, 80, 4},
        {"enter goes to column 1 of next row", 40, 4, {key::enter}, 1, 5},
        {"up on row 1 at top stays", 5, 1, {key::up}, 5, 1},
        {"down on row 22 scrolls, stays on 22", 5, 22, {key::down}, 5, 22},
        {"unbound keys do nothing", 5, 5, {key::f(11), key::alt('q'), 0}, 5, 5},
    };
    for (const Case& c : cases) {
        const auto r = edit(c.k, [&c](Drawing& d) {
            d.cur_x = c.x;
            d.cur_y = c.y;
        });
        ASSERT_TRUE(r.body_returned) << c.name << r.err;
        // This table checks just the cursor. That Down on row 22 also moves the view is checked
        // through top_line in EnterAndDownOnRow22ScrollUnlessAtTheBottom.
        EXPECT_EQ(r.editor.cur_x, c.ex) << c.name;
        EXPECT_EQ(r.editor.cur_y, c.ey) << c.name;
    }
}

TEST(Editor, BackspaceBlanksTheCellToTheLeftOnly) {
    // After "abc" the cursor is at column 4. Left takes it to 3, and Backspace then blanks the 'b'
    // at column 2 and stops there. The 'c' stays at column 3: nothing is pulled left.
    const auto r = edit(keys(typed("abc"), std::vector<KeyCode>{key::left, key::backspace}));
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(row_text(r.screen, 3, 1, 3), "a c");
    EXPECT_EQ(r.editor.cur_x, 2);
}

TEST(Editor, CtrlGAndCtrlJWriteNothingButMoveTheCursor) {
    // Bytes 7 and 10 act as bell and line feed instead of being drawn. Each still counts as a
    // typed character, so the cursor goes from column 1 to 3, and the line feed does not change
    // the editor's row.
    const auto r = edit({key::ctrl('g'), key::ctrl('j')});
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(r.bells, 1);
    EXPECT_EQ(cell(r.screen, 1, 3), blank);
    EXPECT_EQ(cell(r.screen, 2, 3), blank);
    EXPECT_EQ(cell(r.screen, 1, 4), blank);
    EXPECT_EQ(r.editor.cur_x, 3);
    EXPECT_EQ(r.editor.cur_y, 1);
}

TEST(Editor, OtherControlBytesAreDrawnAsGlyphs) {
    // Tab is byte 9 and is drawn like the others, with no jump to a tab stop. Four keys fill four
    // neighbouring cells.
    const auto r = edit({key::ctrl('a'), key::ch(9), key::ctrl('z'), key::ch(255)});
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(row_text(r.screen, 3, 1, 4), std::string("\x01\x09\x1a\xff"));
}

TEST(Editor, EnterAndDownOnRow22ScrollUnlessAtTheBottom) {
    for (const KeyCode k : {key::enter, key::down}) {
        const auto r = edit({k}, [](Drawing& d) {
            label_buffer(d);
            d.cur_y = 22;
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(r.editor.top_line, 1);
        EXPECT_EQ(row_text(r.screen, 3, 1, 4), label(1));
        EXPECT_EQ(row_text(r.screen, 24, 1, 4), label(22));

        const auto bottom = edit({k}, [](Drawing& d) {
            d.top_line = max_top_line;
            label_buffer(d);
            d.cur_y = 22;
        });
        ASSERT_TRUE(bottom.body_returned) << bottom.err;
        EXPECT_EQ(bottom.editor.top_line, 226);
        EXPECT_EQ(bottom.editor.cur_y, 22);
        EXPECT_EQ(row_text(bottom.screen, 24, 1, 4), label(247));
    }
}

TEST(Editor, UpOnRow1ScrollsBack) {
    const auto r = edit({key::up}, [](Drawing& d) {
        d.top_line = 10;
        label_buffer(d);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(r.editor.top_line, 9);
    EXPECT_EQ(r.editor.cur_y, 1);
    EXPECT_EQ(row_text(r.screen, 3, 1, 4), label(9));
    EXPECT_EQ(row_text(r.screen, 24, 1, 4), label(30));
}

TEST(Editor, WalkToLine247AndBackKeepsEverythingWritten) {
    // Write the line number on every line on the way down, then come back up.
    std::vector<KeyCode> k;
    for (int line = 0; line < 248; ++line) {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", line);
        auto t = typed(text);
        k.insert(k.end(), t.begin(), t.end());
        // Down keeps the column, so Home is needed for the next number to start in column 1 as
        // well.
        k.push_back(key::home);
        if (line < 247) k.push_back(key::down);
    }
    k.push_back(key::down);  // at the bottom: nothing more to show
    for (int i = 0; i < 247; ++i) k.push_back(key::up);
    const auto r = edit(k);
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(r.editor.top_line, 0);
    EXPECT_EQ(r.editor.cur_y, 1);
    for (int line = 0; line < 248; ++line) {
        char text[8];
        std::snprintf(text, sizeof text, "%03d", line);
        // Most of these lines left the view on the way down, so their numbers survive only if each
        // scroll stores the line that goes out of sight.
        EXPECT_EQ(line_text(r.text_buf[line], 1, 3), text) << "buffer line " << line;
    }
    EXPECT_EQ(line_text(r.text_buf[248], 1, 3), "   ") << "line 248 is never shown";
    EXPECT_EQ(row_text(r.screen, 3, 1, 3), "000");
    EXPECT_EQ(row_text(r.screen, 24, 1, 3), "021");
}

TEST(Editor, LastCellOfTheWindowNeverScrollsTheDrawing) {
    // Column 80 of row 22: typing, F1 and Del's blank, and Ctrl-J on row 22.
    struct Case {
        const char* name;
        std::vector<KeyCode> k;
        std::uint8_t expected_ch;  // what column 80 of row 22 holds
    };
    // End then Left puts Del at column 79, where it pulls the 'e' from column 80 and leaves a
    // blank behind it. Ctrl-J is sent from column 1 of the bottom row, where a line feed would
    // normally scroll a window, so its 'e' must still be in place.
    const Case cases[] = {
        {"typing", {key::end, key::ch('Z')}, 'Z'},
        {"F1", {key::end, key::f(1)}, 128},
        {"Del's blank", {key::end, key::left, key::del}, ' '},
        {"Ctrl-J", {key::ctrl('j')}, 'e'},
    };
    for (const Case& c : cases) {
        auto k = c.k;
        k.push_back(key::down);  // scroll once: the buffer must stay in step
        const auto r = edit(k, [](Drawing& d) {
            label_buffer(d);
            for (int row = 3; row <= 24; ++row) {
                const Cell e{'e', 0x0F};
                // This goes to the screen and not to text_buf, where column 80 still holds the
                // last digit of the label. An 'e' found in the buffer afterwards was therefore
                // stored from the screen.
                puttext(80, row, 80, row, &e);
            }
            d.cur_y = 22;
        });
        ASSERT_TRUE(r.body_returned) << c.name << r.err;
        EXPECT_EQ(r.editor.top_line, 1) << c.name;
        for (int n = 0; n <= 22; ++n) EXPECT_EQ(line_text(r.text_buf[n], 1, 4), label(n)) << c.name << " line " << n;
        EXPECT_EQ(r.text_buf[21][79].ch, c.expected_ch) << c.name;
        EXPECT_EQ(r.text_buf[20][79].ch, 'e') << c.name;
        EXPECT_EQ(row_text(r.screen, 3, 1, 4), label(1)) << c.name;
    }
}

TEST(Editor, InsertAndDeleteCells) {
    struct Case {
        const char* name;
        int x;
        KeyCode k;
        std::string expected;  // the row afterwards, first 10 and last 3 columns checked
        std::string tail;
    };
    // The row holds the alphabet over and over up to column 77 ("...wxy"), then "xyz".
    const Case cases[] = {
        {"ins shifts right and loses column 80", 3, key::ins, "ab cdefghi", "yxy"},
        {"ins at column 80 does nothing", 80, key::ins, "abcdefghij", "xyz"},
        {"del pulls left and blanks column 80", 3, key::del, "abdefghijk", "yz "},
        {"del at column 80 does nothing", 80, key::del, "abcdefghij", "xyz"},
    };
    for (const Case& c : cases) {
        const auto r = edit({c.k}, [&c](Drawing& d) {
            for (int col = 1; col <= 80; ++col) {
                // Column 77 gives (77 - 1) % 26 = 24, a 'y', so the last four columns read "yxyz".
                // Ins moves the 'y' of column 77 into 78 and drops the 'z', leaving "yxy"; Del
                // pulls the end left to "yz" and a blank.
                const Cell v{static_cast<std::uint8_t>(col <= 77 ? 'a' + (col - 1) % 26 : "xyz"[col - 78]), 0x1E};
                puttext(col, 10, col, 10, &v);
            }
            d.cur_x = c.x;
            // Drawing row 8 is screen row 10, the row just filled.
            d.cur_y = 8;
        });
        ASSERT_TRUE(r.body_returned) << c.name << r.err;
        EXPECT_EQ(row_text(r.screen, 10, 1, 10), c.expected) << c.name;
        EXPECT_EQ(row_text(r.screen, 10, 78, 3), c.tail) << c.name;
        EXPECT_EQ(r.editor.cur_x, c.x) << c.name;
    }
}

// The label of every buffer line, the view's rows taken from the screen,
// where the live copy is; "" for a line of blanks.
std::vector<std::string> drawing_labels(const ScenarioResult& r) {
    std::vector<std::string> out;
    for (int n = 0; n < buffer_lines; ++n) {
        const int row = n - r.editor.top_line + 3;
        const std::string text = row >= 3 && row <= 24 ? row_text(r.screen, row, 1, 4) : line_text(r.text_buf[n], 1, 4);
        out.push_back(text == "    " ? "" : text);
    }
    return out;
}

TEST(Editor, InsertAndDeleteLinesMoveTheWholeBufferBelowTheCursor) {
    struct Case {
        const char* name;
        KeyCode k;
        int top, line;  // the view and the cursor's buffer line
    };
    const Case cases[] = {
        {"insert far above", key::alt('i'), 0, 5},       {"delete far above", key::alt('d'), 0, 5},
        {"insert at 195", key::alt('i'), 190, 195},      {"delete at 195", key::alt('d'), 190, 195},
        {"insert at 199", key::alt('i'), 190, 199},      {"delete at 199", key::alt('d'), 190, 199},
        {"insert at 200", key::alt('i'), 190, 200},      {"delete at 200", key::alt('d'), 190, 200},
        {"insert at 201", key::alt('i'), 190, 201},      {"delete at 201", key::alt('d'), 190, 201},
        {"insert on the last line", key::alt('i'), max_top_line, 247},
        {"delete on the last line", key::alt('d'), max_top_line, 247},
    };
    for (const Case& c : cases) {
        const auto r = edit({c.k}, [&c](Drawing& d) {
            d.top_line = c.top;
            label_buffer(d);
            d.cur_y = c.line - c.top + 1;
            d.cur_x = 7;
        });
        ASSERT_TRUE(r.body_returned) << c.name << r.err;
        std::vector<std::string> want;
        for (int n = 0; n < buffer_lines; ++n) want.push_back(label(n));
        // The expected result is worked out on a plain list. An insert puts an empty line at the
        // cursor and loses the last one; a delete closes the gap and adds an empty line at the
        // end, so the number of lines stays the same.
        if (c.k == key::alt('i')) {
            want.insert(want.begin() + c.line, "");
            want.pop_back();
        } else {
            want.erase(want.begin() + c.line);
            want.push_back("");
        }
        const std::vector<std::string> got = drawing_labels(r);
        // Lines above the cursor are compared too, and must not have moved. The assertion stops at
        // the first wrong line, since one slip would make every line after it fail as well.
        for (int n = 0; n < buffer_lines; ++n) ASSERT_EQ(got[n], want[n]) << c.name << ", buffer line " << n;
        EXPECT_EQ(r.editor.cur_x, 7) << c.name;
        EXPECT_EQ(r.editor.top_line + r.editor.cur_y - 1, c.line) << c.name << ": the cursor stays";
    }
}

TEST(Editor, DeleteLineBringsInACleanBlankLineAtTheEnd) {
    const auto r = edit({key::alt('d')}, [](Drawing& d) {
        label_buffer(d);
        // Unlike the labels, this fills all 80 columns in a colour of its own, so anything left
        // behind in the last line after the move would show up in the check of every cell.
        d.text_buf[248].fill(Cell{'#', 0x4E});
        d.cur_y = 3;
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(r.text_buf[247][0], (Cell{'#', 0x4E}));
    for (const Cell c : r.text_buf[248]) ASSERT_EQ(c, (Cell{' ', 15}));
    // The last line moved went through row 25, and stays there beside the
    // status text.
    ASSERT_EQ(r.waits.size(), 2u);
    EXPECT_EQ(row_text(r.waits[1], 25, 77, 4), "####");
}

TEST(Editor, InsertLineBlanksInCurrentColoursAndLeavesMovedLineOnRow25) {
    const auto r = edit({key::alt('i')}, [](Drawing& d) {
        label_buffer(d);
        d.cur_y = 3;
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(row_text(r.screen, 5, 1, 4), "    ");
    EXPECT_EQ(row_text(r.screen, 6, 1, 4), "L002");
    EXPECT_EQ(line_text(r.text_buf[201], 1, 4), "L200");
    EXPECT_EQ(line_text(r.text_buf[248], 1, 4), "L247");
    // The last line moved went through row 25; the status text covers only
    // its own columns, so the line's end still shows there.
    ASSERT_EQ(r.waits.size(), 2u);
    // The line left on row 25 tells the order of the moves. An insert works from the end of the
    // buffer up, so the cursor's own line, L002, goes last; a delete works downwards and ends with
    // the last line of the buffer.
    EXPECT_EQ(row_text(r.waits[1], 25, 77, 4), "L002");
}

TEST(StatusLine, TextColoursAndDigits) {
    struct Case {
        int top, y, x, set;
        std::string position;
    };
    const Case cases[] = {
        {0, 1, 1, 0, "  X:1 Y:1 P:0  "},
        {24, 5, 80, 3, "  X:80 Y:29 P:0  "},
        {25, 1, 9, 15, "  X:9 Y:26 P:1  "},
        {226, 22, 80, 7, "  X:80 Y:248 P:9  "},
    };
    for (const Case& c : cases) {
        const auto r = edit({}, [&c](Drawing& d) {
            d.top_line = c.top;
            d.cur_y = c.y;
            d.cur_x = c.x;
            d.char_set = c.set;
            const std::string filler(80, '#');
            gotoxy(1, 25);
            textattr(0x4E);
            // Stops at column 79, because cputs into column 80 of the last row would scroll the
            // screen.
            cputs(filler.substr(0, 79).c_str());
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        const ScreenImage& s = r.waits.at(0);
        std::string expected = "Set:";
        expected += static_cast<char>('A' + c.set);
        expected += ' ';
        // "Set:A " takes columns 1 to 6 and each of the eight key entries five more, so F1 starts
        // at column 7, its character is at column 10, and the position text starts at 6 + 8 * 5 +
        // 1 = 47. The colour checks below rely on these columns.
        for (int i = 0; i < 8; ++i) {
            expected += "F" + std::to_string(i + 1) + ":";
            expected += static_cast<char>(char_sets[c.set][i]);
            expected += ' ';
        }
        expected += c.position;
        EXPECT_EQ(row_text(s, 25, 1, static_cast<int>(expected.size())), expected);
        EXPECT_EQ(cell(s, 1, 25).attr, 0x02);
        EXPECT_EQ(cell(s, 7, 25).attr, 0x0E);
        EXPECT_EQ(cell(s, 10, 25).attr, 0x0F);
        EXPECT_EQ(cell(s, 47, 25).attr, 0x0F);
        // The first column after the text. The longest case has 46 + 18 = 64 characters, so filler
        // is left to check in every case.
        const int end = static_cast<int>(expected.size()) + 1;
        EXPECT_EQ(cell(s, end, 25), (Cell{'#', 0x4E})) << "the rest of row 25 is left alone";
        EXPECT_EQ(cell(s, 79, 25), (Cell{'#', 0x4E}));
        // The cell under the cursor. Screen row y + 2 has index y + 1 when counted from 0, so y =
        // 5, x = 80 is cell 6 * 80 + 79. It must keep the drawing's colour and not take on one of
        // the status line's.
        EXPECT_EQ(s[(c.y + 1) * 80 + c.x - 1].attr, 0x0F);
    }
}

TEST(StatusLine, GivesBackTheAttributeItFound) {
    // Calls draw_status_line directly, with no editor loop and so no keys. Row 25 lies outside the
    // window set here, so the function must reach beyond it and then put back the window as well
    // as the attribute.
    const auto r = run_scenario({}, [](Drawing& d) {
        window(1, 3, 80, 24);
        textattr(0xCA);
        draw_status_line(d);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(r.attr, 0xCA);
    EXPECT_EQ(r.info.top, 3);
    EXPECT_EQ(r.info.bottom, 24);
}

TEST(CharSets, SetsHoldTheExtendedCharactersAndEndWith127) {
    // Set k starts at 128 + 8 * k: set A holds 128 to 135, set B 136 to 143. The last place in set
    // P would come to 255, but holds 127 instead.
    for (int k = 0; k < 16; ++k)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(char_sets[k][i], k == 15 && i == 7 ? 127 : 128 + 8 * k + i) << k << "," << i;
}

TEST(CharSets, FunctionKeysWriteAndChangeSets) {
    struct Case {
        const char* name;
        std::vector<KeyCode> k;
        int set;
        std::string row;  // the first cells of row 3
        int x;
    };
    // F9 steps back through the sets and F10 forward, and both wrap between A and P. F3 in set B
    // writes 128 + 8 + 2 = 138, or 0x8A. At column 80 a function key returns to column 1 of the
    // same row, whereas a typed character goes on to the next row.
    const Case cases[] = {
        {"F1 to F8 in set A", {key::f(1), key::f(2), key::f(8)}, 0, "\x80\x81\x87", 4},
        {"F9 in set A gives P, F8 writes 127", {key::f(9), key::f(8)}, 15, "\x7f", 2},
        {"F10 in set P gives A", {key::f(9), key::f(10), key::f(1)}, 0, "\x80", 2},
        {"F10 then F3", {key::f(10), key::f(3)}, 1, "\x8a", 2},
        {"F1 at column 80 wraps on the same row", {key::end, key::f(1)}, 0, " ", 1},
    };
    for (const Case& c : cases) {
        const auto r = edit(c.k);
        ASSERT_TRUE(r.body_returned) << c.name << r.err;
        EXPECT_EQ(r.editor.char_set, c.set) << c.name;
        EXPECT_EQ(row_text(r.screen, 3, 1, static_cast<int>(c.row.size())), c.row) << c.name;
        EXPECT_EQ(r.editor.cur_x, c.x) << c.name;
        EXPECT_EQ(r.editor.cur_y, 1) << c.name;
    }
}

TEST(Editor, ClearBlanksDrawingAndBufferAndHomesCursor) {
    const auto r = edit({key::alt('c')}, [](Drawing& d) {
        d.top_line = 30;
        label_buffer(d);
        d.cur_x = 9;
        d.cur_y = 9;
        d.char_set = 4;
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    for (const BufferLine& line : r.text_buf)
        for (const Cell& c : line) ASSERT_EQ(c, blank);
    EXPECT_EQ(r.editor.top_line, 0);
    EXPECT_EQ(r.editor.cur_x, 1);
    EXPECT_EQ(r.editor.cur_y, 1);
    EXPECT_EQ(r.editor.char_set, 4);
}

TEST(Editor, EscAndReentryKeepTheCursorAndResetTheColours) {
    // edit() would run the loop once, so the keys are laid out by hand: the first edit_screen
    // takes "ab" and Esc, the second "c" and Esc.
    const auto r = run_scenario(keys(typed("ab"), std::vector<KeyCode>{key::esc}, typed("c"),
                                     std::vector<KeyCode>{key::esc}),
                                [](Drawing& d) {
                                    fresh_start(d);
                                    edit_screen(d);
                                    // Row 3, column 1, at index (3 - 1) * 80, read between the two
                                    // calls while the drawing should still be on the screen.
                                    EXPECT_EQ(video_memory()[2 * 80].ch, 'a') << "the drawing stays";
                                    d.fg_color = 0x84;  // as a picker could leave it
                                    d.bg_color = 3;
                                    edit_screen(d);
                                });
    ASSERT_TRUE(r.body_returned) << r.err;
    // Column 3 shows that the cursor was kept after "ab", and 0x0F that the colours set between
    // the calls were dropped on entry.
    EXPECT_EQ(cell(r.screen, 3, 3), (Cell{'c', 0x0F}));
    EXPECT_EQ(r.editor.cur_x, 4);
    EXPECT_EQ(r.info.left, 1);
    EXPECT_EQ(r.info.top, 1);
    EXPECT_EQ(r.info.bottom, 25);
}

TEST(Editor, KeyWordZeroIsSkippedWithoutANewPass) {
    // A mark on the status line at the first wait survives the two zero key
    // words: no pass (which would redraw the status line) ran for them.
    ScenarioOptions o;
    // The mark covers column 1 of row 25, where the 'S' of "Set:" stands, so the next redraw of
    // the status line wipes it out.
    o.on_wait = [](int wait) {
        if (wait == 0) {
            const Cell mark{'#', 0x4E};
            puttext(1, 25, 1, 25, &mark);
        }
    };
    const auto r = edit({0, 0, key::ch('x')}, {}, o);
    ASSERT_TRUE(r.body_returned) << r.err;
    // Three keys and Esc make four waits. waits[2] comes after both zeros and still has the mark;
    // waits[3] comes after 'x', whose pass has drawn the 'S' again.
    ASSERT_EQ(r.waits.size(), 4u);
    EXPECT_EQ(cell(r.waits[2], 1, 25).ch, '#');
    EXPECT_EQ(cell(r.waits[3], 1, 25).ch, 'S');
    EXPECT_EQ(cell(r.screen, 1, 3).ch, 'x');
}

}  // namespace

namespace {

int open_descriptors() {
    int n = 0;
    // Reading the directory takes a descriptor of its own, which is in the count. It is there each
    // time, so two counts can be compared although neither is the exact number held by the rest of
    // the program.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) n += entry.is_symlink() ? 1 : 0;
    return n;
}

TEST(EditorHelp, AltHShowsPageOneAndPutsEverythingBackAHundredTimes) {
    std::vector<KeyCode> k = typed("draw");
    for (int i = 0; i < 100; ++i) {
        k.push_back(key::alt('h'));
        // Pages are closed by 'z' and by space in turn. The closing key has to be swallowed: a 'z'
        // that reached the editor would be typed after "draw" and show up in the comparisons
        // below.
        k.push_back(i % 2 ? key::space : key::ch('z'));
    }
    k.push_back(key::esc);
    ScenarioOptions o;
    o.files["help.dat"] = test_help_dat();
    const auto r = run_scenario(
        k,
        [](Drawing& d) {
            fresh_start(d);
            // Counted after fresh_start, so that files opened while starting up are not taken for
            // ones left open by the help pages.
            const int before = open_descriptors();
            edit_screen(d);
            EXPECT_EQ(open_descriptors(), before) << "a help page left a file open";
        },
        o);
    ASSERT_TRUE(r.body_returned) << r.err;
    // Four letters, 100 pairs of keys and Esc make 205 waits. waits[4] is the drawing before the
    // first Alt-H, waits[5] the first help page, waits[6] the screen after it closes, and
    // waits[204] the screen after the hundredth.
    ASSERT_EQ(r.waits.size(), 205u);
    // The page covers the whole screen, title and status line included.
    EXPECT_EQ(cell(r.waits[5], 1, 1), (Cell{'B', 0x1F}));
    EXPECT_EQ(cell(r.waits[5], 80, 25), (Cell{'B', 0x1F}));
    EXPECT_EQ(describe_differences(r.waits[4], r.waits[6]), "");
    EXPECT_EQ(describe_differences(r.waits[4], r.waits[204]), "");
    EXPECT_EQ(row_text(r.screen, 3, 1, 4), "draw");
    EXPECT_EQ(r.editor.cur_x, 5);
}

}  // namespace
