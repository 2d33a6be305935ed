// Every key of every terminal in tests/data/keys.tsv (recorded with real key
// events in real terminal emulators at their default settings) through the
// key decoder: as recorded, and as the terminal sends it once the program
// has set its modes (the keypad's, xterm's metaSendsEscape).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "script_keys.h"
#include "term/keyboard.h"

namespace {


struct Recorded {
    std::string terminal, key, bytes;
};

std::vector<Recorded> recorded_keys() {
    std::ifstream in(GLYPHMERE_SOURCE_DIR "/tests/data/keys.tsv");
    std::vector<Recorded> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("terminal\t", 0) == 0) continue;
        std::istringstream fields(line);
        Recorded r;
        std::string hex;
        std::getline(fields, r.terminal, '\t');
        std::getline(fields, r.key, '\t');
        std::getline(fields, hex, '\t');
        if (hex == "-") continue;  // the terminal kept the key for itself
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) r.bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        out.push_back(r);
    }
    return out;
}

// The PC key each recorded key name stands for.
const std::map<std::string, KeyCode> pc_keys = [] {
    std::map<std::string, KeyCode> m = {
        {"a", 0x1E61},         {"b", 0x3062},        {"1", 0x0231},          {"2", 0x0332},
        {"Backspace", key::backspace}, {"Enter", key::enter}, {"Esc", key::esc}, {"Left", key::left},
        {"Right", key::right}, {"Up", key::up},       {"Down", key::down},    {"Home", key::home},
        {"End", key::end},     {"Insert", key::ins},  {"Delete", key::del},
    };
    for (int n = 1; n <= 10; ++n) m["F" + std::to_string(n)] = key::f(n);
    for (char c : std::string("bcdfhils")) m[std::string("Alt-") + static_cast<char>(c - 'a' + 'A')] = key::alt(c);
    return m;
}();

std::string hex(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        char b[4];
        std::snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

std::vector<KeyCode> decode(const std::string& bytes) {
    KeyDecoder d;
    d.feed(bytes);
    d.delay_passed();
    std::vector<KeyCode> keys;
    while (d.has_key()) keys.push_back(d.take_key());
    return keys;
}

// What a terminal sends for a key once the program's modes are set, from
// what it sent at its defaults. metaSendsEscape: xterm (and screen inside
// it) send Alt-letter as ESC and the letter instead of the letter with its
// eighth bit, which came as UTF-8. The keypad mode (smkx): cursor keys and
// Home/End in their SS3 forms, and st's Insert and Delete as VT220 keys.
std::string with_modes(const Recorded& r) {
    std::string b = r.bytes;
    const bool meta_escape = r.terminal == "xterm" || r.terminal == "screen";
    if (meta_escape && r.key.rfind("Alt-", 0) == 0 && b.size() == 2 && static_cast<unsigned char>(b[0]) == 0xC3)
        return std::string("\033") + static_cast<char>((static_cast<unsigned char>(b[1]) & 0x3F) | 0x40);
    if (r.terminal == "st" && b == "\033[4h") return "\033[2~";
    if (r.terminal == "st" && b == "\033[P") return "\033[3~";
    if (b.size() == 3 && b[0] == '\033' && b[1] == '[' && std::string("ABCDHF").find(b[2]) != std::string::npos)
        return std::string("\033O") + b[2];
    return b;
}

TEST(RecordedKeys, TheTableCoversEveryTerminalAndKey) {
    const std::vector<Recorded> keys = recorded_keys();
    ASSERT_FALSE(keys.empty()) << "tests/data/keys.tsv is missing";
    for (const Recorded& r : keys) EXPECT_TRUE(pc_keys.count(r.key)) << "no PC key for " << r.key;
}

// At the terminals' defaults every key decodes as itself but two kinds, which
// the program's modes exist for: xterm's Alt-letters arrive as the accented
// letters they share their bytes with (Alt-S is c3 b3, ó, code page 437's
// byte A2h; Alt-C is ã, which code page 437 lacks, so no key at all), and
// st's Insert and Delete without the keypad mode are ESC [ 4 h (no key) and
// ESC [ P (F1).
TEST(RecordedKeys, EveryKeyAsRecordedAtTheTerminalsDefaults) {
    for (const Recorded& r : recorded_keys()) {
        SCOPED_TRACE(r.terminal + " " + r.key + " " + hex(r.bytes));
        const auto found = pc_keys.find(r.key);
        if (found == pc_keys.end()) continue;
        const std::vector<KeyCode> got = decode(r.bytes);
        const bool eight_bit_meta = r.key.rfind("Alt-", 0) == 0 && static_cast<unsigned char>(r.bytes[0]) == 0xC3;
        const bool st_editing = r.terminal == "st" && (r.key == "Insert" || r.key == "Delete");
        if (eight_bit_meta) {
            ASSERT_LE(got.size(), 1u);
            if (!got.empty()) {
                EXPECT_EQ(got[0] >> 8, 0) << "an accented letter is a typed character";
            }
        } else if (st_editing) {
            EXPECT_NE(got, std::vector<KeyCode>{found->second});
        } else {
            EXPECT_EQ(got, std::vector<KeyCode>{found->second});
        }
    }
}

TEST(RecordedKeys, EveryKeyAsSentOnceTheProgramsModesAreSet) {
    for (const Recorded& r : recorded_keys()) {
        const std::string bytes = with_modes(r);
        SCOPED_TRACE(r.terminal + " " + r.key + " " + hex(bytes));
        const auto found = pc_keys.find(r.key);
        if (found == pc_keys.end()) continue;
        EXPECT_EQ(decode(bytes), std::vector<KeyCode>{found->second});
    }
}

}  // namespace
