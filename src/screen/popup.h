// Framed pop-up windows that save what they cover and put it back on close.
#pragma once

#include <cstdint>

#include "types.h"

// A non-empty title opens a pop-up whose inside spans columns left..left+width
// and rows top..top+height; an empty title closes the most recent one.
void popup(int left, int top, int width, int height, const char* title, int text_color, int back_color,
           int title_back);

// Number of pop-ups open right now (0 to 4).
int popups_open();

// Rebuilds in `screen` what the screen would show with every open pop-up
// closed, without closing them. Used to rescue the drawing from under a dialog.
void screen_without_popups(ScreenImage& screen);
