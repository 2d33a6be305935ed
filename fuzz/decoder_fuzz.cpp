// Arbitrary terminal input through the key decoder as the front end feeds it:
// in reads of 1 to 64 bytes, every key taken before the next read, and the
// escape delay running out after some reads and not others. The input is a
// run of records, each a control byte and the read it describes: the low six
// bits are the read's length less one, bit 6 says the delay runs out after it.
//
// Besides the sanitizers (a parameter's digits once overflowed an int), the
// harness checks that the delay settles everything held back, and that once
// it has, a plain key typed afterwards is that key and nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "term/keyboard.h"

namespace {

#define HARNESS_ONLY __attribute__((no_sanitize("coverage")))

[[noreturn]] void broken(const char* rule) {
    std::fprintf(stderr, "broken rule: %s\n", rule);
    std::abort();
}

HARNESS_ONLY void drain(KeyDecoder& d) {
    while (d.has_key()) d.take_key();
}

HARNESS_ONLY void delay_passes(KeyDecoder& d) {
    d.delay_passed();
    if (d.waiting()) broken("the escape delay settles whatever was held back");
    drain(d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyDecoder d;
    std::size_t i = 0;
    while (i < size) {
        const std::uint8_t control = data[i++];
        const std::size_t want = (control & 63u) + 1;
        const std::size_t len = want < size - i ? want : size - i;
        for (std::size_t k = 0; k < len; ++k) d.feed(data[i + k]);
        i += len;
        drain(d);
        if (control & 64u) delay_passes(d);
    }
    delay_passes(d);

    d.feed(std::uint8_t{'a'});
    if (d.waiting()) broken("a plain key is not held back");
    if (!d.has_key() || d.take_key() != 0x1E61) broken("a plain key afterwards is that key");
    if (d.has_key()) broken("a plain key afterwards gives one key");
    return 0;
}
