// The key words of the PC keyboard by name: what the BIOS keyboard read gives
// (KeyCode: scan code in the high byte, character in the low byte, 0 for
// function, cursor and Alt keys). One vocabulary for the whole program: the
// key decoder makes these words, the editor, the menus and the pickers act
// on them, and the tests script with them.
#pragma once

#include <array>
#include <cstdint>

#include "types.h"

constexpr std::uint8_t key_char(KeyCode k) { return static_cast<std::uint8_t>(k & 0xFF); }
constexpr std::uint8_t key_scan(KeyCode k) { return static_cast<std::uint8_t>(k >> 8); }
constexpr KeyCode make_key(std::uint8_t scan, std::uint8_t ch) {
    return static_cast<KeyCode>((scan << 8) | ch);
}

// PC scan codes (set 1, US layout) of the keys that type each ASCII character,
// shifted or not: what INT 16h puts in the high byte beside the character.
inline constexpr std::array<std::uint8_t, 128> ascii_scan = [] {
    std::array<std::uint8_t, 128> scan{};
    struct Row {
        std::uint8_t first_scan;
        const char* plain;
        const char* shifted;
    };
    constexpr Row rows[] = {
        {0x02, "1234567890-=", "!@#$%^&*()_+"},
        {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
        {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
        {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
    };
    for (const Row& row : rows)
        for (int i = 0; row.plain[i]; ++i) {
            scan[static_cast<unsigned char>(row.plain[i])] = static_cast<std::uint8_t>(row.first_scan + i);
            scan[static_cast<unsigned char>(row.shifted[i])] = static_cast<std::uint8_t>(row.first_scan + i);
        }
    scan[' '] = 0x39;
    return scan;
}();

namespace key {

inline constexpr KeyCode esc = 0x011B, enter = 0x1C0D, backspace = 0x0E08, tab = 0x0F09, space = 0x3920;
inline constexpr KeyCode shift_tab = 0x0F00;
inline constexpr KeyCode up = 0x4800, down = 0x5000, left = 0x4B00, right = 0x4D00;
inline constexpr KeyCode home = 0x4700, end = 0x4F00, pgup = 0x4900, pgdn = 0x5100;
inline constexpr KeyCode ins = 0x5200, del = 0x5300;

// No PC key has this scan code: the front end's word for "the mouse did
// something" (read_key's caller asks the console for the report). Code that
// knows nothing of the mouse takes it for an extended key without an action.
inline constexpr KeyCode mouse = 0xFF00;

// The characters of those keys, as key_char and the console's getch give them.
inline constexpr std::uint8_t esc_char = key_char(esc), enter_char = key_char(enter),
                              backspace_char = key_char(backspace);

// F1 to F12. F11 and F12 came after the others and got scan codes apart.
constexpr KeyCode f(int n) { return make_key(static_cast<std::uint8_t>(n <= 10 ? 0x3A + n : 0x85 + n - 11), 0); }
// Which function key (1 to 12) a key word is, or 0 for any other key.
constexpr int f_number(KeyCode k) {
    for (int n = 1; n <= 12; ++n)
        if (k == f(n)) return n;
    return 0;
}

// Alt with a letter: character 0 and the letter's scan code.
constexpr KeyCode alt(char letter) { return make_key(ascii_scan[static_cast<unsigned char>(letter)], 0); }

}  // namespace key
