// The escape interpreter: carrying out the escape sequences the byte
// interpreter (feed.h) collects, on the load's state (ansi_load.h).
#pragma once

#include <array>
#include <cstdint>

#include "ansi/ansi_load.h"

constexpr int max_escape_params = 10;
using EscapeParams = std::array<std::int16_t, max_escape_params>;

// A sequence's parameters are read from the text between its "ESC [" and
// its command: each ";" ends one (an empty one is 0), and the last is kept
// only when some byte stands after the last ";". A parameter is read from
// its first nine bytes: blanks, a sign, then digits up to the first other
// byte, clamped to -32768..32767. Parameters past the tenth are dropped.
//
// Nearly every sequence of real art is digits and ";" alone. This reads
// such text from its start for as long as it is digits and ";", and
// returns how many bytes that was: where it is all of the text, `params`
// and `count` are the sequence's. Both load loops read parameters here.
constexpr int max_param_text = 9;
constexpr bool is_digit(std::uint8_t c) { return static_cast<unsigned>(c - '0') <= 9; }
inline int read_plain_parameters(const std::uint8_t* text, int length, EscapeParams& params, int& count) {
    count = 0;
    for (int i = 0;;) {
        const int start = i;
        unsigned value = 0;
        while (i < length && is_digit(text[i])) value = value * 10 + (text[i++] - '0');
        if (i - start > max_param_text) [[unlikely]] {  // only the first nine count
            value = 0;
            for (int k = start; k < start + max_param_text; ++k) value = value * 10 + (text[k] - '0');
        }
        const bool more = i < length && text[i] == ';';
        // The last parameter counts only when something stands after the last ";".
        if ((more || i > start) && count < max_escape_params)
            params[count++] = static_cast<std::int16_t>(value < 32767 ? value : 32767);
        if (!more) return i;
        ++i;
    }
}

// What each SGR code up to 107 does to load_attr: keep some bits, set
// others; `more` marks the codes that also do something else (0, 7 and 27
// the negative image, 100-107 the bright background of iCE colours). Codes
// the table does not name do nothing.
struct SgrStep {
    Attr keep, set;
    bool more;
};

inline constexpr std::array<SgrStep, 108> sgr_steps = [] {
    std::array<SgrStep, 108> t{};
    for (SgrStep& step : t) step = {0xFF, 0, false};
    t[0] = {0, 7, true};
    t[1] = {0xFF, 0x08, false};
    t[5] = {0xFF, blink_bit, false};
    t[7] = t[27] = {0xFF, 0, true};
    t[8] = {0, 0, false};
    for (int d = 0; d < 8; ++d) {
        const Attr pc = static_cast<Attr>(ansi_digit(d));
        t[30 + d] = {0xF8, pc, false};
        t[40 + d] = {0x8F, static_cast<Attr>(pc << 4), false};
        t[90 + d] = {0xF0, static_cast<Attr>(pc | 8), false};  // aixterm's bright foregrounds
        t[100 + d] = {0x8F, static_cast<Attr>(pc << 4), true};
    }
    return t;
}();

// One SGR parameter's change to the colour `a` and the negative image,
// but 38 and 48, which take the parameters after them.
inline void select_rendition(Attr& a, bool& negative, bool ice, int p) {
    if (p < 0 || p >= static_cast<int>(sgr_steps.size())) return;
    const SgrStep step = sgr_steps[static_cast<std::size_t>(p)];
    a = static_cast<Attr>((a & step.keep) | step.set);
    if (step.more) [[unlikely]] {
        if (p == 0 || p == 27) negative = false;
        if (p == 7) negative = true;
        if (p >= 100 && ice) a |= blink_bit;
    }
}

// Every sequence ends with glyphs drawn in load_attr again.
inline void end_sequence(AnsiLoad& s) { s.attr = drawn_attr(s.load_attr, s.negative, s.ice); }

// Carries out a collected escape sequence: `length` bytes from its ESC, the
// last one its command (one too long to be collected whole ends in a byte
// that is no command, and does nothing but end). Control sequences (ESC "[")
// are carried out, and ESC with ], P, _, ^ or X starts a string that draws
// nothing; every sequence ends with the colour glyphs are drawn in made
// load_attr's again.
void run_escape(AnsiLoad& s, const std::uint8_t* sequence, int length);
// Carries out control sequence `command` with its parameters read (`bare`:
// there was no parameter text at all), then ends it as every sequence
// ends. For a reader that reads the common sequences straight from its
// input.
void carry_out_control(AnsiLoad& s, std::uint8_t command, const EscapeParams& params, int count, bool bare);
