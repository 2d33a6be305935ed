#pragma once

#include "editor/drawing.h"

// The program: start-up pages, the menu bar loop and the farewell. Never returns.
[[noreturn]] void app_main(Drawing& d);

// Item number chosen on the menu bar, 0..5.
int menu_bar(Drawing& d);
void file_menu(Drawing& d);
