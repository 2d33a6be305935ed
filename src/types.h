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
// The title line, which a terminal one row short leaves out: it only
// repeats the name (and shows each line a save writes).
constexpr int title_row = 1;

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

// The PC's sixteen colours by name: 0-7 the dark ones a background can
// take, 8-15 their bright forms.
namespace pc {
enum Colour : int {
    black, blue, green, cyan, red, magenta, brown, light_grey,
    dark_grey, light_blue, light_green, light_cyan, light_red, light_magenta, yellow, white,
};
}  // namespace pc
// The attribute bit that makes a cell blink, or, with the video card's
// blink turned off (iCE colours), gives it the bright form of its background.
constexpr Attr blink_bit = 0x80;

// A mouse report, on the 80x25 screen: the front end maps the terminal's
// rows to the screen's as it shows them (at 80x24 without the spare row).
struct MouseEvent {
    enum class Action : std::uint8_t { press, release, drag, wheel_up, wheel_down };
    Action action;
    std::uint8_t button;     // 0 left, 1 middle, 2 right; the button held during a drag
    std::uint8_t modifiers;  // mouse_shift | mouse_alt | mouse_ctrl
    int col, row;            // counted from 1; 0 for a cell off the screen
    friend bool operator==(const MouseEvent&, const MouseEvent&) = default;
};
constexpr std::uint8_t mouse_shift = 1, mouse_alt = 2, mouse_ctrl = 4;

// PC colour <-> ANSI colour digit (PC: blue, green, red bits; ANSI: red,
// green, blue). The mapping is its own inverse: indexed by a PC colour it
// gives the ANSI digit, indexed by an ANSI digit the PC colour.
inline constexpr char ansi_digit_map[9] = "04261537";
constexpr int ansi_digit(int colour) { return ansi_digit_map[colour & 7] - '0'; }
