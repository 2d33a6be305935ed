// PC key words for scripting tests.
#pragma once

#include <string_view>
#include <vector>

#include "types.h"

namespace key {
constexpr KeyCode Enter = 0x1C0D, Esc = 0x011B, Backspace = 0x0E08, Space = 0x3920;
constexpr KeyCode Up = 0x4800, Down = 0x5000, Left = 0x4B00, Right = 0x4D00;
constexpr KeyCode Home = 0x4700, End = 0x4F00, Ins = 0x5200, Del = 0x5300;
constexpr KeyCode F(int n) { return static_cast<KeyCode>((n <= 10 ? 0x3A + n : 0x85 + n - 11) << 8); }
// Alt-letters give character 0 and the letter's scan code.
constexpr KeyCode alt(char c) {
    constexpr unsigned char scans[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    const int i = (c >= 'a' ? c - 'a' : c - 'A');
    return static_cast<KeyCode>(scans[i] << 8);
}
constexpr KeyCode ctrl(char c) { return static_cast<KeyCode>((c >= 'a' ? c - 'a' : c - 'A') + 1); }
// A plain character key; the scan code is left 0, which nothing here looks at.
constexpr KeyCode ch(unsigned char c) { return c; }
}  // namespace key

inline std::vector<KeyCode> typed(std::string_view text) {
    std::vector<KeyCode> out;
    for (unsigned char c : text) out.push_back(key::ch(c));
    return out;
}

// Concatenates key lists: keys({key::Esc}, typed("abc"), {key::Enter}).
template <typename... Lists>
std::vector<KeyCode> keys(const Lists&... lists) {
    std::vector<KeyCode> out;
    (out.insert(out.end(), std::begin(lists), std::end(lists)), ...);
    return out;
}
