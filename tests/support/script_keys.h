// Key lists for scripting tests, in the program's own key words (keys.h).
#pragma once

#include <string_view>
#include <vector>

#include "keys.h"
#include "types.h"

namespace key {
// A plain character key, and Ctrl with a letter; the scan code is left 0,
// which nothing that reads typed characters looks at.
constexpr KeyCode ch(unsigned char c) { return c; }
constexpr KeyCode ctrl(char c) { return static_cast<KeyCode>((c >= 'a' ? c - 'a' : c - 'A') + 1); }
}  // namespace key

inline std::vector<KeyCode> typed(std::string_view text) {
    std::vector<KeyCode> out;
    for (unsigned char c : text) out.push_back(key::ch(c));
    return out;
}

// Concatenates key lists: keys({key::esc}, typed("abc"), {key::enter}).
template <typename... Lists>
std::vector<KeyCode> keys(const Lists&... lists) {
    std::vector<KeyCode> out;
    (out.insert(out.end(), std::begin(lists), std::end(lists)), ...);
    return out;
}
