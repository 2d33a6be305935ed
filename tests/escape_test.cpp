// The escape interpreter: sequences fed byte by byte into a console set up as
// a load leaves it (load window rows 3-25), each case pinning where the
// cursor goes, where the view goes, what the attribute becomes and which
// cells are blanked. The text attribute in force is yellow on black (14),
// apart from load_attr, so that blanking shows which one it used. Every case
// starts in a fresh child, so load_attr (7) and the saved place (line 1,
// column 1) hold their start-up values.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "ansi/escape.h"
#include "ansi/feed.h"
#include "editor/drawing.h"
#include "scenario.h"
#include "screen/console.h"

namespace {

using namespace std::string_literals;

constexpr int load_top = 3;  // screen row of load window row 1
constexpr Attr filler_attr = 0x07;

struct EscapeCase {
    const char* name;
    std::string bytes;
    int top = 0;               // d.top_line while the bytes are fed
    int x = 7, y = 4;          // cursor before, load window coordinates
    int want_x = -1, want_y = -1;  // cursor after; -1: where it was
    int want_attr = -1;        // text attribute after; -1: not checked
    std::function<void(const ScenarioResult&)> check = {};
    int want_top = -1;         // d.top_line after; -1: as before
};

// Every cell of the drawing holds '.', so blanking shows. The bytes are fed
// one at a time with the cursor at (x, y) of the load window, the text
// attribute in force 14; then the load window shows lines top_line to
// top_line + 22 and the cursor stands where the load's cursor is (on the
// window's last row below the drawing).
ScenarioResult feed(const std::string& bytes, int top, int x, int y) {
    return run_scenario({}, [&](Drawing& d) {
        for (int n = 0; n < buffer_lines; ++n) line_to_change(d, n).fill(Cell{'.', filler_attr});
        d.top_line = top;
        AnsiLoad s;
        s.drawing = &d;
        s.line = top + y - 1;
        s.col = x;
        s.attr = 14;
        for (unsigned char b : bytes) feed(s, b);
        for (int row = load_top; row <= screen_rows; ++row) {
            const int n = d.top_line + row - load_top;
            if (n < buffer_lines) puttext(1, row, screen_cols, row, live_line(d, n));
        }
        enter_load_window();
        textattr(s.attr);
        gotoxy(s.col, s.line < buffer_lines ? s.line - d.top_line + 1 : view_rows + 1);
    });
}

// Count of cells on a screen row, from col to 80, that are blanks in attr.
int blanks_from(const ScreenImage& s, int row, int col, Attr attr) {
    int n = 0;
    for (int c = col; c <= screen_cols; ++c) n += cell(s, c, row) == Cell{' ', attr};
    return n;
}

const std::string esc = "\x1b";

const EscapeCase cases[] = {
    // Cursor positioning: a missing or 0 row or column is 1, a target past an
    // edge stops at the edge.
    {"H_without_parameters_is_top_left", esc + "[H", 0, 7, 4, 1, 1},
    {"H_with_row_only_is_column_1", esc + "[5H", 0, 7, 4, 1, 5},
    {"H_with_column_only_is_row_1", esc + "[;7H", 0, 7, 4, 7, 1},
    {"H_with_column_0_is_column_1", esc + "[3;0H", 0, 7, 4, 1, 3},
    {"H_0_0_is_top_left", esc + "[0;0H", 0, 7, 4, 1, 1},
    {"H_1_1_is_load_window_top_left", esc + "[1;1H", 0, 7, 4, 1, 1},
    {"f_moves_like_H", esc + "[12;40f", 0, 7, 4, 40, 12},
    {"f_without_parameters_is_top_left", esc + "[f", 0, 7, 4, 1, 1},
    {"H_beyond_column_80_stops_at_80", esc + "[2;81H", 0, 7, 4, 80, 2},
    {"H_negative_row_stops_at_line_1", esc + "[-4;9H", 0, 7, 4, 9, 1},
    // Relative moves: a missing or zero count is 1; they too stop at the edges.
    {"A_moves_up_one", esc + "[A", 0, 7, 4, 7, 3},
    {"A_with_0_moves_one", esc + "[0A", 0, 7, 4, 7, 3},
    {"B_moves_down", esc + "[3B", 0, 7, 4, 7, 7},
    {"A_on_line_1_stays", esc + "[A", 0, 7, 1, 7, 1},
    {"A_past_line_1_stops_there", esc + "[20A", 0, 7, 10, 7, 1},
    {"C_moves_right", esc + "[30C", 0, 50, 4, 80, 4},
    {"C_beyond_column_80_stops_at_80", esc + "[100C", 0, 50, 4, 80, 4},
    {"C_one_beyond_column_80_stops_at_80", esc + "[31C", 0, 50, 4, 80, 4},
    {"D_moves_left", esc + "[4D", 0, 5, 4, 1, 4},
    {"D_255_is_column_1", esc + "[255D", 0, 50, 4, 1, 4},
    {"D_beyond_column_1_stops_at_1", esc + "[5D", 0, 5, 4, 1, 4},
    {"D_without_count_moves_one", esc + "[D", 0, 5, 4, 4, 4},
    {"C_negative_count_moves_left", esc + "[-2C", 0, 5, 4, 3, 4},
    // Past 16 bits a count stops at the largest (or smallest) there is.
    {"count_past_32767_is_32767", esc + "[65539C", 0, 5, 4, 80, 4},
    {"count_below_minus_32768_is_minus_32768", esc + "[-65539C", 0, 5, 4, 1, 4},
    {"parameter_text_beyond_nine_characters_ignored", esc + "[000000005000000C", 0, 5, 4, 10, 4},
    {"leading_blanks_and_plus_sign_accepted", esc + "[ \t+3C", 0, 5, 4, 8, 4},
    {"non_number_parameter_is_0", esc + "[?3C", 0, 5, 4, 6, 4},
    {"second_esc_inside_is_collected_and_ends_the_number", esc + "[2" + esc + "[9C", 0, 5, 4, 7, 4},

    // Rows are lines of the whole drawing, whatever d.top_line is. A line
    // outside the view brings the view to it by the fewest lines: to the top
    // row when it lies above, to row 22 when it lies below (d.top_line 226 at
    // the most, where the load window's last row is line 249).
    // {name, bytes, d.top_line before, column and row before, column and row after, ..., d.top_line after}
    {"at_top_0_H_inside", esc + "[10;5H", 0, 7, 4, 5, 10, -1, {}, 0},
    {"at_top_0_H_below", esc + "[30;5H", 0, 7, 4, 5, 22, -1, {}, 8},
    {"at_top_0_A_above_stops_at_line_1", esc + "[9A", 0, 7, 4, 7, 1, -1, {}, 0},
    {"at_top_0_B_below", esc + "[30B", 0, 7, 10, 7, 22, -1, {}, 18},
    {"at_top_19_H_above", esc + "[5;1H", 19, 7, 4, 1, 1, -1, {}, 4},
    {"at_top_19_H_inside", esc + "[21;1H", 19, 7, 4, 1, 2, -1, {}, 19},
    {"at_top_19_H_below", esc + "[60;1H", 19, 7, 4, 1, 22, -1, {}, 38},
    {"at_top_19_A_above", esc + "[A", 19, 7, 1, 7, 1, -1, {}, 18},
    {"at_top_19_B_inside", esc + "[3B", 19, 7, 4, 7, 7, -1, {}, 19},
    {"at_top_19_B_below", esc + "[40B", 19, 7, 22, 7, 22, -1, {}, 59},
    {"at_top_20_H_above", esc + "[10;1H", 20, 7, 4, 1, 1, -1, {}, 9},
    {"at_top_20_H_inside", esc + "[21;1H", 20, 7, 4, 1, 1, -1, {}, 20},
    {"at_top_20_H_one_below", esc + "[43;1H", 20, 7, 4, 1, 22, -1, {}, 21},
    {"at_top_20_A_above", esc + "[A", 20, 7, 1, 7, 1, -1, {}, 19},
    {"at_top_20_A_inside", esc + "[3A", 20, 7, 10, 7, 7, -1, {}, 20},
    {"at_top_100_H_above", esc + "[1;1H", 100, 7, 4, 1, 1, -1, {}, 0},
    {"at_top_100_H_inside", esc + "[110;3H", 100, 7, 4, 3, 10, -1, {}, 100},
    {"at_top_100_H_below_to_line_249", esc + "[249;1H", 100, 7, 4, 1, 23, -1, {}, 226},
    {"at_top_100_A_above", esc + "[100A", 100, 7, 1, 7, 1, -1, {}, 0},
    {"at_top_100_B_below", esc + "[50B", 100, 7, 22, 7, 22, -1, {}, 150},
    {"at_top_100_s_u_above_and_below",
     esc + "[51;7H" + esc + "[s" + esc + "[200;1H" + esc + "[u", 100, 7, 4, 7, 1, -1, {}, 50},
    {"at_top_226_H_above", esc + "[200;1H", 226, 7, 4, 1, 1, -1, {}, 199},
    {"at_top_226_H_inside", esc + "[240;1H", 226, 7, 4, 1, 14, -1, {}, 226},
    {"at_top_226_H_below_stops_at_line_249", esc + "[300;1H", 226, 7, 4, 1, 23, -1, {}, 226},
    {"at_top_226_A_above", esc + "[30A", 226, 7, 1, 7, 1, -1, {}, 196},
    {"at_top_226_B_to_line_249", esc + "[B", 226, 7, 22, 7, 23, -1, {}, 226},
    {"at_top_226_B_stops_at_line_249", esc + "[5B", 226, 7, 22, 7, 23, -1, {}, 226},
    // 6666333 is 32767 lines up: A stops at the drawing's first line. A
    // negative count goes the other way, and stops at its last.
    {"at_top_0_A_past_32767_stops_at_line_1", esc + "[6666333A", 0, 7, 4, 7, 1, -1, {}, 0},
    {"at_top_0_negative_A_stops_at_line_249", esc + "[-6666333A", 0, 7, 4, 7, 23, -1, {}, 226},
    // A place saved below the drawing (after 85 glyphs from line 249) is
    // below it again after u, from anywhere: the view at its lowest and
    // what follows dropped.
    {"u_to_a_place_saved_below_the_drawing",
     esc + "[249;1H" + std::string(85, 'x') + esc + "[s" + esc + "[1;1H" + esc + "[u" + "Z", 0, 7, 4, 7, 23, -1,
     [](const ScenarioResult& r) {
         for (int row = load_top; row <= screen_rows; ++row)
             for (int col = 1; col <= screen_cols; ++col) EXPECT_NE(cell(r.screen, col, row).ch, 'Z') << row << "," << col;
     },
     226},
    // f as H; u back to a line above, inside or below the view; ESC [ 2 J
    // home from anywhere.
    {"at_top_0_f_below", esc + "[100;2f", 0, 7, 4, 2, 22, -1, {}, 78},
    {"at_top_19_f_inside", esc + "[40;80f", 19, 7, 4, 80, 21, -1, {}, 19},
    {"at_top_20_f_above", esc + "[1;1f", 20, 7, 4, 1, 1, -1, {}, 0},
    {"at_top_226_f_inside", esc + "[227;9f", 226, 7, 4, 9, 1, -1, {}, 226},
    {"at_top_0_u_below", esc + "[40;3H" + esc + "[s" + esc + "[H" + esc + "[u", 0, 7, 4, 3, 22, -1, {}, 18},
    {"at_top_19_u_inside", esc + "[s" + esc + "[9A" + esc + "[u", 19, 7, 15, 7, 15, -1, {}, 19},
    {"at_top_20_u_above", esc + "[5;5H" + esc + "[s" + esc + "[100;1H" + esc + "[u", 20, 7, 4, 5, 1, -1, {}, 4},
    {"at_top_226_u_above", esc + "[u", 226, 7, 4, 1, 1, -1, {}, 0},
    {"at_top_19_J_2_homes_the_view", esc + "[2J", 19, 7, 4, 1, 1, -1, {}, 0},
    {"at_top_226_J_2_homes_the_view", esc + "[2J", 226, 7, 23, 1, 1, -1, {}, 0},

    // Save and restore: u goes back to the very place s saved.
    {"s_then_u_returns", esc + "[5;10H" + esc + "[s" + esc + "[1;1H" + esc + "[u", 0, 7, 4, 10, 5},
    {"s_then_u_at_top_line_3", esc + "[10;20H" + esc + "[s" + esc + "[2A" + esc + "[5D" + esc + "[u", 3, 7, 4, 20, 7},
    {"s_then_u_at_top_line_20", esc + "[C" + esc + "[s" + esc + "[5D" + esc + "[2A" + esc + "[u", 20, 7, 12, 8, 12},
    {"u_before_any_s_is_line_1_column_1", esc + "[u", 0, 7, 4, 1, 1},
    {"u_before_any_s_brings_the_top_into_view", esc + "[u", 100, 7, 4, 1, 1, -1, {}, 0},

    // Select graphic rendition.    // Select graphic rendition.
    {"sgr_reset_then_bright_yellow_on_blue", esc + "[0;1;33;44m", 0, 7, 4, -1, -1, 30},
    {"sgr_7_swaps_colours", esc + "[0;1;33;44m" + esc + "[7m", 0, 7, 4, -1, -1, 0x61},
    {"sgr_light_blue_on_light_grey", esc + "[0m" + esc + "[1;34;47m", 0, 7, 4, -1, -1, 121},
    {"sgr_7_keeps_blink", esc + "[0;1;5;31;42m" + esc + "[7m", 0, 7, 4, -1, -1, 0xC2},
    {"sgr_7_in_ice_colours_swaps_bright_too", esc + "[?33h" + esc + "[0;1;5;31;42m" + esc + "[7m", 0, 7, 4, -1, -1, 0xCA},
    {"sgr_22_and_25_do_nothing", esc + "[1;5;31m" + esc + "[22m" + esc + "[25m", 0, 7, 4, -1, -1, 0x8C},
    {"sgr_4_does_nothing", esc + "[0;4m", 0, 7, 4, -1, -1, 7},
    {"sgr_8_is_black_on_black", esc + "[1;31m" + esc + "[8m", 0, 7, 4, -1, -1, 0},
    {"sgr_without_parameters_resets", esc + "[1;31m" + esc + "[m", 0, 7, 4, -1, -1, 7},
    {"sgr_empty_first_parameter_is_0", esc + "[1;31m" + esc + "[;32m", 0, 7, 4, -1, -1, 2},
    {"sgr_trailing_semicolon_adds_nothing", esc + "[1;31;m", 0, 7, 4, -1, -1, 12},
    {"sgr_foreground_keeps_bright_and_background", esc + "[1;44;31m" + esc + "[32m", 0, 7, 4, -1, -1, 0x1A},
    {"sgr_background_keeps_foreground_and_blink", esc + "[5;41m" + esc + "[42m", 0, 7, 4, -1, -1, 0xA7},
    {"sgr_question_7_is_a_reset", esc + "[?7m", 0, 7, 4, -1, -1, 7},
    {"sgr_65567_is_no_code", esc + "[65567m", 0, 7, 4, -1, -1, 7},
    {"sgr_minus_65505_is_no_code", esc + "[-65505m", 0, 7, 4, -1, -1, 7},
    {"sgr_other_codes_do_nothing", esc + "[1;31m" + esc + "[2;3;6;9;29;39;49;89;98;99;108m", 0, 7, 4, -1, -1, 12},
    // aixterm's bright colours: 90-97 the bright foregrounds, 100-107 the
    // backgrounds of the same colour (bright only in iCE colours, through
    // the blink bit).
    {"sgr_90_to_97_are_the_bright_foregrounds", esc + "[44;91m", 0, 7, 4, -1, -1, 0x1C},
    {"sgr_97_is_white", esc + "[97m", 0, 7, 4, -1, -1, 0x0F},
    {"sgr_90_is_dark_grey", esc + "[90m", 0, 7, 4, -1, -1, 0x08},
    {"sgr_100_to_107_are_the_backgrounds", esc + "[31;103m", 0, 7, 4, -1, -1, 0x64},
    {"sgr_107_keeps_blink", esc + "[5;107m", 0, 7, 4, -1, -1, 0xF7},
    {"sgr_101_in_ice_colours_is_bright_red", esc + "[?33h" + esc + "[101m", 0, 7, 4, -1, -1, 0xC7},
    {"sgr_41_in_ice_colours_is_dark_red", esc + "[?33h" + esc + "[41m", 0, 7, 4, -1, -1, 0x47},
    {"ice_colours_turned_off_again", esc + "[?33h" + esc + "[?33l" + esc + "[101m", 0, 7, 4, -1, -1, 0x47},
    {"sgr_48_in_ice_colours_takes_a_bright_background", esc + "[?33h" + esc + "[48;5;11m", 0, 7, 4, -1, -1, 0xE7},
    // The negative image: 7 swaps the colours cells are drawn in until 27
    // or 0, whatever comes between; a second 7 changes nothing.
    {"sgr_7_then_red_is_black_on_red", esc + "[7;31m", 0, 7, 4, -1, -1, 0x40},
    {"sgr_7_twice_is_still_negative", esc + "[0;1;33;44m" + esc + "[7m" + esc + "[7m", 0, 7, 4, -1, -1, 0x61},
    {"sgr_27_ends_the_negative_image", esc + "[0;1;33;44m" + esc + "[7m" + esc + "[27m", 0, 7, 4, -1, -1, 30},
    {"sgr_0_ends_the_negative_image", esc + "[7;31m" + esc + "[0;32m", 0, 7, 4, -1, -1, 2},
    {"sgr_11th_and_12th_parameters_ignored", esc + "[1;1;1;1;1;1;1;1;1;1;5;31m", 0, 7, 4, -1, -1, 0x0F},
    {"sgr_15_digit_parameter_reads_nine", esc + "[000000031000000m", 0, 7, 4, -1, -1, 4},

    // Extended colours take their numbers with them: the foreground becomes
    // the nearest of the sixteen PC colours, the background the nearest of
    // the eight dark ones, blink stays.
    {"sgr_256_red_196_is_red", esc + "[38;5;196m", 0, 7, 4, -1, -1, 0x04},
    {"sgr_256_index_1_is_red_not_bright", esc + "[38;5;1m", 0, 7, 4, -1, -1, 0x04},
    {"sgr_256_index_5_is_magenta_not_blink", esc + "[38;5;5m", 0, 7, 4, -1, -1, 0x05},
    {"sgr_256_index_9_is_light_red", esc + "[38;5;9m", 0, 7, 4, -1, -1, 0x0C},
    {"sgr_256_background_7_is_grey_not_reverse", esc + "[48;5;7m", 0, 7, 4, -1, -1, 0x77},
    {"sgr_256_background_196_is_dark_red", esc + "[48;5;196m", 0, 7, 4, -1, -1, 0x47},
    {"sgr_256_cube_21_is_blue", esc + "[38;5;21m", 0, 7, 4, -1, -1, 0x01},
    {"sgr_256_cube_226_is_yellow", esc + "[38;5;226m", 0, 7, 4, -1, -1, 0x0E},
    {"sgr_256_grey_240_is_dark_grey", esc + "[38;5;240m", 0, 7, 4, -1, -1, 0x08},
    {"sgr_256_grey_244_is_light_grey", esc + "[38;5;244m", 0, 7, 4, -1, -1, 0x07},
    {"sgr_256_index_past_255_does_nothing", esc + "[31m" + esc + "[38;5;256m", 0, 7, 4, -1, -1, 0x04},
    {"sgr_rgb_tie_goes_to_the_lower_colour", esc + "[38;2;255;128;0m", 0, 7, 4, -1, -1, 0x06},
    {"sgr_rgb_tie_of_black_and_blue", esc + "[38;2;0;0;85m", 0, 7, 4, -1, -1, 0x00},
    {"sgr_rgb_white_background_is_light_grey", esc + "[48;2;255;255;255m", 0, 7, 4, -1, -1, 0x77},
    {"sgr_rgb_then_bright", esc + "[38;2;0;0;255;1m", 0, 7, 4, -1, -1, 0x09},
    {"sgr_rgb_channel_past_255_does_nothing", esc + "[31m" + esc + "[38;2;300;0;0m", 0, 7, 4, -1, -1, 0x04},
    {"sgr_extended_keeps_blink", esc + "[5m" + esc + "[38;5;196m" + esc + "[48;5;21m", 0, 7, 4, -1, -1, 0x94},
    {"sgr_extended_foreground_clears_bright", esc + "[1;37m" + esc + "[38;5;1m", 0, 7, 4, -1, -1, 0x04},
    {"sgr_both_extended_in_one_sequence", esc + "[38;2;255;255;85;48;2;0;0;170m", 0, 7, 4, -1, -1, 0x1E},
    {"sgr_unknown_form_takes_its_number", esc + "[38;7;31m", 0, 7, 4, -1, -1, 0x04},
    {"sgr_256_cut_short_changes_nothing", esc + "[1;38;5m", 0, 7, 4, -1, -1, 0x0F},
    {"sgr_rgb_cut_short_changes_nothing", esc + "[31;38;2;1;2m", 0, 7, 4, -1, -1, 0x04},
    {"sgr_38_alone_changes_nothing", esc + "[31m" + esc + "[38m", 0, 7, 4, -1, -1, 0x04},
    {"truecolour_t_foreground", esc + "[1;255;0;0t", 0, 7, 4, 7, 4, 0x04},
    {"truecolour_t_background", esc + "[0;0;0;170t", 0, 7, 4, 7, 4, 0x17},
    {"truecolour_t_yellow_background_is_light_grey", esc + "[0;255;255;85t", 0, 7, 4, 7, 4, 0x77},
    {"truecolour_t_cut_short_changes_nothing", esc + "[1;0;0t", 0, 7, 4, 7, 4, 0x07},
    {"truecolour_t_other_first_number_changes_nothing", esc + "[2;1;2;3t", 0, 7, 4, 7, 4, 0x07},

    // Sequences that carry out nothing still end in load_attr.
    {"private_mode_changes_only_the_attribute", esc + "[?7h", 0, 7, 4, 7, 4, 7},
    {"unknown_command_changes_only_the_attribute", esc + "[1;31m" + esc + "[5X", 0, 7, 4, 7, 4, 12},
    {"del_ends_a_sequence", esc + "[1;31m" + esc + "[2\x7f", 0, 7, 4, 7, 4, 12},
    {"esc_then_other_byte_is_not_carried_out", esc + "[1;31m" + esc + "H", 0, 7, 4, 7, 4, 12},
    {"bytes_above_127_do_not_end_a_sequence", esc + "[\xc4" "31m", 0, 7, 4, 7, 4, 7},
    {"byte_0_inside_is_skipped", esc + "[1\x00;31m"s, 0, 7, 4, -1, -1, 12},
    {"lead_in_inside_is_not_collected", esc + "[1;\x10" "431m", 0, 7, 4, -1, -1, 12},
    {"wwiv_colour_gives_way_to_next_sequence", esc + "[0;32m\x10" "4" + esc + "[C", 0, 7, 4, 8, 4, 2},

    // Over-long sequences: a full esc_buf swallows the rest up to the final
    // byte and the sequence is dropped.
    {"77_bytes_after_bracket_fit", esc + "[31" + std::string(74, ' ') + "m", 0, 7, 4, -1, -1, 4},
    {"78_bytes_after_bracket_are_dropped", esc + "[31" + std::string(75, ' ') + "m", 0, 7, 4, 7, 4, 7},
    {"sequence_of_200_parameter_bytes_is_dropped", esc + "[1;31" + std::string(196, ';') + "m", 0, 7, 4, 7, 4, 7},
    {"after_a_dropped_sequence_the_next_is_read",
     esc + "[1;31" + std::string(100, ';') + "m" + esc + "[1;32m", 0, 7, 4, -1, -1, 10},
    {"lead_in_inside_overlong_sequence_still_counts", esc + "[" + std::string(90, '1') + "\x10" "4", 0, 7, 4, 7, 4, 31},

    // Erasing. ESC [ 2 J blanks the whole drawing, not only the window, in
    // the attribute in force, and puts the cursor and the view home.
    {"J_2_blanks_load_window_and_homes", esc + "[2J", 0, 7, 4, 1, 1, 7,
     [](const ScenarioResult& r) {
         for (int row = load_top; row <= screen_rows; ++row)
             EXPECT_EQ(blanks_from(r.screen, row, 1, 14), 80) << "row " << row;
         EXPECT_EQ(cell(r.screen, 1, 2), (Cell{' ', 7})) << "the menu bar stays";
     }},
    {"J_2_blanks_the_whole_drawing_and_shows_its_top", esc + "[2J", 100, 7, 4, 1, 1, 7,
     [](const ScenarioResult& r) {
         for (int line = 0; line < buffer_lines; ++line)
             for (int c = 0; c < screen_cols; ++c)
                 ASSERT_EQ(r.text_buf[line][c], (Cell{' ', 14})) << "line " << line << " column " << c + 1;
         for (int row = load_top; row <= screen_rows; ++row)
             EXPECT_EQ(blanks_from(r.screen, row, 1, 14), 80) << "row " << row;
     },
     0},
    {"J_without_2_blanks_nothing", esc + "[J" + esc + "[1J" + esc + "[0J" + esc + "[3J", 0, 7, 4, 7, 4, 7,
     [](const ScenarioResult& r) {
         for (int row = load_top; row <= screen_rows; ++row)
             EXPECT_EQ(cell(r.screen, 7, row), (Cell{'.', filler_attr})) << "row " << row;
     }},
    {"K_blanks_to_end_of_row_in_attribute_before", esc + "[5K", 0, 40, 5, 40, 5, 7,
     [](const ScenarioResult& r) {
         EXPECT_EQ(blanks_from(r.screen, 7, 40, 14), 41);
         EXPECT_EQ(cell(r.screen, 39, 7), (Cell{'.', filler_attr}));
         EXPECT_EQ(cell(r.screen, 40, 6), (Cell{'.', filler_attr}));
     }},
    {"k_blanks_like_K", esc + "[0;44m" + esc + "[k", 0, 80, 5, 80, 5, 0x17,
     [](const ScenarioResult& r) {
         EXPECT_EQ(cell(r.screen, 80, 7), (Cell{' ', 0x17}));
         EXPECT_EQ(cell(r.screen, 79, 7), (Cell{'.', filler_attr}));
     }},
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << c.name; }

class EscapeSequences : public testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeSequences, LeaveCursorAttributeAndCells) {
    const EscapeCase& c = GetParam();
    const ScenarioResult r = feed(c.bytes, c.top, c.x, c.y);
    ASSERT_TRUE(r.body_returned) << r.err;
    const int want_x = c.want_x < 0 ? c.x : c.want_x, want_y = c.want_y < 0 ? c.y : c.want_y;
    EXPECT_EQ(r.cursor_col, want_x) << "cursor column";
    EXPECT_EQ(r.cursor_row - load_top + 1, want_y) << "cursor row in the load window";
    if (c.want_attr >= 0) {
        EXPECT_EQ(r.attr, c.want_attr) << "text attribute";
    }
    EXPECT_EQ(r.editor.top_line, c.want_top < 0 ? c.top : c.want_top) << "d.top_line";
    EXPECT_EQ(r.info.top, load_top) << "the load window stays";
    if (c.check) c.check(r);
}

INSTANTIATE_TEST_SUITE_P(Escape, EscapeSequences, testing::ValuesIn(cases),
                         [](const auto& p) { return std::string(p.param.name); });

// Each ANSI colour digit lands on its PC colour, as foreground and background.
TEST(Escape, ColourDigitsMapToPcColours) {
    std::string bytes;
    for (char d = '0'; d <= '7'; ++d) bytes += esc + "[0;3" + d + "m" + "F" + esc + "[0;4" + d + "m" + "B";
    const ScenarioResult r = feed(bytes, 0, 1, 1);
    ASSERT_TRUE(r.body_returned) << r.err;
    const int pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int d = 0; d < 8; ++d) {
        EXPECT_EQ(cell(r.screen, 1 + 2 * d, load_top), (Cell{'F', static_cast<Attr>(pc[d])})) << "3" << d;
        EXPECT_EQ(cell(r.screen, 2 + 2 * d, load_top), (Cell{'B', static_cast<Attr>(7 | pc[d] << 4)})) << "4" << d;
    }
}

}  // namespace
