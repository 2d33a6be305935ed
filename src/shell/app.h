#pragma once

#include "editor/drawing.h"

// The program: start-up pages, the menu bar loop and the farewell. Never
// returns. With a file (named as the name field holds names), no start-up
// pages: the editor comes at once, that file loaded.
[[noreturn]] void app_main(Drawing& d, const char* file = nullptr);

// Item number chosen on the menu bar, 0..5.
int menu_bar(Drawing& d);
void file_menu(Drawing& d);
