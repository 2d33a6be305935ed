// The escape interpreter: carrying out the escape sequences the byte
// interpreter (feed.h) collects.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

// The interpreter's own state: the attribute that colour sequences change,
// and the place ESC [ s saved: a column and a line of the drawing (0..248,
// or 249 below it).
extern Attr load_attr;
extern int saved_col, saved_line;

// Where the cursor stands in the drawing. Below the buffer's last line
// nothing is drawn, but the cursor goes on as it would over a longer
// picture (below_line counts the lines, from 249), until a move brings it
// back into the drawing; the console cursor then waits on the load window's
// last row (the buffer's last line, shown on the prompt line at the lowest
// view) in the cursor's column.
extern bool below_drawing;
extern int below_line;
// Glyphs dropped below the drawing since the cursor's place there was last
// brought up to date: a long run of them costs no cursor move per glyph.
extern int below_glyphs;
// Brings the cursor's line and column below the drawing up to date.
void settle_below();
// On the buffer's last line or below it: every byte there takes the careful
// road, since a wrap or a line feed there would scroll the load window.
extern bool at_drawing_end;
// The drawing line (0..248) the cursor is on, or below_line below it.
int cursor_line();
// The cursor to the start of the next line below the drawing's last one.
void next_line_below();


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
