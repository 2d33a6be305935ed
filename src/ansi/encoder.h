// Turning cells into the bytes of an ANSI file: colour changes as SGR
// sequences or WWIV colour codes, each followed by the cell's character.
// Pure: the caller holds the remembered state, so the same code serves the
// save, the hangup rescue and anything that wants to look at the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "types.h"

// A component value no component takes: the terminal must be told again.
constexpr std::uint8_t sgr_unset = 100;
// An attribute value no cell has: the next cell's attribute is news.
constexpr std::uint16_t sgr_no_attr = 256;

// What the file has last told the terminal.
struct SgrState {
    std::uint8_t blink;  // 0, 1 or sgr_unset
    std::uint8_t bold;   // 0, 1 or sgr_unset
    std::uint8_t fg;     // PC colour 0..7 or sgr_unset
    std::uint8_t bg;     // PC colour 0..7 or sgr_unset
    std::uint16_t attr;  // an Attr, or above 255 for none
    // 1 while the colour in force came from a WWIV code. A reader applies
    // SGR parameters to the colour of its last SGR sequence, not to a WWIV
    // colour, so the next sequence must then state the whole colour.
    std::uint8_t after_wwiv;
    // 1 while the last byte written was a cell's 3 or 16 (a heart or an
    // arrow): a reader takes it for a WWIV lead-in if a digit comes next.
    std::uint8_t after_lead_in;
};

constexpr SgrState fresh_sgr_state() { return SgrState{0, sgr_unset, sgr_unset, sgr_unset, sgr_no_attr, 0, 0}; }

// The attributes WWIV colour digits 0..7 stand for.
inline constexpr std::array<Attr, 8> wwiv_color_attrs = {7, 11, 14, 5, 31, 2, 140, 9};

// Lead-in bytes of WWIV colour codes; 0 writes SGR only.
constexpr std::uint8_t wwiv_off = 0;
constexpr std::uint8_t wwiv_ctrl_p = 16;
constexpr std::uint8_t wwiv_ctrl_c = 3;

// ESC [ 5;0;5;37;40 m is the longest colour change.
constexpr std::size_t max_color_bytes = 14;
constexpr std::size_t max_line_bytes = screen_cols * (max_color_bytes + 1) + 2;

// A blank on black at the end of a line shows nothing, whatever its
// foreground, bold and blink say.
// In iCE colours the blink bit is the bright half of the background, so a
// blank with it shows dark grey and is kept.
constexpr bool is_trimmed_blank(Cell c, bool ice = false) {
    return c.ch == ' ' && (c.attr & 0x70) == 0 && !(ice && (c.attr & blink_bit));
}

// The last column (1..80) of a line that is written; column 1 always is.
int last_kept_column(const Cell* cells, bool ice = false);

// True when some cell of the line survives trimming.
inline bool line_holds_anything(const Cell* cells, bool ice = false) {
    return last_kept_column(cells, ice) > 1 || !is_trimmed_blank(cells[0], ice);
}

// Writes the colour change for a cell of attribute `a` into `out`, which
// holds max_color_bytes; returns the number of bytes written.
std::size_t encode_color(SgrState& state, Attr a, std::uint8_t lead_in, std::uint8_t* out);

// Writes the whole colour of attribute `a` as one SGR sequence that sets
// every component from a reset, into `out` (max_color_bytes); returns the
// number of bytes written.
std::size_t encode_whole_color(Attr a, std::uint8_t* out);

// Writes cells 1..last_kept, each as its colour change and its character
// byte, then the line end, into `out`, which holds max_line_bytes; returns
// the number of bytes written.
std::size_t encode_line(SgrState& state, const Cell* cells, int last_kept, std::uint8_t lead_in,
                        std::uint8_t* out);

// Trims and encodes one 80-cell line.
inline std::size_t encode_line(SgrState& state, const BufferLine& line, std::uint8_t lead_in, std::uint8_t* out) {
    return encode_line(state, line.data(), last_kept_column(line.data()), lead_in, out);
}
