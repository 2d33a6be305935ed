// Code page 437, the IBM PC's character set, as Unicode: how a video memory
// byte looks on a modern terminal, and which byte a typed character stands for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The glyph the PC shows for a byte. Every byte has one: the PC's video
// hardware draws 1-31 and 127 as pictures (smileys, card suits, arrows, a
// house), not as controls. Byte 0 shows as a blank.
char32_t cp437_glyph(std::uint8_t byte);

// The byte whose glyph is this code point, or -1 when code page 437 has no
// such character. ASCII maps to itself, control codes included, and a few
// look-alikes that keyboards and fonts produce (Greek beta for sharp s, micro
// for mu, the ohm sign for omega) map to the byte they resemble.
int cp437_from_unicode(char32_t code_point);

// Appends a code point as UTF-8, the encoding terminals are spoken to in.
void append_utf8(std::string& out, char32_t c);
// The code point of the UTF-8 at s[i], moving i past it; a broken sequence
// gives U+FFFD. i must be inside s.
char32_t next_code_point(std::string_view s, std::size_t& i);
