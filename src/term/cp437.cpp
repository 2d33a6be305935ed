#include "term/cp437.h"

#include <array>
#include <utility>

#include "cp437_glyphs.h"

namespace {

using cp437::high_glyphs;
using cp437::house;
using cp437::low_glyphs;

// Characters that are not the table's own but that people mean as one of its
// bytes: fonts and input methods disagree on which Greek or symbol code
// point the PC's glyph is.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 8> look_alikes = {{
    {U'\u03B2', 0xE1},  // Greek beta for sharp s
    {U'\u2211', 0xE4},  // n-ary summation for capital sigma
    {U'\u03BC', 0xE6},  // Greek mu for micro
    {U'\u2126', 0xEA},  // ohm sign for omega
    {U'\u2205', 0xED},  // empty set for phi
    {U'\u03D5', 0xED},  // phi symbol for phi
    {U'\u2208', 0xEE},  // element of for epsilon
    {U'\u220A', 0xEE},  // small element of for epsilon
}};

}  // namespace

char32_t cp437_glyph(std::uint8_t byte) { return cp437::glyph(byte); }

int cp437_from_unicode(char32_t code_point) {
    if (code_point < 0x80) return static_cast<int>(code_point);
    if (code_point == house) return 127;
    for (std::size_t i = 0; i < high_glyphs.size(); ++i)
        if (high_glyphs[i] == code_point) return static_cast<int>(128 + i);
    for (std::size_t i = 1; i < low_glyphs.size(); ++i)
        if (low_glyphs[i] == code_point) return static_cast<int>(i);
    for (const auto& [alike, byte] : look_alikes)
        if (alike == code_point) return byte;
    return -1;
}

void append_utf8(std::string& out, char32_t c) {
    char bytes[4];
    out.append(bytes, cp437::utf8(c, bytes));
}

char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return U'\uFFFD';
    char32_t c = b & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return U'\uFFFD';
        c = (c << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return c;
}
