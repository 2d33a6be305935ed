// The handful of types every layer of Glyphmere speaks in: the PC text screen's
// cells and attributes, the BIOS key word, and the console's state record.
#pragma once

#include <array>
#include <cstdint>

using Attr = std::uint8_t;     // bits 0-3 foreground, 4-6 background, 7 blink
using KeyCode = std::uint16_t; // low byte character (0 for extended keys), high byte scan code; keys.h names them

struct Cell {
    std::uint8_t ch;
    Attr attr;
    friend bool operator==(const Cell&, const Cell&) = default;
};
static_assert(sizeof(Cell) == 2, "a Cell is the two bytes of PC video memory");

constexpr int screen_cols = 80;
constexpr int screen_rows = 25;

using ScreenImage = std::array<Cell, screen_cols * screen_rows>;
using BufferLine = std::array<Cell, screen_cols>;
static_assert(sizeof(ScreenImage) == 4000);
static_assert(sizeof(BufferLine) == 160);

// The console's state record. Window edges are absolute screen coordinates
// counted from 1; the cursor is relative to the window.
struct WindowInfo {
    std::uint8_t left, top, right, bottom;
    Attr attribute;
    Attr normal_attribute;
    std::uint8_t video_mode;
    std::uint8_t screen_height, screen_width;
    std::uint8_t cursor_x, cursor_y;
};

// PC colour <-> ANSI colour digit (PC: blue, green, red bits; ANSI: red,
// green, blue). The mapping is its own inverse: indexed by a PC colour it
// gives the ANSI digit, indexed by an ANSI digit the PC colour.
inline constexpr char ansi_digit_map[9] = "04261537";
constexpr int ansi_digit(int colour) { return ansi_digit_map[colour & 7] - '0'; }
