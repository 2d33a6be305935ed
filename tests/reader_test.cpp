// The ANSI reader: whole loads through load_ansi with scripted keys, the file
// in the scenario's working directory, and what the drawing window, the
// buffer, the cursor and the view hold afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"
#include "ansi/encoder.h"
#include "ansi/reader.h"
#include "ansi/writer.h"
#include "editor/drawing.h"
#include "editor/editor.h"
#include "script_keys.h"
#include "scenario.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "term/scripted.h"

namespace {

using namespace std::string_literals;

constexpr int load_top = 3;  // screen row of the drawing's first row
const std::string esc = "\x1b";
// A cell of the cleared drawing, white on black. Text and blanks that a file draws start in 7
// instead, so a comparison with this tells a cell the file never touched from a space it drew.
constexpr Cell blank{' ', 0x0F};

// Enter at the name prompt takes "SCREEN.ANS".
ScenarioResult load(const std::string& bytes, std::vector<KeyCode> after = {}) {
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = bytes;
    return run_scenario(keys(std::vector<KeyCode>{key::enter}, after), [](Drawing& d) { load_ansi(d); }, o);
}

// Keys that replace the default name with `name`.
std::vector<KeyCode> name_keys(const std::string& name) {
    // Ten backspaces empty the field only while the name it offers has at most ten characters, as
    // "SCREEN.ANS" has. A longer offered name would keep its start in front of what is typed.
    // Backspaces beyond the start do nothing, so shorter names are fine.
    return keys(std::vector<KeyCode>(10, key::backspace), typed(name), std::vector<KeyCode>{key::enter});
}

// The text of `len` cells of a drawing row (1..22).
std::string drawn(const ScenarioResult& r, int row, int col = 1, int len = 80) {
    return row_text(r.screen, row + load_top - 1, col, len);
}
// Takes the column before the row, the other way round from drawn above.
Cell drawn_cell(const ScenarioResult& r, int col, int row) { return cell(r.screen, col, row + load_top - 1); }

std::string line_text(const BufferLine& line, int len) {
    std::string out;
    for (int c = 0; c < len; ++c) out += static_cast<char>(line[c].ch);
    return out;
}

// Line n of the drawing after a load, from the screen where it is in view.
BufferLine drawing_line(const ScenarioResult& r, int n) {
    // Lines in view are taken from the screen because text_buf need not hold their latest state;
    // lines out of view exist only in text_buf. Here n counts from 0, while the rows of drawn
    // count from 1.
    if (n < r.editor.top_line || n >= r.editor.top_line + view_rows) return r.text_buf[n];
    BufferLine line;
    std::copy_n(r.screen.begin() + (n - r.editor.top_line + load_top - 1) * 80, 80, line.begin());
    return line;
}
// The line n counts from 0 and col from 1. For col 42 and len 3 the first 44 characters are taken
// and 41 of them dropped.
std::string drawing_text(const ScenarioResult& r, int n, int col, int len) {
    return line_text(drawing_line(r, n), col - 1 + len).substr(col - 1);
}

std::string numbered_lines(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        char line[8];
        std::snprintf(line, sizeof line, "L%03d\r\n", i);
        out += line;
    }
    return out;
}

// The real screen cursor and the editor's own record are checked separately, since a load has to
// leave both at the same place. Screen row 24 is drawing row 22.
void expect_cursor(const ScenarioResult& r, int col, int row) {
    EXPECT_EQ(r.cursor_col, col) << "cursor column";
    EXPECT_EQ(r.cursor_row - load_top + 1, row) << "cursor row in the drawing";
    EXPECT_EQ(r.editor.cur_x, col) << "d.cur_x follows the screen";
    EXPECT_EQ(r.editor.cur_y, row) << "d.cur_y follows the screen";
}

struct ReaderCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores only.
    const char* name;
    std::string bytes;
    std::function<void(const ScenarioResult&)> check;
};

// Literals are split behind hex escapes where a hex digit follows, since "\x03" "4B" written as
// one would read 4B into the escape. Inputs with a byte 0 need the s suffix or a counted string,
// or they would end there.
const ReaderCase cases[] = {
    {"text_then_sgr_then_wwiv_code_then_a_new_line", "Hi" + esc + "[1;31mA\x03" "4B\r\nC",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{'H', 7}));
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{'i', 7}));
         // Bold adds 8 to red, which is 4 in a PC attribute, hence 12. The WWIV code after it
         // replaces the whole attribute with 31, and that lasts over the line end into the next
         // row.
         EXPECT_EQ(drawn_cell(r, 3, 1), (Cell{'A', 12}));
         EXPECT_EQ(drawn_cell(r, 4, 1), (Cell{'B', 31}));
         EXPECT_EQ(drawn_cell(r, 5, 1), blank);
         EXPECT_EQ(drawn_cell(r, 1, 2), (Cell{'C', 31}));
         expect_cursor(r, 2, 2);
         EXPECT_EQ(r.attr, 31);
     }},
    {"empty_file_leaves_cleared_drawing", "",
     [](const ScenarioResult& r) {
         for (int row = 1; row <= view_rows; ++row)
             for (int c = 1; c <= 80; ++c) ASSERT_EQ(drawn_cell(r, c, row), blank) << c << "," << row;
         expect_cursor(r, 1, 1);
         EXPECT_EQ(r.editor.top_line, 0);
         EXPECT_EQ(r.info.top, load_top) << "the load window stays";
         EXPECT_EQ(r.info.bottom, 25);
     }},
    // Every load starts in light grey on black, not in the name prompt's
    // yellow.
    {"plain_text_is_light_grey_on_black", "ab\r\ncd",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 3), "ab ");
         EXPECT_EQ(drawn(r, 2, 1, 3), "cd ");
         for (int c = 1; c <= 2; ++c) EXPECT_EQ(drawn_cell(r, c, 2).attr, 7);
         EXPECT_EQ(r.attr, 7);
     }},
    {"eighty_byte_line_and_cr_lf_leave_an_empty_row", std::string(80, 'x') + "\r\ny",
     [](const ScenarioResult& r) {
         // The 80th x already moves the cursor to row 2, so the CR LF behind it goes on to row 3
         // and row 2 stays empty.
         EXPECT_EQ(drawn(r, 1), std::string(80, 'x'));
         EXPECT_EQ(drawn(r, 2), std::string(80, ' '));
         EXPECT_EQ(drawn_cell(r, 1, 3), (Cell{'y', 7}));
     }},
    // A line feed ends the line, as CR LF does; CR alone only goes back.
    {"bare_line_feed_goes_to_column_1_of_the_next_row", "ab\ncd\n\nef\rg\r\nh",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 3), "ab ");
         EXPECT_EQ(drawn(r, 2, 1, 3), "cd ");
         EXPECT_EQ(drawn(r, 3, 1, 3), "   ");
         // The lone CR only returns to column 1, where g replaces the e and leaves the f.
         EXPECT_EQ(drawn(r, 4, 1, 3), "gf ");
         EXPECT_EQ(drawn(r, 5, 1, 2), "h ");
         expect_cursor(r, 2, 5);
     }},
    {"line_feed_after_column_80_leaves_an_empty_row", std::string(80, 'x') + "\ny",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 2), std::string(80, ' '));
         EXPECT_EQ(drawn_cell(r, 1, 3), (Cell{'y', 7}));
     }},
    {"backspace_steps_back_without_erasing", "abc\x08\x08X",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn(r, 1, 1, 4), "aXc "); }},
    {"bell_draws_nothing", "a\x07" "b",
     [](const ScenarioResult& r) {
         // The bell is counted but takes no column: b stands right behind a.
         EXPECT_EQ(drawn(r, 1, 1, 3), "ab ");
         EXPECT_EQ(r.bells, 1);
     }},
    {"ctrl_z_and_what_follows_are_drawn", "a\x1a" "b\x09\x0c\xff",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn(r, 1, 1, 6), "a\x1a" "b\x09\x0c\xff"); }},
    // A NUL is a blank cell on the PC's screen: it is kept as the cell the
    // file holds, so that a save writes it back.
    {"byte_0_draws_a_blank_cell", "a\x00" "b"s,
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 4), "a\x00" "b "s);
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{0, 7}));
     }},
    {"text_after_a_leading_clear_is_light_grey", esc + "[2Jxy",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{'x', 7}));
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{'y', 7}));
         // The prompt line is part of the load window and is blanked too.
         EXPECT_EQ(row_text(r.screen, 25), std::string(80, ' '));
         EXPECT_EQ(cell(r.screen, 1, 25).attr, 7);
         // The clear reaches the whole buffer, in view or not. Its blanks carry 7, the colour in
         // force, and so differ from the 15 of a drawing the file never cleared.
         for (const int line : {0, 30, 248}) EXPECT_EQ(r.text_buf[line][40], (Cell{' ', 7})) << "line " << line;
     }},
    {"wwiv_digits_give_their_attributes",
     "\x10" "0a\x10" "1b\x10" "2c\x10" "3d\x03" "4e\x03" "5f\x03" "6g\x03" "7h\x03" "8i",
     [](const ScenarioResult& r) {
         // Indexed by the WWIV digit. The input puts byte 16 before 0 to 3 and byte 3 before 4 to
         // 8, which shows that both serve as lead-in. 140 is the blink bit, 128, with light red,
         // 12.
         const Attr want[] = {7, 11, 14, 5, 31, 2, 140, 9, 7};
         EXPECT_EQ(drawn(r, 1, 1, 10), "abcdefghi ");
         for (int i = 0; i < 9; ++i) EXPECT_EQ(drawn_cell(r, 1 + i, 1).attr, want[i]) << "digit " << i;
     }},
    // Bytes 3 and 16 without a WWIV digit after them are the heart and the
    // arrow they show, drawn where they came.
    {"lead_in_before_9_is_a_heart_and_keeps_colour", "\x10" "6a\x03" "9b",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn(r, 1, 1, 5), "a\x03" "9b "); for (int c = 1; c <= 4; ++c) EXPECT_EQ(drawn_cell(r, c, 1).attr, 140); }},
    {"heart_before_an_esc", "\x03" + esc + "[31mx",
     [](const ScenarioResult& r) {
         // The heart is held back until the next byte shows that no digit follows. That byte must
         // then still be handled as itself: the ESC starts its sequence, and x comes out red in
         // column 2.
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{0x03, 7}));
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{'x', 4}));
         EXPECT_EQ(drawn_cell(r, 3, 1), blank);
     }},
    {"arrow_before_a_letter", "\x10" "A",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn(r, 1, 1, 3), "\x10" "A "); }},
    {"two_lead_ins_in_a_row", "\x03\x10" "4x",
     [](const ScenarioResult& r) {
         // The second lead-in settles the first as a glyph and becomes a lead-in itself, so its 4
         // is still a colour code.
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{0x03, 7}));
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{'x', 31}));
     }},
    {"lead_in_before_byte_0", "\x10\x00" "4x"s,
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 5), "\x10\x00" "4x "s);
         // Cell 3 is the digit 4, drawn as plain text: the byte 0 between the two ended the
         // lead-in, so no colour changes.
         EXPECT_EQ(drawn_cell(r, 3, 1).attr, 7);
     }},
    {"wwiv_code_after_a_heart", "\x03\x03" "1z",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{0x03, 7}));
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{'z', 11}));
     }},
    {"heart_at_the_end_of_the_file", "ab\x03",
     [](const ScenarioResult& r) {
         // No byte follows to settle this heart, so the end of the file has to draw it. The cursor
         // in column 4 shows that it was drawn as a normal glyph.
         EXPECT_EQ(drawn(r, 1, 1, 4), "ab\x03 ");
         expect_cursor(r, 4, 1);
     }},
    {"heart_in_column_80_wraps", std::string(79, 'x') + "\x03" + esc + "[1;31mZ",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn_cell(r, 80, 1), (Cell{0x03, 7}));
         EXPECT_EQ(drawn_cell(r, 1, 2), (Cell{'Z', 12}));
     }},
    {"heart_in_column_80_of_the_last_row_scrolls_the_view", numbered_lines(21) + std::string(79, 'x') + "\x03Z",
     [](const ScenarioResult& r) {
         // The 21 line ends put the last line on row 22. Its heart in column 80 wraps to a row
         // below the view, which scrolls by one, so the line is found on row 21 and Z on row 22.
         EXPECT_EQ(r.editor.top_line, 1);
         EXPECT_EQ(drawn_cell(r, 80, 21), (Cell{0x03, 7}));
         EXPECT_EQ(drawn_cell(r, 1, 22), (Cell{'Z', 7}));
         EXPECT_EQ(row_text(r.screen, 25, 1, 12), "SCREEN.ANS__") << "the load window never scrolls";
     }},
    // Inside a sequence a lead-in without its digit is left out, and the
    // byte after it goes on into the sequence.
    {"lead_in_inside_a_sequence_is_dropped", esc + "[1\x10;31mx",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{'x', 12})); }},
    {"wwiv_code_inside_a_sequence_still_colours", esc + "[1\x10" "4mx",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{'x', 15})); }},
    {"esc_then_other_byte_draws_neither", esc + "[0;32m\x10" "4a" + esc + "Qb",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{'a', 31}));
         // The b is green, 2, from the SGR before, and not 31: the WWIV colour that a was drawn in
         // does not outlast the ESC.
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{'b', 2}));
     }},
    {"file_ending_inside_a_sequence_draws_none_of_it", "ab" + esc + "[1;3",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 6), "ab    ");
         EXPECT_EQ(r.attr, 7);
     }},
    {"over_long_sequence_is_dropped_and_the_rest_drawn", esc + "[1;31" + std::string(200, ';') + "mX",
     [](const ScenarioResult& r) {
         // Everything up to the m is swallowed, however long it is, so no semicolon shows and X is
         // the first thing drawn.
         EXPECT_EQ(drawn(r, 1, 1, 2), "X ");
         EXPECT_EQ(drawn_cell(r, 1, 1).attr, 7) << "the sequence is not carried out";
     }},
    {"more_than_22_lines_scroll_the_view", numbered_lines(30),
     [](const ScenarioResult& r) {
         // 30 line ends put the cursor on buffer line 30, the view's last row.
         EXPECT_EQ(r.editor.top_line, 9);
         expect_cursor(r, 1, 22);
         for (int i = 0; i < 9; ++i) {
             char want[8];
             std::snprintf(want, sizeof want, "L%03d", i);
             EXPECT_EQ(line_text(r.text_buf[i], 5), want + " "s) << "buffer line " << i;
             EXPECT_EQ(r.text_buf[i][0].attr, 7);
         }
         for (int row = 1; row <= 21; ++row) {
             char want[8];
             std::snprintf(want, sizeof want, "L%03d", row + 8);
             EXPECT_EQ(drawn(r, row, 1, 5), want + " "s) << "row " << row;
         }
         EXPECT_EQ(drawn(r, 22), std::string(80, ' '));
         EXPECT_EQ(drawn_cell(r, 1, 22).attr, 0x0F) << "the row comes from the buffer";
     }},
    // Lines past the buffer's last one are dropped: nothing overwrites the
    // lines above, and the view stays at its lowest.
    {"lines_past_the_buffer_end_are_dropped", numbered_lines(260),
     [](const ScenarioResult& r) {
         EXPECT_EQ(r.editor.top_line, max_top_line);
         expect_cursor(r, 1, 22);
         for (int i : {0, 100, 225, 248}) {
             char want[8];
             std::snprintf(want, sizeof want, "L%03d", i);
             EXPECT_EQ(line_text(r.text_buf[i], 5), want + " "s) << "buffer line " << i;
         }
         for (int row = 1; row <= 22; ++row) {
             char want[8];
             std::snprintf(want, sizeof want, "L%03d", max_top_line + row - 1);
             EXPECT_EQ(drawn(r, row, 1, 5), want + " "s) << "row " << row;
         }
         EXPECT_EQ(row_text(r.screen, 25), "11 lines past line 249 were left out" + std::string(44, ' '))
             << "line 249 is not left on the prompt line, the notice is";
     }},
    {"a_glyph_in_column_80_of_the_last_line_is_drawn_and_the_rest_dropped",
     std::string(248, '\n') + std::string(79, 'y') + "Z" + "dropped" + "\r\nand this" + esc + "[A" + "+",
     [](const ScenarioResult& r) {
         // Below the drawing the cursor goes on as over a longer picture:
         // one line up from two below is still below.
         EXPECT_EQ(line_text(r.text_buf[248], 80), std::string(79, 'y') + "Z");
         EXPECT_EQ(line_text(r.text_buf[247], 3), "   ");
         EXPECT_EQ(r.editor.top_line, max_top_line);
     }},
    {"below_the_buffer_end_the_cursor_moves_on_without_drawing",
     std::string(249, '\n') + esc + "[40C" + "x" + esc + "[K" + esc + "[A" + "+" + std::string(3, '\n') + std::string(85, 'w') +
         esc + "[s" + esc + "[4A" + "-" + esc + "[u" + esc + "[5A" + "=",
     [](const ScenarioResult& r) {
         // The x below goes nowhere; back on line 249 the + lands in column
         // 42; 85 glyphs later on line 253, 4 lines up is line 249 again.
         EXPECT_EQ(line_text(r.text_buf[248], 80), std::string(5, ' ') + "-" + std::string(35, ' ') + "+" + std::string(38, ' '));
         EXPECT_EQ(r.text_buf[248][79], (Cell{' ', 15})) << "ESC [ K below the drawing blanks nothing";
         EXPECT_EQ(drawing_text(r, 247, 1, 7), "     = ") << "u goes back below, to line 253 column 6";
     }},
    // Art that draws each line twice, going back up with ESC [ A after the
    // line end, keeps its last line when it runs past the buffer's end.
    {"lines_drawn_twice_past_the_buffer_end_keep_the_last_line", [] {
         std::string bytes;
         for (int i = 0; i < 260; ++i) {
             char line[8];
             std::snprintf(line, sizeof line, "L%03d", i);
             bytes += line + "\r\n"s + esc + "[A" + esc + "[10C+\r\n";
         }
         return bytes;
     }(),
     [](const ScenarioResult& r) {
         EXPECT_EQ(line_text(r.text_buf[248], 12), "L248      + ");
         EXPECT_EQ(drawn(r, 22, 1, 12), "L247      + ");
     }},
    // Rows named by H are lines of the drawing, however far the view has
    // scrolled.
    {"H_names_a_line_of_the_drawing_after_scrolling", std::string(26, '\n') + esc + "[10;1HX",
     [](const ScenarioResult& r) {
         EXPECT_EQ(r.editor.top_line, 5);
         // Row 10 of the file is buffer line 9, window row 5.
         EXPECT_EQ(drawn_cell(r, 1, 5), (Cell{'X', 7}));
     }},
    {"H_above_the_view_brings_the_line_back", std::string(40, '\n') + esc + "[10;1HX",
     [](const ScenarioResult& r) {
         EXPECT_EQ(r.editor.top_line, 9);
         expect_cursor(r, 2, 1);
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{'X', 7}));
     }},
    // Art that scrolls and then draws upwards lands on the rows it meant.
    {"after_scrolling_relative_moves_stay_relative",
     numbered_lines(25) + esc + "[3A" + "U" + esc + "[2B" + "D" + esc + "[s" + esc + "[4A" + esc + "[u" + "S",
     [](const ScenarioResult& r) {
         // From row 22, three up is 19 and two down is 21. U leaves the cursor in column 2, where
         // D goes; the place saved behind D is column 3, where S lands after the detour.
         EXPECT_EQ(r.editor.top_line, 4);
         // The cursor was on buffer line 25, window row 22.
         EXPECT_EQ(drawn_cell(r, 1, 19), (Cell{'U', 7}));
         EXPECT_EQ(drawn_cell(r, 2, 21), (Cell{'D', 7}));
         EXPECT_EQ(drawn_cell(r, 3, 21), (Cell{'S', 7}));
     }},
    // The file is read in blocks of 64 KB; a sequence across the boundary.
    {"sequence_across_read_blocks", [] {
         std::string bytes;
         // 21844 groups of three bytes make 65532. The ESC, the bracket, the 1 and the semicolon
         // fill the first block to 65536, and "31mZ" comes with the second. The CR keeps every
         // group on the same two cells, so nothing scrolls.
         for (int i = 0; i < 65532 / 3; ++i) bytes += "xy\r";
         return bytes + esc + "[1;31mZ";
     }(),
     [](const ScenarioResult& r) {
         EXPECT_EQ(r.editor.top_line, 0);
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{'Z', 12}));
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{'y', 7}));
     }},
    {"H_one_line_below_the_view_scrolls_it_by_one_line", esc + "[23;5HZ",
     [](const ScenarioResult& r) {
         EXPECT_EQ(r.editor.top_line, 1);
         EXPECT_EQ(drawn_cell(r, 5, 22), (Cell{'Z', 7}));
         EXPECT_EQ(row_text(r.screen, 25, 1, 12), "SCREEN.ANS__");
     }},
    // Strings (OSC, DCS, APC, PM, SOS) draw nothing, to BEL or ST.
    {"osc_to_bel_draws_nothing", "a" + esc + "]4;1;rgb:aa/00/00\x07" "b",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 3), "ab ");
         EXPECT_EQ(r.bells, 0) << "the BEL ends the string";
     }},
    {"osc_to_st_draws_nothing", "a" + esc + "]0;title" + esc + "\\b",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn(r, 1, 1, 3), "ab "); }},
    {"dcs_apc_pm_and_sos_draw_nothing",
     "a" + esc + "Pq#0~~@@" + esc + "\\b" + esc + "_x" + esc + "\\c" + esc + "^y\x07" "d" + esc + "Xz" + esc + "\\e",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn(r, 1, 1, 6), "abcde "); }},
    {"a_string_swallows_line_ends", "a" + esc + "]2;x\r\ny\x07" "b",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 3), "ab ");
         // The CR LF belongs to the string and does not move the cursor, so b follows a on row 1.
         EXPECT_EQ(drawn(r, 2), std::string(80, ' '));
     }},
    {"an_esc_in_a_string_ends_it_and_starts_a_sequence", "a" + esc + "]2;x" + esc + "[1;31mb",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 3), "ab ");
         // The ESC does two jobs: it ends the string and opens the sequence, whose bold red, 12,
         // colours the b.
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{'b', 12}));
     }},
    {"a_string_swallows_64_kb_and_no_more", esc + "]" + std::string(64 * 1024, 'x') + "yz" + esc + "]" +
                                                std::string(64 * 1024 - 1, 'x') + "yz",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn(r, 1, 1, 4), "yzz "); }},
    {"a_file_ending_in_a_string_draws_none_of_it", "ab" + esc + "]2;never ended",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn(r, 1, 1, 3), "ab "); }},
    // ANSI music: ESC [ M or ESC [ N and text to a Ctrl-N within 256 bytes.
    {"a_tune_draws_nothing", "a" + esc + "[MT120L8CDE\x0e" "b" + esc + "[NMFO3C\x0e" "c",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn(r, 1, 1, 4), "abc "); }},
    {"a_tune_of_256_bytes_draws_nothing", esc + "[M" + std::string(256, 'C') + "\x0e" "b",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn(r, 1, 1, 2), "b "); }},
    {"text_longer_than_a_tune_is_drawn", esc + "[M" + std::string(257, 'C') + "\x0e",
     [](const ScenarioResult& r) {
         // With 257 bytes before the Ctrl-N the text is one too long for a tune and all of it is
         // drawn: three rows of 80 make 240, and 17 are left for row 4 with the Ctrl-N behind
         // them.
         for (int row = 1; row <= 3; ++row) EXPECT_EQ(drawn(r, row), std::string(80, 'C')) << "row " << row;
         EXPECT_EQ(drawn(r, 4, 1, 19), std::string(17, 'C') + "\x0e ") << "the Ctrl-N as its glyph";
     }},
    {"esc_M_without_a_ctrl_n_is_drawn", "a" + esc + "[Mno tune\r\nb",
     [](const ScenarioResult& r) {
         // The ESC [ M itself is gone. Only what came after it is drawn once no Ctrl-N turns up.
         EXPECT_EQ(drawn(r, 1, 1, 10), "ano tune  ");
         EXPECT_EQ(drawn(r, 2, 1, 2), "b ");
     }},
    {"esc_M_with_a_parameter_is_no_tune", esc + "[2MT120C\x0e",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn(r, 1, 1, 7), "T120C\x0e "); }},
    {"a_tune_the_file_cuts_short_is_drawn", "a" + esc + "[MT120C",
     [](const ScenarioResult& r) { EXPECT_EQ(drawn(r, 1, 1, 7), "aT120C "); }},
    // End-of-file padding: a Ctrl-Z followed by nothing but Ctrl-Z, CR, LF
    // and blanks.
    {"ctrl_z_padding_draws_nothing", "ab\x1a\r\n  \x1a\x1a\r\n ",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 3), "ab ");
         EXPECT_EQ(drawn(r, 2), std::string(80, ' '));
         // The line ends in the padding do not count either: the cursor stays right behind "ab".
         expect_cursor(r, 3, 1);
     }},
    {"ctrl_z_followed_by_a_line_of_text_is_drawn", "ab\x1a\r\nBBS line",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 4), "ab\x1a ");
         EXPECT_EQ(drawn(r, 2, 1, 9), "BBS line ");
     }},
    {"ctrl_z_followed_by_its_colour_is_drawn", "a" + esc + "[0;1;33;44m\x1a" + esc + "[0;1;33;44m\r\n",
     [](const ScenarioResult& r) {
         // What saves this Ctrl-Z from being taken for padding is the colour sequence repeated
         // behind it. The arrow test in ReaderTrailer checks that a save writes such a sequence.
         // 0x1E is yellow, 14, on blue, 1.
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{0x1a, 0x1E}));
         expect_cursor(r, 1, 2);
     }},
    // The negative image, aixterm's bright colours, parameters past 16 bits.
    {"sgr_7_draws_the_colours_swapped_until_27_or_0", esc + "[7;31mA" + esc + "[27mB" + esc + "[7mC" + esc + "[0mD",
     [](const ScenarioResult& r) {
         // Red on black, 0x04, turns into black on red, 0x40. The 27 and the second 7 show that
         // the colours underneath are kept while swapped, as red comes back without being set
         // again.
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{'A', 0x40}));
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{'B', 0x04}));
         EXPECT_EQ(drawn_cell(r, 3, 1), (Cell{'C', 0x40}));
         EXPECT_EQ(drawn_cell(r, 4, 1), (Cell{'D', 0x07}));
     }},
    {"sgr_90_to_107_draw_bright_foregrounds_on_dark_backgrounds", esc + "[91;104mA" + esc + "[0;97;107mB",
     [](const ScenarioResult& r) {
         // 91 is light red, 12, but 104 gives only the dark blue background, because bit 7 of the
         // attribute means blink here: 0x10 | 12 = 0x1C.
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{'A', 0x1C}));
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{'B', 0x7F}));
     }},
    {"sgr_100_to_107_in_ice_colours_draw_bright_backgrounds",
     esc + "[?33h" + esc + "[91;104mA" + esc + "[?33l" + esc + "[0;91;104mB",
     [](const ScenarioResult& r) {
         // In this mode bit 7 stands for a bright background, so 104 can be shown in full: 0x80 |
         // 0x10 | 12 = 0x9C.
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{'A', 0x9C})) << "the blink bit, the bright background";
         EXPECT_EQ(drawn_cell(r, 2, 1), (Cell{'B', 0x1C})) << "with iCE colours off again, the dark one";
     }},
    {"parameters_past_16_bits_stop_at_the_largest",
     esc + "[65537;65537H!" + esc + "[10;5H" + esc + "[65537A^" + esc + "[0;32m" + esc + "[65567mg",
     [](const ScenarioResult& r) {
         EXPECT_EQ(r.text_buf[248][79], (Cell{'!', 7})) << "line 249, column 80; wrapped it would be line 1";
         EXPECT_EQ(drawn_cell(r, 5, 1), (Cell{'^', 7})) << "line 1; wrapped it would be line 9";
         EXPECT_EQ(drawn_cell(r, 6, 1), (Cell{'g', 2})) << "65567 is no code; wrapped it would be 31, red";
     }},
};

// GoogleTest finds this by the type of the argument and prints the name in a failure in place of a
// dump of the struct's bytes. It has to stay in the namespace of the type.
void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class ReaderLoads : public testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderLoads, LeaveDrawingAndCursor) {
    const ReaderCase& c = GetParam();
    const ScenarioResult r = load(c.bytes);
    ASSERT_TRUE(r.body_returned) << r.err;
    ASSERT_EQ(r.waits.size(), 1u) << "only the name prompt waits for a key";
    c.check(r);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderLoads, testing::ValuesIn(cases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Reader, ClearsTheDrawingAndAsksForTheName) {
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = "new";
    const ScenarioResult r = run_scenario({key::enter}, [](Drawing& d) {
        window(1, 3, 80, 24);
        cputs("old drawing");
        // A view and a cursor from an earlier drawing, away from the start, so that top_line being
        // 0 afterwards is the work of the load.
        d.cur_x = 40, d.cur_y = 10, d.top_line = 30;
        load_ansi(d);
    }, o);
    ASSERT_TRUE(r.body_returned) << r.err;
    ASSERT_EQ(r.waits.size(), 1u);
    const ScreenImage& asking = r.waits[0];
    EXPECT_EQ(row_text(asking, 3, 1, 12), std::string(12, ' ')) << "the drawing is cleared first";
    // The field takes 70 columns, ten for the name and 60 underscores, and the last ten columns of
    // the row are blank.
    EXPECT_EQ(row_text(asking, 25), "SCREEN.ANS" + std::string(60, '_') + std::string(10, ' '));
    EXPECT_EQ(cell(asking, 1, 25).attr, 14);
    EXPECT_EQ(cell(asking, 75, 25), (Cell{' ', 15})) << "the rest of the prompt row is white on black";
    EXPECT_EQ(drawn(r, 1, 1, 12), "new         ");
    EXPECT_EQ(r.editor.top_line, 0);
}

TEST(Reader, TypedNameIsUpperCasedAndLoaded) {
    ScenarioOptions o;
    o.files["ART.ANS"] = "art";
    // A second file under the default name: if the typed name were lost, "screen" would appear.
    // The name is typed in small letters while the folder has only ART.ANS, so it has to be
    // matched in capitals.
    o.files["SCREEN.ANS"] = "screen";
    const ScenarioResult r = run_scenario(name_keys("art.ans"), [](Drawing& d) { load_ansi(d); }, o);
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(drawn(r, 1, 1, 7), "art    ");
}

struct FailedOpenCase {
    const char* name;
    std::vector<KeyCode> name_keys;  // at the load's prompt
    std::string message, detail;     // the error box's first two lines; none for ""
    // Runs inside the scenario, before the first save, and puts something that cannot be loaded
    // where the file should be. It is empty where the name alone makes the load fail.
    std::function<void()> setup = {};
};

// A load whose file cannot be opened, or read from its first block on, puts
// back the drawing, the view and the cursor once the error box has closed:
// a save afterwards writes what a save before the load wrote.
TEST(Reader, AFileThatCannotBeOpenedKeepsTheDrawing) {
    const FailedOpenCase failing[] = {
        {"mistyped name", name_keys("scren.ans"), "File or path NOT FOUND", "scren.ans: no such file"},
        {"mistyped folder", name_keys("at/logo.ans"), "File or path NOT FOUND", "at/logo.ans: no such folder"},
        {"a folder", name_keys("SCREEN.ANS"), "Read error!", "SCREEN.ANS: it is a folder",
         [] { std::filesystem::create_directory("SCREEN.ANS"); }},
        {"a fifo", name_keys("SCREEN.ANS"), "Read error!", "SCREEN.ANS: not a regular file",
         [] { mkfifo("SCREEN.ANS", 0644); }},
        // A regular file whose very first read fails with EIO, as a failing
        // disk's would: the process's own memory, read at address 0.
        {"a first block that cannot be read", name_keys("SCREEN.ANS"), "Read error!", "SCREEN.ANS: input/output error",
         [] { std::filesystem::create_symlink("/proc/self/mem", "SCREEN.ANS"); }},
        // Esc calls the load off: no box.
        {"esc at the prompt", {key::esc}, "", ""},
    };
    for (const FailedOpenCase& c : failing) {
        SCOPED_TRACE(c.name);
        // A save takes three answers: 'y' to the question, the file name, and 'n' to the WWIV
        // codes.
        const std::vector<KeyCode> save_as = [](const std::string& file) {
            return keys(std::vector<KeyCode>{'y'}, name_keys(file), std::vector<KeyCode>{'n'});
        }("before.ans");
        const std::vector<KeyCode> save_again =
            keys(std::vector<KeyCode>{'y'}, name_keys("after.ans"), std::vector<KeyCode>{'n'});
        // The box waits for a key of its own. Where none is shown the key has to be left out, or
        // it would go to the question of the second save and shift every key after it.
        const std::vector<KeyCode> box_key = c.message.empty() ? std::vector<KeyCode>{} : std::vector<KeyCode>{key::enter};
        const ScenarioResult r = run_scenario(keys(save_as, c.name_keys, box_key, save_again),
                                              [&c](Drawing& d) {
                                                  clear_drawing(d);
                                                  // Each of the 60 lines has its own label, attribute
                                                  // and starting column, the last one moving with n,
                                                  // so that a line put back in the wrong place changes
                                                  // the saved file.
                                                  for (int n = 0; n < 60; ++n) {
                                                      char label[8];
                                                      std::snprintf(label, sizeof label, "L%03d", n);
                                                      for (int i = 0; i < 4; ++i)
                                                          d.text_buf[n][i + n % 50] = Cell{static_cast<std::uint8_t>(label[i]),
                                                                                        static_cast<Attr>(n)};
                                                  }
                                                  d.top_line = 30;
                                                  redraw_view(d);
                                                  window(1, 3, 80, 24);
                                                  // This text is on the screen and not in text_buf, so
                                                  // a load that only redrew the view from the buffer
                                                  // on failing would lose it and the two saves would
                                                  // differ.
                                                  cputs("typed on the screen only");
                                                  d.cur_x = 12, d.cur_y = 9;
                                                  if (c.setup) c.setup();
                                                  // The order is the test: one save before the failed
                                                  // load and one after it, with nothing drawn between
                                                  // them, so the two files can differ only by what the
                                                  // load did not put back.
                                                  save_ansi(d);
                                                  load_ansi(d);
                                                  save_ansi(d);
                                                  // Not for the scenario to read back.
                                                  std::error_code ec;
                                                  std::filesystem::remove("SCREEN.ANS", ec);
                                              });
        ASSERT_TRUE(r.body_returned) << r.err;
        ASSERT_TRUE(r.files.count("before.ans") && r.files.count("after.ans"));
        EXPECT_EQ(r.files.at("after.ans"), r.files.at("before.ans"));
        EXPECT_EQ(r.editor.top_line, 30);
        EXPECT_EQ(r.editor.cur_x, 12);
        EXPECT_EQ(r.editor.cur_y, 9);
        bool box_shown = false;
        // All images are searched because the number of the wait that shows the box depends on how
        // many keys the names took. Title, message and detail are compared over their full width
        // in the same image.
        for (const ScreenImage& w : r.waits)
            box_shown |= row_text(w, 14, 33, 5) == "ERROR" && row_text(w, 15, 20, 31) == c.message + std::string(31 - c.message.size(), ' ') &&
                         row_text(w, 16, 20, 31) == c.detail + std::string(31 - c.detail.size(), ' ');
        EXPECT_EQ(box_shown, !c.message.empty()) << "the error box says " << c.message << " / " << c.detail;
        // While the name is asked, the drawing window is blank, and the
        // field offers the name saved last.
        bool blank_while_asking = false;
        for (const ScreenImage& w : r.waits)
            blank_while_asking |= row_text(w, 25, 1, 11) == "before.ans_" && row_text(w, 3) == std::string(80, ' ');
        EXPECT_TRUE(blank_while_asking);
    }
}

// The first file ends with something unfinished or still in force: an open sequence, a lead-in,
// colours or a saved place. The second begins with bytes that would mean something else if any of
// it were carried over.
struct CleanStartCase {
    const char* name;
    std::string first, second;
};

// Two loads in one run: whatever the first file leaves unfinished, the
// second is drawn exactly as it is when it is the first load of a run.
const CleanStartCase clean_start_cases[] = {
    {"cut_inside_a_sequence", "ab" + esc + "[1;3", "1mX"},
    {"cut_after_a_lead_in", "a\x10", "4X"},
    {"after_colours", esc + "[1;5;32m", "X" + esc + "[CY" + esc + "[2JZ"},
    {"after_a_saved_place", esc + "[5;10H" + esc + "[s", esc + "[uX" + esc + "[3;3H" + esc + "[uY"},
    {"cut_inside_an_over_long_sequence", esc + "[" + std::string(100, '1'), "2;31mX"},
};

void PrintTo(const CleanStartCase& c, std::ostream* os) { *os << c.name; }

class ReaderCleanStart : public testing::TestWithParam<CleanStartCase> {};

TEST_P(ReaderCleanStart, EveryLoadDrawsAsTheFirstOfARun) {
    const CleanStartCase& c = GetParam();
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = c.first;
    o.files["TWO.ANS"] = c.second;
    const ScenarioResult second = run_scenario(keys(std::vector<KeyCode>{key::enter}, name_keys("two.ans")), [](Drawing& d) {
        load_ansi(d);
        load_ansi(d);
    }, o);
    ASSERT_TRUE(second.body_returned) << second.err;
    // The yardstick is the same file loaded alone in a fresh run, so no expected picture has to be
    // written down here.
    const ScenarioResult alone = load(c.second);
    ASSERT_TRUE(alone.body_returned) << alone.err;
    // The name field on row 25 differs; the drawing must not.
    for (int row = load_top; row < 25; ++row)
        for (int col = 1; col <= 80; ++col)
            ASSERT_EQ(cell(second.screen, col, row), cell(alone.screen, col, row)) << "column " << col << ", row " << row;
    EXPECT_EQ(second.attr, alone.attr);
    EXPECT_EQ(second.cursor_col, alone.cursor_col);
    EXPECT_EQ(second.cursor_row, alone.cursor_row);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderCleanStart, testing::ValuesIn(clean_start_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// Loads every file to the end without a message, the view following the
// cursor and the art on the screen.
void expect_each_loads(const std::vector<std::filesystem::path>& files) {
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string bytes = read_file(path);
        ASSERT_FALSE(bytes.empty());
        const ScenarioResult r = load(bytes);
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(r.waits.size(), 1u) << "no error box";
        // The cursor is a row of the view, so it has to lie between 1 and 22 wherever the art
        // ended; how far down the drawing that is, top_line tells.
        EXPECT_GE(r.editor.cur_y, 1);
        EXPECT_LE(r.editor.cur_y, view_rows);
        EXPECT_LE(r.editor.top_line, max_top_line);
        EXPECT_EQ(r.info.top, load_top);
        int drawn_cells = 0;
        // Goes through the whole drawing, in view or not. A space drawn in grey counts as well,
        // since it differs from the cleared cell in its attribute.
        for (int line = 0; line < buffer_lines; ++line)
            for (const Cell c : drawing_line(r, line)) drawn_cells += !(c == blank);
        EXPECT_GT(drawn_cells, 20) << "the art is in the drawing";
    }
}

TEST(Reader, EveryTestArtFileLoadsWithoutError) {
    const auto files = art_files();
    ASSERT_FALSE(files.empty()) << "no test art in " << GLYPHMERE_ART_DIR;
    expect_each_loads(files);
}

TEST(Reader, EverySampleLoadsWithoutError) {
    const auto files = sample_files();
    if (files.empty()) GTEST_SKIP() << no_samples_reason();
    expect_each_loads(files);
}

// What each test art file is about, seen in the drawing.
struct ArtCase {
    // The name in the test art folder. The test's name is made from it, so it must be unique up to
    // its first dot.
    const char* file;
    std::function<void(const ScenarioResult&)> check;
};

const ArtCase art_cases[] = {
    {"scroll-past-22-lines.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(r.editor.top_line, 9) << "30 line ends, the cursor on the view's last row";
         expect_cursor(r, 1, 22);
         EXPECT_EQ(line_text(r.text_buf[0], 8), "line 001");
         EXPECT_EQ(drawn(r, 21, 1, 8), "line 030");
     }},
    {"scroll-past-249-lines.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(r.editor.top_line, max_top_line);
         expect_cursor(r, 1, 22);
         EXPECT_EQ(line_text(r.text_buf[0], 8), "line 001");
         EXPECT_EQ(line_text(r.text_buf[200], 8), "line 201");
         EXPECT_EQ(drawn(r, 1, 1, 8), "line " + std::to_string(max_top_line + 1));
         EXPECT_EQ(drawn(r, 22, 1, 8), "line 248");
         EXPECT_EQ(line_text(r.text_buf[248], 8), "line 249") << "the lines past the buffer's end are dropped";
     }},
    {"wrap-at-column-80.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 71, 10), "hhhhhhhhh|");
         EXPECT_EQ(drawn(r, 2, 1, 2), "i ") << "byte 81 on the next row";
         EXPECT_EQ(drawn(r, 3, 1, 1), "a");
     }},
    {"cr-lf-after-column-80.ans",
     [](const ScenarioResult& r) {
         // Each line of 80 bytes wraps by itself and its CR LF then skips a row, so the text
         // stands on the odd rows with empty ones between.
         for (int row = 1; row <= 19; row += 2) EXPECT_EQ(drawn(r, row, 1, 4), "row ") << "row " << row;
         for (int row = 2; row <= 18; row += 2) EXPECT_EQ(drawn(r, row), std::string(80, ' ')) << "row " << row;
     }},
    {"control-bytes-as-glyphs.ans",
     [](const ScenarioResult& r) {
         // The bytes below 32 left out here are those the reader acts on: 0, 3, 7, 8, 10, 13, 16
         // and 27. The Ctrl-Z in the middle is drawn as well, because more art follows it.
         EXPECT_EQ(drawn(r, 1, 1, 25), "\x01\x02\x04\x05\x06\x09\x0b\x0c\x0e\x0f\x11\x12\x13\x14\x15\x16\x17\x18\x19"
                                       "\x1a\x1c\x1d\x1e\x1f\x7f");
         EXPECT_EQ(drawn(r, 2, 1, 4), "\x80 \x81 ");
     }},
    {"hearts-and-arrows.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 32), "\x03 heart \x10 arrow \x03" "9 nine \x10" "9 nine ");
         EXPECT_EQ(drawn(r, 15, 1, 6), "last\x10 ") << "a lead-in as the last byte";
     }},
    {"sauce-record.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 12, 1, 6), std::string(6, '\xdb'));
         EXPECT_EQ(drawn(r, 13), std::string(80, ' ')) << "the Ctrl-Z and the record are not drawn";
     }},
    {"cut-off-in-sequence.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 11, 1, 8), "last    ");
         EXPECT_EQ(r.attr, drawn_cell(r, 1, 11).attr) << "the unfinished sequence is not carried out";
     }},
    {"clear-screen-first.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(row_text(r.screen, 25, 1, 12), std::string(12, ' ')) << "the prompt line is cleared too";
     }},
    {"bare-line-feeds.ans",
     [](const ScenarioResult& r) {
         // No staircase: every line starts in column 1.
         for (int row = 1; row <= 16; ++row)
             EXPECT_EQ(drawn(r, row, 1, 2), row % 4 == 2 ? "LF" : "\xb2\xb2") << "row " << row;
         EXPECT_EQ(drawn(r, 16, 1, 20), std::string(68 - 8, '\xb2').substr(0, 20));
         expect_cursor(r, 1, 17);
     }},
    {"home-and-missing-parameters.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 8), "Top-left");
         EXPECT_EQ(drawn(r, 1, 40, 15), "row 1 column 40");
         EXPECT_EQ(drawn(r, 3, 1, 5), "row 3");
         EXPECT_EQ(drawn(r, 5, 1, 5), "row 5");
         EXPECT_EQ(drawn(r, 8, 1, 5), "row 8");
         EXPECT_EQ(drawn(r, 10, 30, 6), "centre");
         for (int row = 12; row <= 20; ++row) EXPECT_EQ(drawn(r, row, 1, 1), "\xb0") << "row " << row;
     }},
    {"moves-past-the-edges.ans",
     [](const ScenarioResult& r) {
         for (int row = 1; row <= 12; ++row) {
             EXPECT_EQ(drawing_text(r, row - 1, 1, 1), ">") << "row " << row;
             EXPECT_EQ(drawing_text(r, row - 1, 42, 3), "mid") << "row " << row;
             EXPECT_EQ(drawing_text(r, row - 1, 80, 1), row == 1 ? "!" : "<") << "row " << row;
         }
         EXPECT_EQ(r.text_buf[248][79], (Cell{'?', 0x4F})) << "ESC [ 999 ; 999 H is line 249, column 80";
         EXPECT_EQ(r.editor.top_line, max_top_line);
     }},
    {"grey-start.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 10), "plain text");
         EXPECT_EQ(drawn_cell(r, 1, 1).attr, 7);
         EXPECT_EQ(drawn_cell(r, 1, 2).attr, 7) << "ESC [ m";
         EXPECT_EQ(drawn_cell(r, 1, 3).attr, 0x0D);
     }},
    {"extended-colours.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{0xB2, 0x00})) << "index 16 over grey 232";
         // A background has only the eight dark colours, since bit 7 would blink, so full yellow
         // comes out as brown, 6, behind the blue, 1. The loop at the end checks that no cell has
         // that bit.
         EXPECT_EQ(drawn_cell(r, 1, 11), (Cell{0xB1, 0x61})) << "0000ff over ffff00";
         EXPECT_EQ(drawn_cell(r, 3, 19), (Cell{0xDB, 0x04})) << "index 1 is the ANSI red";
         EXPECT_EQ(drawn_cell(r, 19, 19), (Cell{0xDB, 0x0C})) << "index 9 is the light red";
         for (int row = 1; row <= 19; ++row)
             for (int c = 1; c <= 32; ++c) ASSERT_EQ(drawn_cell(r, c, row).attr & 0x80, 0) << "nothing blinks";
     }},
    {"truecolour-t-form.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{0xDC, 0x12}));
         EXPECT_EQ(drawn_cell(r, 40, 12), (Cell{0xDF, 0x4D})) << "ea23dc over e70015";
     }},
    {"sauce-with-comments.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 8, 1, 4), std::string(4, '\xdb'));
         EXPECT_EQ(drawn(r, 9), std::string(80, ' ')) << "the Ctrl-Z bytes, the comments and the record are not drawn";
         expect_cursor(r, 1, 9);
     }},
    {"sauce-without-ctrl-z.ans",
     [](const ScenarioResult& r) {
         // This record has no Ctrl-Z in front of it, so the load has to recognise it by itself to
         // leave it out.
         EXPECT_EQ(drawn(r, 7), std::string(80, ' ')) << "the record is not drawn";
         expect_cursor(r, 1, 7);
     }},
    {"ctrl-z-inside-the-art.ans",
     [](const ScenarioResult& r) {
         for (int row = 1; row <= 6; ++row) EXPECT_EQ(drawn(r, row, 1, 9), "arrow \x1a t") << "row " << row;
         EXPECT_EQ(drawn(r, 7), std::string(80, ' ')) << "the Ctrl-Z at the end is not drawn";
         expect_cursor(r, 1, 7);
     }},
    {"tall-picture-by-rows.ans",
     [](const ScenarioResult& r) {
         for (int line = 120; line >= 1; line -= 7) {
             char want[16];
             std::snprintf(want, sizeof want, "line %03d", line);
             EXPECT_EQ(drawing_text(r, line - 1, 3, 8), want);
         }
         EXPECT_EQ(r.editor.top_line, 99) << "ESC [ 121 ; 1 H brings line 121 onto row 22";
         expect_cursor(r, 1, 22);
     }},
    {"save-restore-across-a-scroll.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawing_text(r, 4, 1, 21), "saved here: restored ");
         // "saved here: " has 12 characters, so index 12 is the first letter of "restored",
         // written after the cursor went back. The place saved is a line of the drawing and not a
         // row of the screen, which has scrolled since.
         EXPECT_EQ(drawing_line(r, 4)[12].attr, 0x4F);
         EXPECT_EQ(drawing_text(r, 5, 1, 17), "scrolled line 006");
         EXPECT_EQ(drawing_text(r, 44, 1, 17), "scrolled line 045");
         EXPECT_EQ(r.editor.top_line, 25);
     }},
    {"back-up-past-the-view.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawing_text(r, 0, 1, 12), "line 1 first");
         EXPECT_EQ(drawing_text(r, 199, 1, 15), "line 200 second");
         EXPECT_EQ(drawing_text(r, 1, 1, 12), "line 2 third");
         EXPECT_EQ(drawing_text(r, 149, 10, 8), "line 150");
         EXPECT_EQ(drawing_text(r, 2, 1, 28), "line 3             back on 3");
         EXPECT_EQ(drawing_text(r, 198, 1, 8), "line 199");
         EXPECT_EQ(r.editor.top_line, 2);
     }},
    {"strings-draw-nothing.ans",
     [](const ScenarioResult& r) {
         const char* want[] = {"palette [] set", "title [] set", "link [its text] kept", "sixel [] gone",
                               "apc [] pm [] sos [] gone", "line ends [] inside", "cut short [] by a sequence"};
         for (int row = 1; row <= 7; ++row) {
             // Each brackets pair encloses what must not be drawn, so any leftover would push the
             // closing bracket away. One more column is compared to show that the text ends there.
             const std::string w = want[row - 1];
             EXPECT_EQ(drawn(r, row, 1, static_cast<int>(w.size()) + 1), w + " ") << "row " << row;
         }
         EXPECT_EQ(drawn_cell(r, 13, 7).attr, 0x0E) << "the sequence that ended the string is carried out";
     }},
    {"string-cut-at-64-kb.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 24), "before the stray string ");
         for (int row = 2; row <= 7; ++row) EXPECT_EQ(drawn(r, row, 21, 24), " drawn again after 64 KB") << "row " << row;
     }},
    {"bright-sgr-90-to-107.ans",
     [](const ScenarioResult& r) {
         for (int row = 1; row <= 8; ++row)
             for (int k = 0; k < 8; ++k) {
                 // The row gives the background and k the foreground, both as ANSI digits, which
                 // ansi_digit turns into the PC's order. Row 2 with k = 3 is red behind yellow:
                 // 0x40 | 8 | 6 = 0x4E. The three groups start in columns 1, 19 and 37.
                 const Attr bg = static_cast<Attr>(ansi_digit(row - 1) << 4);
                 const Attr aixterm = drawn_cell(r, 1 + 2 * k, row).attr;
                 EXPECT_EQ(aixterm, bg | 8 | ansi_digit(k)) << "row " << row << ", 9" << k;
                 EXPECT_EQ(drawn_cell(r, 19 + 2 * k, row).attr, aixterm) << "as 1;3" << k;
                 EXPECT_EQ(drawn_cell(r, 37 + 2 * k, row).attr, ansi_digit(row - 1) << 4 | ansi_digit(k))
                     << "row " << row << ": 10" << row - 1 << ", a dark background";
             }
     }},
    {"nul-bytes-as-blanks.ans",
     [](const ScenarioResult& r) {
         // The s suffix keeps the zero bytes in the expected text. A plain literal would end at
         // the first one and compare only "nul".
         EXPECT_EQ(drawn(r, 1, 1, 18), "nul\0spaced\0words\0\0"s);
         EXPECT_EQ(drawn_cell(r, 4, 3), (Cell{0, 0x3F})) << "in the colour in force";
         EXPECT_EQ(drawn_cell(r, 80, 9), (Cell{0, 0x4E}));
         EXPECT_EQ(drawn(r, 10, 1, 7), "wrapped") << "a NUL in column 80 wraps";
     }},
    {"ctrl-z-padding.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 6, 56, 7), " padded");
         for (int row = 7; row <= 10; ++row) EXPECT_EQ(drawn(r, row), std::string(80, ' ')) << "row " << row;
         expect_cursor(r, 1, 7);
     }},
    {"ctrl-z-before-a-download-line.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 6, 1, 2), "\x1a ") << "the arrow stays";
         EXPECT_EQ(drawn(r, 7, 1, 15), "Downloaded from");
     }},
    {"ctrl-z-glyph-at-the-end.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn_cell(r, 6, 5), (Cell{0x1a, 0x1E}));
         expect_cursor(r, 1, 6);
     }},
    {"ansi-music.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn(r, 1, 1, 17), "a tune [] played ");
         EXPECT_EQ(drawn(r, 2, 1, 20), "ESC [ N [] played   ");
         EXPECT_EQ(drawn(r, 3, 1, 24), "no Ctrl-N [is no tune   ");
         EXPECT_EQ(drawn(r, 4, 1, 5), "L8CDE") << "longer than a tune";
         EXPECT_EQ(drawn(r, 8, 1, 27), "a parameter [T120C\x0e] drawn ");
     }},
    {"negative-image.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(drawn_cell(r, 1, 1), (Cell{'b', 0x40})) << "7;31: black on red";
         // Only the three colour bits change places: 0x1E, bright yellow on blue, becomes blue on
         // brown, 0x61. The bright bit is not moved to the background, where it would blink.
         EXPECT_EQ(drawn_cell(r, 1, 2), (Cell{'b', 0x61})) << "bright yellow on blue swapped";
         EXPECT_EQ(drawn_cell(r, 15, 2), (Cell{'s', 0x61})) << "a second 7 changes nothing";
         EXPECT_EQ(drawn_cell(r, 21, 2), (Cell{'y', 0x1E})) << "27 ends it";
         EXPECT_EQ(drawn_cell(r, 1, 3), (Cell{'b', 0x20})) << "a colour set inside it";
         EXPECT_EQ(drawn_cell(r, 16, 3), (Cell{'m', 0x25}));
         EXPECT_EQ(drawn_cell(r, 33, 3), (Cell{'g', 0x07})) << "0 ends it";
         EXPECT_EQ(drawn_cell(r, 1, 4), (Cell{'r', 0xB4})) << "blink stays blink";
     }},
    {"ice-colours-on.ans",
     [](const ScenarioResult& r) {
         for (int row = 1; row <= 8; ++row) {
             const Attr bright = static_cast<Attr>(0x80 | ansi_digit(row - 1) << 4);
             EXPECT_EQ(drawn_cell(r, 1, row).attr, bright) << "row " << row << ": SGR 5";
             EXPECT_EQ(drawn_cell(r, 7, row).attr, bright) << "row " << row << ": SGR 10" << row - 1;
         }
         EXPECT_EQ(drawn_cell(r, 22, 2).attr, 0xC7) << "48;5;9, the bright red background";
     }},
    {"parameters-clamped.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(r.text_buf[248][79], (Cell{'!', 0x0E})) << "65537;65537H is line 249, column 80";
         EXPECT_EQ(drawing_text(r, 0, 1, 25), "line 1                 ^ ") << "65537 up from line 10";
         EXPECT_EQ(drawing_line(r, 10)[0].attr, 0x02) << "65567 is no colour";
         // Only the first nine digits of a parameter count. Here they are all zeros, so the 31 at
         // the end is never seen and the sequence is a reset to 7.
         EXPECT_EQ(drawing_line(r, 11)[0].attr, 0x07) << "000000000031 is 0";
         EXPECT_EQ(drawing_text(r, 12, 80, 1), "|") << "99999999999 right is column 80";
     }},
    {"ice-colours.ans",
     [](const ScenarioResult& r) {
         // The mode is set by the file's SAUCE record here and not by a sequence in the art, and
         // it has to reach the display too, where blinking is switched off.
         EXPECT_TRUE(r.ice) << "the record's TFlags bit 0";
         EXPECT_FALSE(r.blink) << "the video card shows the blink bit as the bright background";
         for (int row = 1; row <= 8; ++row) {
             const Attr dark = static_cast<Attr>((row - 1) << 4);
             EXPECT_EQ(drawn_cell(r, 1, row).attr & 0xF0, dark) << "row " << row;
             EXPECT_EQ(drawn_cell(r, 17, row).attr, 0x80 | dark) << "row " << row << ": its bright form";
         }
         EXPECT_EQ(drawn(r, 5, 17, 11), " light red ");
     }},
    {"colour-logo.ans",
     [](const ScenarioResult& r) {
         EXPECT_EQ(r.editor.top_line, 0) << "the picture fits the view";
         for (int row = 1; row <= view_rows; ++row) {
             int coloured = 0;
             for (int c = 1; c <= 80; ++c) coloured += !(drawn_cell(r, c, row) == blank);
             EXPECT_GT(coloured, 40) << "row " << row;
         }
     }},
};

void PrintTo(const ArtCase& c, std::ostream* os) { *os << c.file; }

class ReaderArt : public testing::TestWithParam<ArtCase> {};

TEST_P(ReaderArt, ShowsWhatTheFileIsAbout) {
    const std::string bytes = read_file(std::filesystem::path(GLYPHMERE_ART_DIR) / GetParam().file);
    ASSERT_FALSE(bytes.empty()) << GetParam().file;
    const ScenarioResult r = load(bytes);
    ASSERT_TRUE(r.body_returned) << r.err;
    GetParam().check(r);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderArt, testing::ValuesIn(art_cases), [](const auto& p) {
    // Test names allow only letters, digits and underscores: "wrap-at-column-80.ans" becomes
    // wrap_at_column_80.
    std::string name = p.param.file;
    name = name.substr(0, name.find('.'));
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
});

// A drawing for the round trip: runs of one attribute, every attribute from
// 0 to 255, every byte except the controls and ESC the reader acts on (the
// hearts and arrows of bytes 3 and 16 included, before digits too), trailing
// blanks of every kind, lines ending in column 80, blank lines.
std::vector<BufferLine> round_trip_drawing(int lines) {
    // The length is given because the list begins with a byte 0, which would otherwise end the
    // string before it started.
    const std::string interpreted("\x00\x07\x08\x0a\x0d\x1b", 6);
    std::vector<BufferLine> out(static_cast<std::size_t>(lines));
    unsigned rng = 12345;
    // A small generator with a fixed start, so that every run and every platform builds the same
    // drawing and a failure can be repeated. It steps the state, lets it wrap as unsigned numbers
    // do, and returns 15 of its bits.
    const auto next = [&rng] { return rng = rng * 1103515245u + 12345u, (rng >> 16) & 0x7FFF; };
    int attr_counter = 0;
    for (int l = 0; l < lines; ++l) {
        BufferLine& line = out[static_cast<std::size_t>(l)];
        line.fill(Cell{' ', 0x0F});
        // In every seven lines one is full to column 80 and one is empty; the others get a length
        // from 0 to 80.
        const int len = l % 7 == 3 ? 80 : l % 7 == 5 ? 0 : static_cast<int>(next() % 81);
        Attr attr = 0;
        for (int c = 0; c < len; ++c) {
            // The colour changes every nine cells. As 37 and 256 have no common factor, 256
            // changes in a row go through all 256 attributes without repeating one.
            if (c % 9 == 0) attr = static_cast<Attr>(attr_counter++ * 37 % 256);
            std::uint8_t ch;
            do ch = static_cast<std::uint8_t>(next() % 256);
            while (interpreted.find(static_cast<char>(ch)) != std::string::npos);
            line[c] = Cell{next() % 5 == 0 ? std::uint8_t{' '} : ch, attr};
        }
        // Trailing blanks: on black in any foreground (trimmed), or on blue.
        const int tail = static_cast<int>(next() % 10);
        for (int c = std::max(len, 80 - tail); c < 80; ++c)
            line[c] = Cell{' ', static_cast<Attr>(l % 3 == 0 ? 0x1F : (l * 13) % 16 | (l % 2 ? 0x80 : 0))};
    }
    return out;
}

// What loading the saved drawing has to give: the same cells, except that
// the blanks on black at a line's end (column 1 apart) are not in the file
// and stay as the cleared drawing has them.
std::vector<BufferLine> without_trailing_blanks(std::vector<BufferLine> lines) {
    // The mask 0x70 looks at the background only, so a blank on black is dropped whatever its
    // foreground or blink bit: 0x8D goes, 0x1F stays and ends the loop.
    for (BufferLine& line : lines)
        for (int c = 79; c >= 1 && line[c].ch == ' ' && (line[c].attr & 0x70) == 0; --c) line[c] = blank;
    return lines;
}

struct RoundTripCase {
    const char* name;
    // The answer to the save's question about WWIV codes: 'n' for none, or 'y' and then the key
    // that chooses the lead-in.
    std::vector<KeyCode> wwiv_answer;
};

const RoundTripCase round_trip_cases[] = {
    {"sgr", {'n'}},
    {"wwiv_ctrl_p", {'y', 'p'}},
    {"wwiv_ctrl_c", {'y', 'c'}},
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class ReaderRoundTrip : public testing::TestWithParam<RoundTripCase> {};

// Saved with the view scrolled down, so that lines which are out of view
// when saved and again after loading travel too.
TEST_P(ReaderRoundTrip, SavedDrawingLoadsBackTheSame) {
    // 30 + 22 + 1 = 53 lines: 30 above the view, 22 in it and one below, so that a save has to
    // collect from the buffer on both sides of the screen.
    constexpr int top = 30, lines = top + view_rows + 1;
    const std::vector<BufferLine> drawing = round_trip_drawing(lines);
    // In order: yes to the save, Enter for its default name, the WWIV answer, and Enter for the
    // same name when loading.
    const std::vector<KeyCode> keys_used =
        keys(std::vector<KeyCode>{'y', key::enter}, GetParam().wwiv_answer, std::vector<KeyCode>{key::enter});
    const ScenarioResult r = run_scenario(keys_used, [&drawing](Drawing& d) {
        clear_drawing(d);
        for (int l = 0; l < lines; ++l) d.text_buf[l] = drawing[static_cast<std::size_t>(l)];
        d.top_line = top;
        // The lines were written to the buffer only. As the lines in view are taken from the
        // screen, they have to be put there before the save.
        redraw_view(d);
        d.cur_y = view_rows;
        save_ansi(d);
        load_ansi(d);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    ASSERT_TRUE(r.files.count("SCREEN.ANS"));
    // The file's last line ends with CR LF or in column 80; either way the
    // cursor stands on the line after it.
    ASSERT_EQ(r.editor.top_line + r.editor.cur_y - 1, lines);
    const std::vector<BufferLine> want = without_trailing_blanks(drawing);
    for (int l = 0; l < lines; ++l) {
        BufferLine got;
        if (l < r.editor.top_line)
            got = r.text_buf[l];
        else
            std::copy_n(r.screen.begin() + (l - r.editor.top_line + load_top - 1) * 80, 80, got.begin());
        for (int c = 0; c < 80; ++c)
            ASSERT_EQ(got[c], want[static_cast<std::size_t>(l)][c])
                << "line " << l << " column " << c + 1 << ": loaded " << int(got[c].ch) << "/" << int(got[c].attr)
                << ", drawn " << int(want[l][c].ch) << "/" << int(want[l][c].attr);
    }
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderRoundTrip, testing::ValuesIn(round_trip_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// Hearts and arrows typed with Ctrl-C and Ctrl-P, in colour, before letters,
// digits, colour changes, line ends and each other, come back from a save as
// typed.
TEST_P(ReaderRoundTrip, HeartsAndArrowsTypedInTheEditorLoadBack) {
    // The keys put glyphs where a save could go wrong: before the digits 1, 0, 8 and 5, next to
    // each other, and in column 80 by way of End, where the next digit starts a new row.
    const std::vector<KeyCode> drawing = keys(
        typed("I"), std::vector<KeyCode>{key::ctrl('c')}, typed("1"), std::vector<KeyCode>{key::ctrl('p')}, typed("0"),
        std::vector<KeyCode>{key::ctrl('p'), key::alt('f'), key::right, key::left, key::left,
                             key::enter /* closes the picker */, key::enter, key::ctrl('c'), key::ctrl('c')},
        typed(" NY"), std::vector<KeyCode>{key::ctrl('p')}, typed("8"),
        std::vector<KeyCode>{key::enter, key::end, key::ctrl('c')}, typed("5"),
        std::vector<KeyCode>{key::enter, key::ctrl('p')});
    // Saves, loads the same file back over the drawing, and leaves the editor with Esc, so that
    // the final screen shows the loaded copy.
    const std::vector<KeyCode> save =
        keys(std::vector<KeyCode>{key::alt('s'), 'y', key::enter}, GetParam().wwiv_answer,
             std::vector<KeyCode>{key::alt('l'), key::enter, key::esc});
    const ScenarioResult r = run_scenario(keys(drawing, save), [](Drawing& d) {
        clear_drawing(d);
        edit_screen(d);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    // The screen at the wait for Alt-S shows the drawing as typed.
    const ScreenImage& before = r.waits.at(drawing.size());
    EXPECT_EQ(cell(before, 2, load_top), (Cell{3, 15}));
    EXPECT_EQ(cell(before, 3, load_top), (Cell{'1', 15}));
    EXPECT_EQ(cell(before, 80, load_top + 2), (Cell{3, 13}));
    EXPECT_EQ(cell(before, 1, load_top + 3), (Cell{'5', 13})) << "a digit after the heart in column 80";
    for (int row = load_top; row < load_top + 6; ++row)
        for (int col = 1; col <= 80; ++col)
            ASSERT_EQ(cell(r.screen, col, row), cell(before, col, row)) << "column " << col << ", row " << row;
}

// What a loaded drawing holds, as a save promises to write it: every line,
// the blanks on black at a line's end (which a save trims) as a load leaves
// them, and whether the drawing is in iCE colours.
struct Held {
    // Trailing blanks are brought to one form before they are compared. Without that, a blank that
    // the first file drew in grey at a line's end would differ from the cleared one after the save
    // left it out.
    std::vector<BufferLine> lines;
    bool ice = false;
};

Held held(const Drawing& d) {
    Held h;
    h.ice = d.ice;
    for (int n = 0; n < buffer_lines; ++n) {
        BufferLine line;
        // The body is still running here, so there is no ScenarioResult to read yet; live_line
        // supplies the current state of each line from the drawing itself.
        std::copy_n(live_line(d, n), screen_cols, line.begin());
        for (int c = screen_cols - 1; c >= 0 && is_trimmed_blank(line[c]); --c) line[c] = blank;
        h.lines.push_back(line);
    }
    return h;
}

// Loads each file, saves the drawing under another name and loads what was
// saved: the drawing is the same.
void expect_each_saved_as_loaded(const std::vector<std::filesystem::path>& files) {
    // Three prompts in a row: the name to load, the save with its three answers, and the name of
    // the saved file to load again.
    const std::vector<KeyCode> keys_used = keys(name_keys("art.ans"), std::vector<KeyCode>{'y'}, name_keys("saved.ans"),
                                                std::vector<KeyCode>{'n'}, name_keys("saved.ans"));
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        ScenarioOptions o;
        o.files["ART.ANS"] = read_file(path);
        const ScenarioResult r = run_scenario(keys_used, [](Drawing& d) {
                load_ansi(d);
                // Copied before the save, since the second load overwrites the drawing it came
                // from.
                const Held loaded = held(d);
                save_ansi(d);
                load_ansi(d);
                const Held again = held(d);
                EXPECT_EQ(again.ice, loaded.ice) << "iCE colours";
                // A failed ASSERT leaves only this lambda, which stops at the first cell that
                // differs and so keeps the output short. It needs the lambda to return nothing.
                for (int n = 0; n < buffer_lines; ++n)
                    for (int c = 0; c < screen_cols; ++c) {
                        const Cell want = loaded.lines[n][c], got = again.lines[n][c];
                        ASSERT_EQ(got, want) << "line " << n + 1 << ", column " << c + 1 << ": loaded " << int{want.ch} << "/"
                                             << int{want.attr} << ", from the save " << int{got.ch} << "/" << int{got.attr};
                    }
            }, o);
        ASSERT_TRUE(r.body_returned) << r.err;
        // Each scripted key answers one wait. An error box would have added a wait that no key was
        // meant for.
        EXPECT_EQ(r.waits.size(), keys_used.size()) << "no error box";
    }
}

// The colour mode a load ends in comes back from a save: the art is the
// same in both, the SAUCE record written after it says which.
TEST(ReaderRoundTrip, ASaveKeepsTheColourModeInTheRecord) {
    const std::string record = read_file(std::filesystem::path(GLYPHMERE_ART_DIR) / "sauce-record.ans");
    // A SAUCE record is the last 128 bytes of its file, which makes it easy to lift from one file
    // and put behind other art.
    std::string ice_record = record.substr(record.size() - 128);
    ice_record[105] = static_cast<char>(ice_record[105] | 1);  // TFlags: iCE colours
    struct Case {
        const char* what;
        std::string file;
        bool ice;
        bool record;  // the save writes one
    };
    // Blinking is the default, so the first file gets no record. The last one had a record, which
    // is written back, but with the flag cleared: what the art itself switched off wins over what
    // its record said.
    const Case modes[] = {
        {"blinking colours", esc + "[5;44mart\r\n", false, false},
        {"iCE colours by ESC [ ? 33 h", esc + "[?33h" + esc + "[5;44mart\r\n", true, true},
        {"iCE colours by the record", esc + "[5;44mart\r\n\x1a" + ice_record, true, true},
        {"iCE colours the record says, turned off", esc + "[?33l" + esc + "[5;44mart\r\n\x1a" + ice_record, false, true},
    };
    for (const Case& c : modes) {
        SCOPED_TRACE(c.what);
        ScenarioOptions o;
        o.files["ART.ANS"] = c.file;
        const ScenarioResult r = run_scenario(
            keys(name_keys("art.ans"), std::vector<KeyCode>{'y'}, name_keys("saved.ans"), std::vector<KeyCode>{'n'},
                 name_keys("saved.ans")),
            [&c](Drawing& d) {
                load_ansi(d);
                EXPECT_EQ(d.ice, c.ice) << "as loaded";
                save_ansi(d);
                load_ansi(d);
                EXPECT_EQ(d.ice, c.ice) << "as loaded from the save";
            }, o);
        ASSERT_TRUE(r.body_returned) << r.err;
        const std::string saved = file_of(r, "saved.ans");
        // The mode is kept in the record and not in the art, so a save does not begin with ESC [ ?
        // 33 h even where the loaded file did.
        EXPECT_EQ(show(saved.substr(0, 3)), show(esc + "[5")) << "the art begins with its first colour";
        const bool has_record = saved.size() > 128 && saved.compare(saved.size() - 128, 7, "SAUCE00") == 0;
        ASSERT_EQ(has_record, c.record);
        if (has_record) {
            EXPECT_EQ(saved[saved.size() - 128 + 105] & 1, c.ice ? 1 : 0) << "TFlags";
        }
    }
}

TEST(ReaderRoundTrip, ASaveAfterEachLoadOfTestArtWritesWhatTheDrawingHolds) {
    const auto files = art_files();
    ASSERT_FALSE(files.empty()) << "no test art in " << GLYPHMERE_ART_DIR;
    expect_each_saved_as_loaded(files);
}

TEST(ReaderRoundTrip, ASaveAfterEachLoadOfSceneArtWritesWhatTheDrawingHolds) {
    const auto files = scene_sample_files();
    if (files.empty()) GTEST_SKIP() << no_scene_samples_reason();
    expect_each_saved_as_loaded(files);
}

}  // namespace

namespace {

// A save with the default name and no WWIV codes.
const std::vector<KeyCode> save_keys = {'y', key::enter, 'n'};

unsigned little_endian(const std::string& bytes, std::size_t at, int count) {
    unsigned v = 0;
    // Goes from the last byte to the first, as the lowest comes first in the file: the bytes 0x50
    // and 0x00 give 80. Up to four bytes fit the result.
    for (int i = count - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

std::string art_file(const char* name) { return read_file(std::filesystem::path(GLYPHMERE_ART_DIR) / name); }

// The file's SAUCE trailer comes back after the art of a save: a Ctrl-Z, the
// comment block as loaded, the record as loaded but for the art's size, the
// width and the number of lines written.
TEST(ReaderTrailer, ASaveWritesTheLoadedTrailerBack) {
    const std::string original = art_file("sauce-with-comments.ans");
    ASSERT_FALSE(original.empty());
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = original;
    const ScenarioResult r = run_scenario(keys(std::vector<KeyCode>{key::enter}, save_keys), [](Drawing& d) {
        load_ansi(d);
        save_ansi(d);
    }, o);
    ASSERT_TRUE(r.body_returned) << r.err;
    const std::string saved = r.files.at("SCREEN.ANS");
    // The comment block of a SAUCE trailer is a mark of five bytes and 64 bytes for each comment
    // line, of which this file has two.
    constexpr std::size_t block = 5 + 2 * 64, record = 128;
    ASSERT_GT(saved.size(), 1 + block + record);
    // Working back from the end: the record, the comment block, and one byte for the Ctrl-Z. What
    // is left is the size of the art, which FileSize has to state.
    const std::size_t art = saved.size() - record - block - 1;
    EXPECT_EQ(saved.find('\x1a'), art) << "one Ctrl-Z, after the art";
    EXPECT_EQ(saved.substr(art + 1, block), original.substr(original.size() - record - block, block));
    const std::string got = saved.substr(saved.size() - record), was = original.substr(original.size() - record);
    EXPECT_EQ(little_endian(got, 90, 4), art) << "FileSize";
    EXPECT_EQ(little_endian(got, 96, 2), 80u) << "TInfo1";
    EXPECT_EQ(little_endian(got, 98, 2), 8u) << "TInfo2: the 8 lines of the art, as loaded";
    for (std::size_t i = 0; i < record; ++i) {
        // Leaves out bytes 90 to 93, the size, and 96 to 99, the width and the number of lines,
        // which the save fills in afresh. All others, 94 and 95 among them, must be as loaded.
        if (i < 90 || (i > 93 && i < 96) || i > 99) {
            EXPECT_EQ(got[i], was[i]) << "record byte " << i << " as loaded";
        }
    }
}

struct KeptTrailerCase {
    const char* name;
    bool kept;
    // Has to match what `between` asks for, key by key; a key too many or too few would go to the
    // save that follows.
    std::vector<KeyCode> keys;  // after the first load's Enter, before the save
    std::function<void(Drawing&)> between;
};

// The trailer lasts until Alt-C or the next load; a load whose file cannot
// be opened gives back the drawing and its trailer.
const KeptTrailerCase kept_trailer_cases[] = {
    {"until_the_save", true, {}, [](Drawing&) {}},
    {"not_after_alt_c", false, {}, [](Drawing& d) { clear_drawing(d); }},
    {"not_after_the_next_load", false, name_keys("plain.ans"), [](Drawing& d) { load_ansi(d); }},
    {"after_a_load_that_cannot_open_its_file", true, keys(name_keys("missing.ans"), std::vector<KeyCode>{key::enter}),
     [](Drawing& d) { load_ansi(d); }},
};

void PrintTo(const KeptTrailerCase& c, std::ostream* os) { *os << c.name; }

class ReaderKeptTrailer : public testing::TestWithParam<KeptTrailerCase> {};

TEST_P(ReaderKeptTrailer, LastsAsLongAsTheDrawingItCameWith) {
    const KeptTrailerCase& c = GetParam();
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = art_file("sauce-record.ans");
    o.files["PLAIN.ANS"] = "plain";
    // Saved as SCREEN.ANS whatever was loaded last.
    const std::vector<KeyCode> save_as_screen = keys(std::vector<KeyCode>{'y'}, name_keys("SCREEN.ANS"), std::vector<KeyCode>{'n'});
    const ScenarioResult r = run_scenario(keys(std::vector<KeyCode>{key::enter}, c.keys, save_as_screen), [&c](Drawing& d) {
        load_ansi(d);
        c.between(d);
        save_ansi(d);
    }, o);
    ASSERT_TRUE(r.body_returned) << r.err;
    const std::string saved = r.files.at("SCREEN.ANS");
    // The record's mark and version are followed directly by its title, so this finds the loaded
    // record and not just any other. Without a trailer no Ctrl-Z may be left behind either.
    EXPECT_EQ(saved.find("SAUCE00sauce-record") != std::string::npos, c.kept) << saved.size() << " bytes";
    EXPECT_EQ(saved.find('\x1a') != std::string::npos, c.kept);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderKeptTrailer, testing::ValuesIn(kept_trailer_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// A drawn Ctrl-Z in column 80 of the last line written would be the file's
// last art byte, which a load takes for the end-of-file byte: the whole
// colour follows it, so that it loads back, with or without a trailer.
TEST(ReaderTrailer, AnArrowInColumn80OfTheLastLineLoadsBack) {
    for (const bool with_trailer : {false, true}) {
        SCOPED_TRACE(with_trailer ? "with a trailer" : "without a trailer");
        ScenarioOptions o;
        o.files["TRAILER.ANS"] = art_file("sauce-record.ans");
        // Without a trailer nothing is loaded first, so there is no name prompt to answer and the
        // save comes first.
        const std::vector<KeyCode> first_load = with_trailer ? name_keys("trailer.ans") : std::vector<KeyCode>{};
        const ScenarioResult r =
            run_scenario(keys(first_load, save_keys, std::vector<KeyCode>{key::enter}), [with_trailer](Drawing& d) {
                // Drawn over a loaded file, whose trailer stays.
                if (with_trailer) load_ansi(d);
                // Wipes the cells by hand, because clear_drawing would drop the trailer that this
                // half of the test needs.
                for (BufferLine& line : d.text_buf) line.fill(blank);
                for (int c = 0; c < 79; ++c) d.text_buf[1][c] = Cell{'a', 0x07};
                // A line that is full to column 80 wraps by itself and needs no line end, which is
                // how the arrow can come to be the last byte of the art.
                d.text_buf[1][79] = Cell{0x1a, 0x1E};
                d.top_line = 0, d.cur_y = 1;
                redraw_view(d);
                save_ansi(d);
                load_ansi(d);
            }, o);
        ASSERT_TRUE(r.body_returned) << r.err;
        // The save takes the name of the file loaded.
        const std::string saved = r.files.at(with_trailer ? "TRAILER.ANS" : "SCREEN.ANS");
        // The arrow's own colour written out in full: reset, bold, yellow, blue, which is 0x1E
        // again. It changes nothing on the screen and only shows a load that the Ctrl-Z belongs to
        // the picture.
        const std::string tail = "\x1a\x1b[0;1;33;44m";
        const std::size_t at = saved.find(tail);
        ASSERT_NE(at, std::string::npos);
        // Without a trailer the colour is the last thing in the file; with one, the trailer has to
        // follow it.
        EXPECT_EQ(at + tail.size() == saved.size(), !with_trailer);
        EXPECT_EQ(drawn_cell(r, 80, 2), (Cell{0x1a, 0x1E})) << "the arrow loads back";
    }
}

}  // namespace

namespace {

// The real art that shows the scene's rules (GLYPHMERE_SCENE_SAMPLES_DIR):
// each file loads to its end without a message, and each shows its rule.
TEST(Reader, EverySceneSampleLoadsWithoutError) {
    const auto files = scene_sample_files();
    if (files.empty()) GTEST_SKIP() << no_scene_samples_reason();
    expect_each_loads(files);
}

std::vector<BufferLine> whole_drawing(const ScenarioResult& r) {
    std::vector<BufferLine> out;
    for (int n = 0; n < buffer_lines; ++n) out.push_back(drawing_line(r, n));
    return out;
}

struct SceneCase {
    const char* file;
    std::function<void(const std::string& bytes, const ScenarioResult&)> check;
};

// Lines ended by LF alone are drawn as lines ended by CR LF.
void expect_as_with_cr_lf(const std::string& bytes, const ScenarioResult& r) {
    std::string with_cr;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Adds a CR only where none is: "a\nb\r\n" becomes "a\r\nb\r\n". The test for i == 0 keeps
        // a line feed at the very start from looking at a byte before it.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) with_cr += '\r';
        with_cr += bytes[i];
    }
    // Without a bare line feed both loads would get the same bytes and the comparison would prove
    // nothing.
    ASSERT_NE(with_cr, bytes) << "the file has bare line feeds";
    const ScenarioResult crlf = load(with_cr);
    ASSERT_TRUE(crlf.body_returned) << crlf.err;
    EXPECT_EQ(whole_drawing(r), whole_drawing(crlf));
}

void expect_nothing_blinks(const std::string&, const ScenarioResult& r) {
    int coloured = 0;
    for (const BufferLine& line : whole_drawing(r))
        for (const Cell c : line) {
            ASSERT_EQ(c.attr & 0x80, 0) << "an extended colour's numbers are no codes of their own";
            // The mask leaves out the bright and blink bits. Cells in grey on black or black on
            // black do not count, so at least ten must show that the extended colours were turned
            // into real ones and not just ignored.
            coloured += (c.attr & 0x77) != 0x07 && (c.attr & 0x77) != 0;
        }
    EXPECT_GE(coloured, 10);
}

void expect_no_record_drawn(const std::string& bytes, const ScenarioResult& r) {
    // The file must really contain a record, or finding none on the screen would say nothing.
    ASSERT_NE(bytes.find("SAUCE00"), std::string::npos);
    for (const BufferLine& line : whole_drawing(r)) ASSERT_EQ(line_text(line, 80).find("SAUCE"), std::string::npos);
}

void expect_grey_first_glyph(const std::string&, const ScenarioResult& r) {
    const BufferLine first = drawing_line(r, 0);
    for (int c = 0; c < 80; ++c)
        if (first[c].ch != ' ' && first[c].ch != 0xff) {
            EXPECT_EQ(first[c].attr, 7) << "column " << c + 1;
            return;
        }
    ADD_FAILURE() << "nothing on the first line";
}

void expect_buffer_filled(const std::string&, const ScenarioResult& r) {
    EXPECT_EQ(r.editor.top_line, max_top_line);
    // Index 248 is below the lowest view, so it is looked up in the buffer and not on the screen.
    EXPECT_TRUE(line_holds_anything(r.text_buf[248].data())) << "line 249 holds the picture's line 249";
}

const SceneCase scene_cases[] = {
    {"enig-MSGMNU.ans", expect_as_with_cr_lf},      {"enig-FDETGEN.ans", expect_as_with_cr_lf},
    {"myst-userlist.ans", expect_as_with_cr_lf},    {"sbbs-fishy.ans", expect_as_with_cr_lf},
    {"phm-Tetris_logo.ans", expect_nothing_blinks}, {"phm-Lxss_banner.ans", expect_nothing_blinks},
    {"phm-Super_Mario_castle__wide___256_colors_.ans", expect_nothing_blinks},
    {"pablo-Ellipse.ans", expect_no_record_drawn},  {"x84-jah-menu.ans", expect_no_record_drawn},
    {"phm-Arecibo_message.ans", expect_grey_first_glyph}, {"bb-main2.ans", expect_grey_first_glyph},
    {"bb-dc_1992.ans", expect_grey_first_glyph},    {"bb-ug12logo.ans", expect_buffer_filled},
    {"rans-ANS-50C.ans", expect_buffer_filled},
};

void PrintTo(const SceneCase& c, std::ostream* os) { *os << c.file; }

class ReaderScene : public testing::TestWithParam<SceneCase> {};

TEST_P(ReaderScene, ShowsItsRule) {
    const std::filesystem::path path = scene_sample(GetParam().file);
    // These samples may not be installed. An empty path skips the test instead of failing it.
    if (path.empty()) GTEST_SKIP() << no_scene_samples_reason();
    const std::string bytes = read_file(path);
    const ScenarioResult r = load(bytes);
    ASSERT_TRUE(r.body_returned) << r.err;
    GetParam().check(bytes, r);
}

INSTANTIATE_TEST_SUITE_P(Reader, ReaderScene, testing::ValuesIn(scene_cases), [](const auto& p) {
    std::string name = p.param.file;
    name = name.substr(0, name.find('.'));
    // These file names have more kinds of characters than the test art, so whatever is not a
    // letter or digit becomes an underscore. The cast is needed because isalnum must not be given
    // a negative value.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// A record with no Ctrl-Z before it is kept too, and written back.
TEST(Reader, ASceneRecordWithoutCtrlZIsWrittenBack) {
    const std::filesystem::path path = scene_sample("x84-jah-menu.ans");
    if (path.empty()) GTEST_SKIP() << no_scene_samples_reason();
    const std::string original = read_file(path);
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = original;
    const ScenarioResult r = run_scenario(keys(std::vector<KeyCode>{key::enter}, save_keys), [](Drawing& d) {
        load_ansi(d);
        save_ansi(d);
    }, o);
    ASSERT_TRUE(r.body_returned) << r.err;
    const std::string saved = r.files.at("SCREEN.ANS");
    ASSERT_GT(saved.size(), 129u);
    // The mark of five bytes, the version of two and the title of 35 make 42. They come before the
    // fields that a save fills in.
    EXPECT_EQ(saved.substr(saved.size() - 128, 42), original.substr(original.size() - 128, 42)) << "id and title";
    // The byte right before the record: the save puts a Ctrl-Z there although the loaded file had
    // none.
    EXPECT_EQ(saved[saved.size() - 129], '\x1a');
}

// Asked to stop between two reads (Esc or Ctrl-C, which the front end
// takes during the load), the load stops there: what was read is drawn, the
// rest is not, and row 25 says so until the next key.
TEST(Reader, StopsBetweenReadsWhenAskedAndKeepsWhatWasRead) {
    // The first read of 64 KB leaves the cursor at the start of the line it
    // wrote; the second would write over it.
    std::string bytes = "first block" + std::string(64 * 1024 - 11, '\r');
    // The 11 letters and the CRs fill the first 64 KB exactly, so this text begins with the second
    // read and, if it were drawn, would replace "first block" on row 1.
    bytes += "second block";
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = bytes;
    const ScenarioResult r = run_scenario({key::enter}, [](Drawing& d) {
        // Set inside the body, where the scenario's front end is the current one. The cast is not
        // checked at run time, so it relies on run_scenario installing a ScriptedFrontend.
        static_cast<ScriptedFrontend*>(current_frontend())->cancel_at_poll = 1;
        load_ansi(d);
    }, o);
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(drawn(r, 1, 1, 12), "first block ") << "the second read is not drawn";
    EXPECT_EQ(row_text(r.screen, 25, 1, 20), "The load was stopped");
}

}  // namespace
