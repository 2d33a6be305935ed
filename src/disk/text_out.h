// Paths and messages built into fixed buffers, with nothing but calls that a
// signal handler may make: the rescue runs from one when the program
// crashes, where the C library's formatting and allocation are off limits.
#pragma once

#include <cstddef>
#include <cstdint>

class TextOut {
public:
    // Writes into buf, always ended by a 0 byte; size must be at least 1.
    TextOut(char* buf, std::size_t size) : buf_(buf), size_(size) { buf_[0] = 0; }

    TextOut& add(const char* s);
    TextOut& add(const char* s, std::size_t n);
    TextOut& add_number(unsigned long long n);
    // n as exactly `digits` lower-case hexadecimal digits.
    TextOut& add_hex(std::uint64_t n, int digits);
    // s as a terminal may be shown it: control bytes, backslashes, the C1
    // controls and bytes that are no UTF-8 as \xNN; letters beyond ASCII stay.
    TextOut& add_escaped(const char* s);

    // False once something did not fit; what did is kept.
    bool fits() const { return fits_; }
    std::size_t length() const { return len_; }
    const char* text() const { return buf_; }

private:
    char* buf_;
    std::size_t size_, len_ = 0;
    bool fits_ = true;
};

// The C library's description of an errno value, without the locale (which
// strerror may load and allocate for).
const char* error_text(int error);
