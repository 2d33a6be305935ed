#include "disk/text_out.h"

#include <cstring>

TextOut& TextOut::add(const char* s, std::size_t n) {
    const std::size_t room = size_ - 1 - len_;
    if (n > room) {
        n = room;
        fits_ = false;
    }
    std::memcpy(buf_ + len_, s, n);
    len_ += n;
    buf_[len_] = 0;
    return *this;
}

TextOut& TextOut::add(const char* s) { return add(s, std::strlen(s)); }

TextOut& TextOut::add_number(unsigned long long n) {
    char digits[24];
    std::size_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    return add(digits + at, sizeof digits - at);
}

TextOut& TextOut::add_hex(std::uint64_t n, int digits) {
    char out[16];
    for (int i = digits - 1; i >= 0; --i, n >>= 4) out[i] = "0123456789abcdef"[n & 15];
    return add(out, static_cast<std::size_t>(digits));
}

namespace {

// The length of the UTF-8 sequence at s that shows as a character: 0 for a
// byte that is not the start of one, or whose character is a C1 control
// (U+0080 to U+009F, which terminals obey as escape sequences).
std::size_t printable_utf8(const unsigned char* s) {
    const unsigned char b = *s;
    const std::size_t n = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((s[i] & 0xC0) != 0x80) return 0;
    if (n == 2 && b == 0xC2 && s[1] < 0xA0) return 0;
    return n;
}

}  // namespace

TextOut& TextOut::add_escaped(const char* s) {
    const auto* at = reinterpret_cast<const unsigned char*>(s);
    while (*at) {
        if (*at >= 0x20 && *at < 0x7F && *at != '\\') {
            add(reinterpret_cast<const char*>(at++), 1);
        } else if (const std::size_t n = *at >= 0x80 ? printable_utf8(at) : 0) {
            add(reinterpret_cast<const char*>(at), n);
            at += n;
        } else {
            add("\\x").add_hex(*at++, 2);
        }
    }
    return *this;
}

const char* error_text(int error) {
    const char* text = strerrordesc_np(error);
    return text ? text : "unknown error";
}
