// Carrying out a collected escape sequence.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

extern Attr load_attr;
extern std::uint8_t saved_x, saved_y;

constexpr int max_escape_params = 10;
using EscapeParams = std::array<std::int16_t, max_escape_params>;

// What each SGR code up to 47 does to load_attr: keep some bits, set
// others. Code 7 swaps the colours and is done apart; codes the table does
// not name do nothing.
struct SgrStep {
    Attr keep, set;
};

// The steps of SGR 30-37 and 40-47: bits 0-2 (the foreground without its
// bright bit), or bits 4-6 (the background), become PC colour n.
constexpr SgrStep set_load_fg(std::uint8_t n) { return {0xF8, static_cast<Attr>(n & 0x07)}; }
constexpr SgrStep set_load_bg(std::uint8_t n) { return {0x8F, static_cast<Attr>((n & 0x07) << 4)}; }

inline constexpr std::array<SgrStep, 48> sgr_steps = [] {
    std::array<SgrStep, 48> t{};
    for (SgrStep& step : t) step = {0xFF, 0};
    t[0] = {0, 7};
    t[1] = {0xFF, 0x08};
    t[5] = {0xFF, 0x80};
    t[8] = {0, 0};
    for (int d = 0; d < 8; ++d) {
        t[30 + d] = set_load_fg(static_cast<std::uint8_t>(ansi_digit(d)));
        t[40 + d] = set_load_bg(static_cast<std::uint8_t>(ansi_digit(d)));
    }
    return t;
}();

// One SGR parameter's change to load_attr.
inline void select_rendition(int p) {
    if (p == 7) {
        load_attr = static_cast<Attr>((load_attr & 0x88) | ((load_attr & 0x07) << 4) | ((load_attr >> 4) & 0x07));
    } else if (p >= 0 && p < static_cast<int>(sgr_steps.size())) {
        const SgrStep step = sgr_steps[p];
        load_attr = static_cast<Attr>((load_attr & step.keep) | step.set);
    }
}

// Select graphic rendition: each parameter in turn changes load_attr; no
// parameters at all mean a reset, as a single 0 would.
inline void select_rendition(const EscapeParams& params, int count) {
    if (count == 0) count = 1;
    for (int i = 0; i < count; ++i) select_rendition(params[i]);
}

void run_escape();
// Carries out the command of a control sequence (ESC [ ... command) with
// the parameters already read, then ends it as every sequence ends: the
// text attribute becomes load_attr. For a reader that reads the common
// sequences straight from its input.
void carry_out_control(std::uint8_t command, const EscapeParams& params, int count);
