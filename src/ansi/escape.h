// The escape interpreter: carrying out the escape sequences the byte
// interpreter (feed.h) collects.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

// The interpreter's own state: the attribute that colour sequences change,
// and the place ESC [ s saved (load window coordinates).
extern Attr load_attr;
extern std::uint8_t saved_x, saved_y;

constexpr int max_escape_params = 10;
using EscapeParams = std::array<std::int16_t, max_escape_params>;

// One SGR parameter's change to load_attr.
void select_rendition(int p);
// Select graphic rendition: each parameter in turn changes load_attr; no
// parameters at all mean a reset, as a single 0 would.
void select_rendition(const EscapeParams& params, int count);

// Carries out a collected escape sequence: `length` bytes from its ESC, the
// last one its command (one too long to be collected whole ends in a byte
// that is no command, and does nothing but end). Only control sequences
// (ESC "[") are carried out; every sequence ends with load_attr as the text
// attribute.
void run_escape(const std::uint8_t* sequence, int length);
// Carries out the command of a control sequence (ESC [ ... command) with
// the parameters already read, then ends it as every sequence ends: the
// text attribute becomes load_attr. For a reader that reads the common
// sequences straight from its input.
void carry_out_control(std::uint8_t command, const EscapeParams& params, int count);
