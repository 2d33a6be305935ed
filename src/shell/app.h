#pragma once

// The program: start-up pages, the menu bar loop and the farewell. Never returns.
[[noreturn]] void app_main();

// Item number chosen on the menu bar, 0..5.
int menu_bar();
void file_menu();
