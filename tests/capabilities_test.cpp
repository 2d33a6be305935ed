// What the front end learns of a terminal: its terminfo entry, the built-in
// description that stands in where the entry is missing, and the settings
// it takes from the environment.
#include "term/capabilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "environment.h"
#include "term/quirks.h"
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
        {"mouse", std::to_string(c.mouse)},
        {"colours", std::to_string(static_cast<int>(c.colours))},
    };
    for (int i = 0; i < 16; ++i) d.emplace_back("fg" + std::to_string(i), c.fg[i]);
    for (int i = 0; i < 16; ++i) d.emplace_back("bg" + std::to_string(i), c.bg[i]);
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
        const Quirks quirks = quirks_for(builtin_entry_name, direct ? Env{"COLORTERM=truecolor"} : Env{});
        Capabilities entry, builtin;
        std::string why;
        ASSERT_TRUE(load_capabilities(builtin_entry_name, quirks, entry, why)) << why;
        builtin_capabilities(quirks, builtin);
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
        builtin_capabilities(quirks_for(c.term, Env{}), caps);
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
        EXPECT_EQ(read_capabilities(c.term, quirks_for(c.term, Env{}), caps, why), c.entry) << c.term;
        EXPECT_EQ(why, c.why) << c.term;
    }
}

TEST(QuirkTable, ATermIsOfAFamilyByItsNameAloneOrFollowedByADashOrADot) {
    struct Case {
        const char* term;
        const char* family;
        bool of;
    };
    const Case cases[] = {
        {"xterm", "xterm", true},        {"xterm-256color", "xterm", true}, {"screen.xterm-new", "screen", true},
        {"foot-direct", "foot", true},   {"xtermc", "xterm", false},        {"stterm", "st", false},
        {"footloose", "foot", false},    {"xterm", "xterm-kitty", false},   {"xterm-kitty", "xterm-kitty", true},
        {"rxvt", "rxvt-unicode", false}, {"", "st", false},
    };
    for (const Case& c : cases) EXPECT_EQ(of_family(c.term, c.family), c.of) << c.term << " of " << c.family;
}

// Each row, where it applies (TERM of its family, or xterm-256color for a
// row of any TERM, and its variables set), is felt in what the front end
// reads: the renderer's capabilities and the session's quirks.
TEST(QuirkTable, EveryRowTakesEffectWhereItApplies) {
    for (const QuirkRow& row : quirk_table()) {
        ASSERT_TRUE(row.family || row.set[0] || row.unset[0]) << "a row for no terminal in particular";
        const char* term = row.family ? row.family : "xterm-256color";
        Env env;
        for (const char* name : row.set)
            if (name) env.add(std::string(name) + "=1");
        SCOPED_TRACE(std::string(term) + " " + env.describe());
        const Quirks q = quirks_for(term, env);
        Capabilities caps, plain;
        std::string why;
        const auto read = [&](const Quirks& quirks, Capabilities& c) {
            if (read_capabilities(term, quirks, c, why) == Entry::missing) builtin_capabilities(quirks, c);
        };
        read(q, caps);
        if (row.bright_numbers) {
            EXPECT_TRUE(q.bright_numbers);
            Quirks without = q;
            without.bright_numbers = false;
            read(without, plain);
            if (plain.colours == ColourMode::eight) {
                EXPECT_EQ(caps.colours, ColourMode::sixteen);
                EXPECT_EQ(caps.fg[9], "\033[94m") << "light blue";
            }
        }
        if (row.blink_by_hand) {
            EXPECT_TRUE(q.blink_by_hand);
            EXPECT_EQ(caps.blink, "");
        }
        EXPECT_GE(static_cast<int>(q.meta), static_cast<int>(row.meta));
        if (row.clear_on_leaving) {
            EXPECT_TRUE(q.clear_on_leaving);
        }
        if (row.direct_colour == Say::yes) {
            EXPECT_EQ(caps.colours, ColourMode::direct);
        }
        if (row.direct_colour == Say::no) {
            env.add("COLORTERM=truecolor");
            const Quirks said = quirks_for(term, env);
            EXPECT_FALSE(said.direct_colour) << "COLORTERM passed over";
        }
        if (row.mouse != Say::nothing) {
            EXPECT_EQ(caps.mouse, row.mouse == Say::yes);
        }
        if (row.package) {
            EXPECT_EQ(std::string(q.package ? q.package : "<none>"), row.package);
        }
    }
}

// Which rows apply, all taken together: of the families' own rows the one of
// the longest family TERM is of (xterm-kitty's, not xterm's), then every
// sign the environment shows.
TEST(QuirkTable, TheRowsThatApplyAreTakenTogether) {
    struct Case {
        const char* term;
        Env env;
        bool bright_numbers, blink_by_hand, direct_colour, clear_on_leaving;
        MetaRequest meta;
    };
    const std::string sty = "STY=1234.pts-0.host", tmux = "TMUX=/tmp/tmux-1000/default,4242,0";
    const Case cases[] = {
        {"xterm", {}, true, false, false, false, MetaRequest::direct},
        {"xterm-256color", {"COLORTERM=truecolor"}, true, false, true, false, MetaRequest::direct},
        {"xterm-256color", {"COLORTERM=yes"}, true, false, false, false, MetaRequest::direct},
        {"xterm-kitty", {}, false, true, false, false, MetaRequest::none},
        {"xterm-kitty", {"COLORTERM=24bit"}, false, true, true, false, MetaRequest::none},
        {"mlterm", {}, true, false, false, false, MetaRequest::direct},
        {"alacritty-direct", {}, false, true, false, false, MetaRequest::none},
        {"rxvt-unicode-256color", {}, false, true, false, false, MetaRequest::none},
        {"xtermc", {}, false, false, false, false, MetaRequest::none},
        {"tmux-256color", {tmux}, true, false, false, false, MetaRequest::through_tmux},
        {"screen", {tmux}, true, false, false, false, MetaRequest::through_tmux},
        {"xterm-256color", {tmux}, true, false, false, false, MetaRequest::through_tmux},
        {"xterm-256color", {"ZUTTY_VERSION=0.14"}, true, true, true, false, MetaRequest::direct},
        {"screen", {"ZUTTY_VERSION=0.14", sty}, true, true, false, true, MetaRequest::through_screen},
        {"putty", {}, true, true, false, false, MetaRequest::none},
        {"putty-256color", {}, true, true, false, false, MetaRequest::none},
        // PuTTY's pterm: TERM=xterm and WINDOWID, no more; xterm itself says
        // XTERM_VERSION, terminals of direct colour COLORTERM.
        {"xterm", {"WINDOWID=2097438"}, true, true, false, false, MetaRequest::direct},
        {"xterm", {"WINDOWID=4194316", "XTERM_VERSION=XTerm(379)"}, true, false, false, false, MetaRequest::direct},
        {"xterm-256color", {"WINDOWID=4194316", "COLORTERM=truecolor"}, true, false, true, false, MetaRequest::direct},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + c.env.describe());
        const Quirks q = quirks_for(c.term, c.env);
        EXPECT_EQ(q.bright_numbers, c.bright_numbers);
        EXPECT_EQ(q.blink_by_hand, c.blink_by_hand);
        EXPECT_EQ(q.direct_colour, c.direct_colour);
        EXPECT_EQ(q.clear_on_leaving, c.clear_on_leaving);
        EXPECT_EQ(q.meta, c.meta);
    }
}

// Inside GNU screen is STY set and a TERM of screen's family. A terminal
// opened from a shell inside a screen session inherits STY but has a TERM of
// its own, and is not screen: its direct colour, its own metaSendsEscape and
// its alternate screen count there.
TEST(QuirkTable, InsideGnuScreenIsStyWithATermOfScreensFamily) {
    struct Case {
        const char* term;
        bool inside;
    };
    const Case cases[] = {{"screen", true}, {"screen-256color", true}, {"screen.xterm-256color", true},
                          {"xterm-256color", false}, {"xterm-kitty", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const Quirks q = quirks_for(c.term, Env{"STY=1234.pts-0.host", "COLORTERM=truecolor"});
        EXPECT_EQ(q.meta == MetaRequest::through_screen, c.inside);
        EXPECT_EQ(q.clear_on_leaving, c.inside);
        EXPECT_EQ(q.direct_colour, !c.inside);
        const Quirks outside = quirks_for(c.term, Env{"COLORTERM=truecolor"});
        EXPECT_FALSE(outside.clear_on_leaving);
        EXPECT_TRUE(outside.direct_colour);
    }
}

// Mouse reports are asked for where the terminal makes them in the SGR
// form: where its entry has kmous (the key of mouse reports), unless a row
// says otherwise. Not on the Linux console, nor where the entry knows no
// mouse (ansi, vt100); foot reports though ncurses' entry has no kmous.
TEST(MouseReports, AreAskedForWhereTheEntryOrARowSaysTheTerminalMakesThem) {
    struct Case {
        const char* term;
        bool mouse;
    };
    const Case cases[] = {{"xterm", true},       {"xterm-256color", true}, {"screen", true},  {"tmux-256color", true},
                          {"st-256color", true}, {"rxvt-unicode", true},   {"putty", true},   {"linux", false},
                          {"ansi", false},       {"vt100", false},         {"foot", true},    {"glyphmere-no-such-terminal", true}};
    for (const Case& c : cases) {
        Capabilities caps;
        std::string why;
        const Quirks quirks = quirks_for(c.term, Env{});
        if (read_capabilities(c.term, quirks, caps, why) == Entry::missing) builtin_capabilities(quirks, caps);
        EXPECT_EQ(caps.mouse, c.mouse) << c.term;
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
