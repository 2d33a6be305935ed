// Screen states the scenario tests start from. They touch the program's
// state, so they are called inside run_scenario only.
#pragma once

#include "types.h"

// The state app_main leaves before the menu bar: a blank screen and buffer.
void fresh_start();
// Fills rows first_row..last_row with a pattern of characters and colours,
// as a drawing left there would.
void paint_pattern(int first_row = 1, int last_row = 25);
ScreenImage whole_screen();
