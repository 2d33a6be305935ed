// The code page 437 table: what each byte looks like and which byte a typed
// character stands for.
#include "term/cp437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>
#include <string>

namespace {

TEST(Cp437, BytesShowAsThePcGlyphs) {
    struct Glyph {
        int byte;
        char32_t glyph;
    };
    const Glyph cases[] = {
        {0, U' '},        {1, U'\u263A'},   {2, U'\u263B'},   {3, U'\u2665'},   {7, U'\u2022'},
        {8, U'\u25D8'},   {9, U'\u25CB'},   {10, U'\u25D9'},  {13, U'\u266A'},  {26, U'\u2192'},
        {27, U'\u2190'},  {31, U'\u25BC'},  {32, U' '},       {65, U'A'},       {126, U'~'},
        {127, U'\u2302'}, {128, U'\u00C7'}, {130, U'\u00E9'}, {158, U'\u20A7'}, {176, U'\u2591'},
        {179, U'\u2502'}, {196, U'\u2500'}, {201, U'\u2554'}, {219, U'\u2588'}, {220, U'\u2584'},
        {223, U'\u2580'}, {224, U'\u03B1'}, {225, U'\u00DF'}, {227, U'\u03C0'}, {237, U'\u03C6'},
        {249, U'\u2219'}, {250, U'\u00B7'}, {254, U'\u25A0'}, {255, U'\u00A0'},
    };
    for (const Glyph& g : cases)
        EXPECT_EQ(static_cast<unsigned>(cp437_glyph(static_cast<std::uint8_t>(g.byte))),
                  static_cast<unsigned>(g.glyph))
            << "byte " << g.byte;
}

// Two bytes with one glyph would make a typed character ambiguous and a
// captured screen unreadable.
TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
    for (int b = 1; b < 256; ++b)
        EXPECT_EQ(cp437_from_unicode(cp437_glyph(static_cast<std::uint8_t>(b))), b)
            << "glyph U+" << std::hex << static_cast<unsigned>(cp437_glyph(static_cast<std::uint8_t>(b)));
}

// A glyph two columns wide would push the rest of its row off the screen.
TEST(Cp437, EveryGlyphIsOneColumnWide) {
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (int b = 0; b < 256; ++b) {
        const char32_t g = cp437_glyph(static_cast<std::uint8_t>(b));
        EXPECT_EQ(wcwidth(static_cast<wchar_t>(g)), 1) << "byte " << b << ", U+" << std::hex << static_cast<unsigned>(g);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Cp437, TypedCharactersFindTheirByte) {
    struct Typed {
        char32_t code_point;
        int byte;
    };
    const Typed cases[] = {
        {U'a', 'a'},          {U'\r', 13},           {U'\u00E9', 130},  {U'\u00FF', 152},
        {U'\u03B2', 225},     {U'\u03BC', 230},      {U'\u2126', 234},  {U'\u2208', 238},
        {U'\u20AC', -1},      {U'\u00C0', -1},       {U'\U0001F600', -1},
    };
    for (const Typed& t : cases)
        EXPECT_EQ(cp437_from_unicode(t.code_point), t.byte) << "U+" << std::hex << static_cast<unsigned>(t.code_point);
}

}  // namespace
