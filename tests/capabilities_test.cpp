// What the front end learns of a terminal: its terminfo entry, the built-in
// description that stands in where the entry is missing, and the settings
// it takes from the environment.
#include "term/capabilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "term/terminal.h"

namespace {

// Everything the renderer and the tty session use, as text: the plain
// strings, the flags and numbers, the colours, and the parameterised strings
// at a few values each.
std::vector<std::pair<std::string, std::string>> described(const Capabilities& c) {
    std::vector<std::pair<std::string, std::string>> d = {
        {"cuf1", c.cuf1},   {"cub1", c.cub1}, {"cuu1", c.cuu1},   {"cud1", c.cud1},   {"cr", c.cr},
        {"home", c.home},   {"el", c.el},     {"ind", c.ind},     {"ri", c.ri},       {"clear", c.clear},
        {"sgr0", c.sgr0},   {"op", c.op},     {"bold", c.bold},   {"blink", c.blink}, {"rev", c.rev},
        {"civis", c.civis}, {"cnorm", c.cnorm}, {"smcup", c.smcup}, {"rmcup", c.rmcup}, {"bel", c.bel},
        {"rmam", c.rmam},   {"smam", c.smam}, {"sc", c.sc},       {"rc", c.rc},       {"smkx", c.smkx},
        {"rmkx", c.rmkx},
        {"am", std::to_string(c.am)}, {"xenl", std::to_string(c.xenl)}, {"bce", std::to_string(c.bce)},
        {"ncv", std::to_string(c.ncv)}, {"lines", std::to_string(c.lines)}, {"cols", std::to_string(c.cols)},
        {"colours", std::to_string(static_cast<int>(c.colours))},
    };
    for (int i = 0; i < 16; ++i) d.emplace_back("fg" + std::to_string(i), c.fg[i]);
    for (int i = 0; i < 8; ++i) d.emplace_back("bg" + std::to_string(i), c.bg[i]);
    const std::pair<const char*, const ParamCap*> params[] = {{"cup", &c.cup}, {"cuf", &c.cuf}, {"cub", &c.cub},
                                                              {"cuu", &c.cuu}, {"cud", &c.cud}, {"hpa", &c.hpa},
                                                              {"vpa", &c.vpa}, {"csr", &c.csr}};
    for (const auto& [name, p] : params)
        for (const auto& [a, b] : {std::pair{0, 0}, std::pair{3, 17}, std::pair{24, 79}})
            d.emplace_back(std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")",
                           *p ? (*p)(a, b) : "<none>");
    return d;
}

// The built-in description is the xterm-256color entry as the program reads
// it, string for string, in both colour modes, wherever that entry is there
// to compare with.
TEST(BuiltinEntry, IsXterm256colorsEntryAsTheProgramReadsIt) {
    for (bool direct : {false, true}) {
        SCOPED_TRACE(direct ? "direct colour" : "the 256-colour palette");
        Capabilities entry, builtin;
        std::string why;
        ASSERT_TRUE(load_capabilities(builtin_entry_name, direct, entry, why)) << why;
        builtin_capabilities(builtin_entry_name, direct, builtin);
        const auto want = described(entry), got = described(builtin);
        ASSERT_EQ(want.size(), got.size());
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(got[i].second, want[i].second) << want[i].first;
    }
}

// What is known of a terminal beyond its entry still counts when the
// built-in description stands in for the entry: kitty draws nothing
// blinking, alacritty neither, and xterm's relatives take the same strings.
TEST(BuiltinEntry, KeepsWhatIsKnownOfTheTerminalByItsName) {
    struct Case {
        const char* term;
        bool blinks;  // the terminal's own blink is used
    };
    const Case cases[] = {{"xterm-kitty", false}, {"alacritty", false}, {"foot", true}, {"wezterm", true}};
    for (const Case& c : cases) {
        Capabilities caps;
        builtin_capabilities(c.term, false, caps);
        EXPECT_EQ(!caps.blink.empty(), c.blinks) << c.term;
        EXPECT_EQ(caps.colours, ColourMode::fixed256) << c.term;
        EXPECT_EQ(caps.cup(2, 5), "\033[3;6H") << c.term;
    }
}

TEST(ReadCapabilities, TellsAMissingEntryFromOneThatCannotBeUsed) {
    struct Case {
        const char* term;
        Entry entry;
        const char* why;
    };
    const Case cases[] = {
        {"xterm-256color", Entry::found, ""},
        {"glyphmere-no-such-terminal", Entry::missing, "unknown terminal type 'glyphmere-no-such-terminal' (TERM)"},
        {"dumb", Entry::unusable, "terminal type 'dumb' (TERM) cannot move the cursor"},
    };
    for (const Case& c : cases) {
        Capabilities caps;
        std::string why;
        EXPECT_EQ(read_capabilities(c.term, false, caps, why), c.entry) << c.term;
        EXPECT_EQ(why, c.why) << c.term;
    }
}

TEST(TerminfoPackage, NamesThePackageOfEachFamilyOfEntries) {
    struct Case {
        const char* term;
        const char* package;  // nullptr: none known
    };
    const Case cases[] = {
        {"xterm-kitty", "kitty-terminfo"}, {"foot", "foot-terminfo"},   {"foot-direct", "foot-terminfo"},
        {"alacritty", "ncurses-term"},     {"st-256color", "ncurses-term"}, {"st", "ncurses-term"},
        {"stterm", nullptr},               {"footloose", nullptr},      {"wezterm", nullptr},
        {"xterm-256color", nullptr},
    };
    for (const Case& c : cases) {
        const char* got = terminfo_package(c.term);
        EXPECT_EQ(got ? std::string(got) : "<none>", c.package ? c.package : "<none>") << c.term;
    }
}

TEST(EscapeDelay, TakesEscdelayInMillisecondsWhereItIsAWholeNumber) {
    struct Case {
        const char* value;  // nullptr: not set
        int ms;
    };
    const Case cases[] = {
        {nullptr, default_escape_delay_ms}, {"", default_escape_delay_ms},  {"0", 0},
        {"25", 25},                         {"1000", 1000},                  {"10000", longest_escape_delay_ms},
        {"99999999999999999999", longest_escape_delay_ms},                   {"-5", default_escape_delay_ms},
        {"12ms", default_escape_delay_ms},  {" 25", default_escape_delay_ms}, {"2.5", default_escape_delay_ms},
    };
    for (const Case& c : cases) EXPECT_EQ(escape_delay_from(c.value), c.ms) << (c.value ? c.value : "(unset)");
}

}  // namespace
