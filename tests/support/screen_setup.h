// Screen states the scenario tests start from. They touch the program's
// state, so they are called inside run_scenario only.
#pragma once

#include <string>

#include "editor/drawing.h"
#include "types.h"

// The state app_main leaves before the menu bar: a blank screen and buffer.
void fresh_start(Drawing& d);
// Fills rows first_row..last_row with a pattern of characters and colours,
// as a drawing left there would.
void paint_pattern(int first_row = 1, int last_row = 25);
ScreenImage whole_screen();
// Writes `text` from (col, row) in attribute `a` straight into video memory,
// as a drawing left on the screen would be.
void put_text(int col, int row, const std::string& text, Attr a);
// Writes `text` into line `line` (0..248) of the drawing from column `col`
// in attribute `a`, and shows the view: a drawing the editor drew.
void draw_text(Drawing& d, int col, int line, const std::string& text, Attr a);
// A buffer line of blanks in `a`, and one with `text` from column `col` in
// `a` and blanks in 0x0F elsewhere.
BufferLine blank_line(Attr a = 0x0F);
BufferLine text_line(const std::string& text, Attr a, int col = 1);
