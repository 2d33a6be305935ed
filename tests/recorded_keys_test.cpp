// Every key of every terminal in tests/data/keys.tsv and keys-more.tsv
// (recorded with real key events in real terminal emulators at their
// default settings) through the key decoder: as recorded, and as the
// terminal sends it once the program has set its modes (the keypad's,
// metaSendsEscape).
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

const char* const tables[] = {"keys.tsv", "keys-more.tsv"};

struct Recorded {
    std::string terminal, key, bytes;
};

// The keys of one table, or of all of them; those the terminal kept for
// itself ('-') are left out.
std::vector<Recorded> recorded_keys(const std::string& table = "") {
    std::vector<Recorded> out;
    for (const char* name : tables) {
        if (!table.empty() && table != name) continue;
        std::ifstream in(std::string(GLYPHMERE_SOURCE_DIR "/tests/data/") + name);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#' || line.rfind("terminal\t", 0) == 0) continue;
            std::istringstream fields(line);
            Recorded r;
            std::string hex;
            std::getline(fields, r.terminal, '\t');
            std::getline(fields, r.key, '\t');
            std::getline(fields, hex, '\t');
            if (hex == "-") continue;
            for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
                r.bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            out.push_back(r);
        }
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
    m["PgUp"] = key::pgup, m["PgDn"] = key::pgdn;
    for (int n = 1; n <= 8; ++n) m["Shift-F" + std::to_string(n)] = static_cast<KeyCode>((0x53 + n) << 8);
    return m;
}();

// The key a recording decodes as: the one pressed, but where the terminal
// sends the very bytes of another key. PuTTY's Shift-F1 and Shift-F2 are the
// VT220's F11 and F12, as xterm sends those.
KeyCode key_sent(const Recorded& r) {
    if (r.key == "Shift-F1" && r.bytes == "\033[23~") return key::f(11);
    if (r.key == "Shift-F2" && r.bytes == "\033[24~") return key::f(12);
    return pc_keys.at(r.key);
}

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
// it) and mlterm send Alt-letter as ESC and the letter instead of the letter
// with its eighth bit, which came as UTF-8. The keypad mode (smkx): cursor
// keys and Home/End in their SS3 forms, and st's Insert and Delete as VT220
// keys.
std::string with_modes(const Recorded& r) {
    std::string b = r.bytes;
    const bool meta_escape = r.terminal == "xterm" || r.terminal == "screen" || r.terminal == "mlterm";
    if (meta_escape && r.key.rfind("Alt-", 0) == 0 && b.size() == 2 && static_cast<unsigned char>(b[0]) == 0xC3)
        return std::string("\033") + static_cast<char>((static_cast<unsigned char>(b[1]) & 0x3F) | 0x40);
    if (r.terminal == "st" && b == "\033[4h") return "\033[2~";
    if (r.terminal == "st" && b == "\033[P") return "\033[3~";
    if (b.size() == 3 && b[0] == '\033' && b[1] == '[' && std::string("ABCDHF").find(b[2]) != std::string::npos)
        return std::string("\033O") + b[2];
    return b;
}

TEST(RecordedKeys, TheTablesCoverEveryTerminalAndKey) {
    for (const char* table : tables)
        EXPECT_FALSE(recorded_keys(table).empty()) << "tests/data/" << table << " is missing";
    for (const Recorded& r : recorded_keys()) EXPECT_TRUE(pc_keys.count(r.key)) << "no PC key for " << r.key;
}

// At the terminals' defaults every key decodes as itself but two kinds, which
// the program's modes exist for: the Alt-letters of xterm and mlterm arrive
// as the accented letters they share their bytes with (Alt-S is c3 b3, ó,
// code page 437's byte A2h; Alt-C is ã, which code page 437 lacks, so no key
// at all), and st's Insert and Delete without the keypad mode are ESC [ 4 h
// (no key) and ESC [ P (F1).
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
            EXPECT_EQ(got, std::vector<KeyCode>{key_sent(r)});
        }
    }
}

TEST(RecordedKeys, EveryKeyAsSentOnceTheProgramsModesAreSet) {
    for (const Recorded& r : recorded_keys()) {
        const std::string bytes = with_modes(r);
        SCOPED_TRACE(r.terminal + " " + r.key + " " + hex(bytes));
        const auto found = pc_keys.find(r.key);
        if (found == pc_keys.end()) continue;
        EXPECT_EQ(decode(bytes), std::vector<KeyCode>{key_sent(r)});
    }
}

}  // namespace
