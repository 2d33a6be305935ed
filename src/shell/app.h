#pragma once

#include <cstdint>

// The program: start-up pages, the menu bar loop and the farewell. Never returns.
[[noreturn]] void app_main();

// Item number chosen on the menu bar, 0..5.
int menu_bar();
void about_box();
void file_menu();
void file_menu_item(std::uint8_t index, std::uint8_t selected, const char* text);
