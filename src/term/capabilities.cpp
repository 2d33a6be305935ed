#include "term/capabilities.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

// The function forms only: curses' macros would rewrite ordinary names, and
// term.h names every terminfo capability as a macro (bell, lines, columns).
#define NCURSES_NOMACROS
#include "palette.h"

#include <curses.h>
#include <term.h>
#undef bell
#undef lines
#undef columns



namespace {

// The no_color_video bits of the attributes this front end uses.
constexpr int ncv_reverse = 4, ncv_blink = 8, ncv_bold = 32;

// Padding ($<5>, $<100/>) is for terminals on slow serial lines; none that
// shows this program's screen needs it, so it is dropped, which keeps every
// string a plain one.
std::string without_padding(const char* s) {
    std::string out;
    if (!s) return out;
    for (const char* p = s; *p;) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end) {
                p = end + 1;
                continue;
            }
        }
        out += *p++;
    }
    return out;
}

// Where the capabilities are read from: the terminfo entry that setupterm
// loaded, or the description built in for a terminal that has none.
struct Source {
    const char* (*str)(const char* name);  // nullptr when absent
    bool (*flag)(const char* name);
    int (*num)(const char* name);  // -1 when absent
};

const char* terminfo_str(const char* name) {
    char* s = tigetstr(name);
    return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}
bool terminfo_flag(const char* name) { return tigetflag(name) > 0; }
int terminfo_num(const char* name) { return tigetnum(name); }
constexpr Source terminfo{terminfo_str, terminfo_flag, terminfo_num};

// xterm-256color's entry (ncurses 6.4), as far as this program reads it.
// Every terminal this program was tried in speaks these sequences, so they
// stand in where the terminal's own entry is missing (a server reached over
// ssh rarely has kitty's, alacritty's, foot's or wezterm's).
struct Named {
    const char* name;
    const char* value;
};
constexpr Named builtin_strings[] = {
    {"cup", "\033[%i%p1%d;%p2%dH"}, {"cuf", "\033[%p1%dC"}, {"cub", "\033[%p1%dD"}, {"cuu", "\033[%p1%dA"},
    {"cud", "\033[%p1%dB"}, {"hpa", "\033[%i%p1%dG"}, {"vpa", "\033[%i%p1%dd"}, {"csr", "\033[%i%p1%d;%p2%dr"},
    {"cuf1", "\033[C"}, {"cub1", "\b"}, {"cuu1", "\033[A"}, {"cud1", "\n"}, {"cr", "\r"}, {"home", "\033[H"},
    {"el", "\033[K"}, {"ind", "\n"}, {"ri", "\033M"}, {"clear", "\033[H\033[2J"}, {"sgr0", "\033(B\033[m"},
    {"op", "\033[39;49m"}, {"bold", "\033[1m"}, {"blink", "\033[5m"}, {"rev", "\033[7m"},
    {"civis", "\033[?25l"}, {"cnorm", "\033[?12l\033[?25h"}, {"smcup", "\033[?1049h\033[22;0;0t"},
    {"rmcup", "\033[?1049l\033[23;0;0t"}, {"bel", "\a"}, {"rmam", "\033[?7l"}, {"smam", "\033[?7h"},
    {"sc", "\0337"}, {"rc", "\0338"}, {"smkx", "\033[?1h\033="}, {"rmkx", "\033[?1l\033>"}, {"kmous", "\033[<"},
    {"setaf", "\033[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m"},
    {"setab", "\033[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m"},
};
constexpr const char* builtin_flags[] = {"am", "bce", "xenl"};
constexpr Named builtin_numbers[] = {{"colors", "256"}, {"cols", "80"}, {"lines", "24"}};

const char* builtin_str(const char* name) {
    for (const Named& n : builtin_strings)
        if (std::strcmp(n.name, name) == 0) return n.value;
    return nullptr;
}
bool builtin_flag(const char* name) {
    for (const char* f : builtin_flags)
        if (std::strcmp(f, name) == 0) return true;
    return false;
}
int builtin_num(const char* name) {
    for (const Named& n : builtin_numbers)
        if (std::strcmp(n.name, name) == 0) return std::atoi(n.value);
    return -1;
}
constexpr Source builtin{builtin_str, builtin_flag, builtin_num};

std::string format(const std::string& cap, int a, int b) {
    return without_padding(tiparm(cap.c_str(), a, b));
}

// Adjacent "ESC [ parameters m" sequences become one: "\e[97m\e[44m" is
// "\e[97;44m" to every terminal that speaks them. Anything else is kept as
// it stands.
std::string merge_sgr(const std::string& s) {
    std::string out, params;
    bool open = false;
    const auto close = [&] {
        if (open) out += "\033[" + params + "m";
        open = false;
        params.clear();
    };
    for (std::size_t i = 0; i < s.size();) {
        std::size_t j = i;
        if (s[i] == '\033' && i + 1 < s.size() && s[i + 1] == '[') {
            j = i + 2;
            while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
        }
        if (j > i && j < s.size() && s[j] == 'm') {
            const std::string p = s.substr(i + 2, j - i - 2);
            if (open) params += ";";
            params += p.empty() ? "0" : p;
            open = true;
            i = j + 1;
        } else {
            close();
            out += s[i++];
        }
    }
    close();
    return out;
}

std::string rgb_sgr(int ground, unsigned rgb) {
    return "\033[" + std::to_string(ground) + ";2;" + std::to_string(rgb >> 16) + ";" +
           std::to_string((rgb >> 8) & 0xFF) + ";" + std::to_string(rgb & 0xFF) + "m";
}

}  // namespace

ParamCap::ParamCap(const char* cap, int firsts, int seconds)
    : present_(cap != nullptr), cap_(cap ? cap : ""), seconds_(seconds),
      made_(cap ? static_cast<std::size_t>(firsts * seconds) : 0) {}

const std::string& ParamCap::operator()(int a, int b) const {
    const std::size_t i = static_cast<std::size_t>(a * seconds_ + b);
    if (a < 0 || b < 0 || b >= seconds_ || i >= made_.size()) return scratch_ = format(cap_, a, b);
    if (made_[i].empty()) made_[i] = format(cap_, a, b);
    return made_[i];
}

// With eight colours (the Linux console) a bright background has to make do
// with the nearest of the dark ones.
constexpr std::array<int, 16> nearest_dark = [] {
    std::array<int, 16> dark{};
    for (int pc = 0; pc < 16; ++pc) dark[pc] = nearest_pc_colour(pc_rgb[pc], 8);
    return dark;
}();

Look Capabilities::look_of(ShownAttr a) const {
    Look l;
    const int fg_pc = a & 15, bg_pc = (a >> 4) & 15;
    const bool colour = colours != ColourMode::none;
    const auto usable = [&](int bit) { return !colour || !(ncv & bit); };
    l.blink = (a & shown_blink) && !blink.empty() && usable(ncv_blink);
    switch (colours) {
    case ColourMode::sixteen:
    case ColourMode::fixed256:
    case ColourMode::direct:
        l.fg = fg_pc;
        l.bg = bg_pc;
        break;
    case ColourMode::eight:
        l.fg = fg_pc & 7;
        l.bg = nearest_dark[bg_pc];
        l.bold = (fg_pc & 8) && !bold.empty() && usable(ncv_bold);
        break;
    case ColourMode::none:
        l.bold = (fg_pc & 8) && !bold.empty();
        l.reverse = bg_pc != 0 && !rev.empty() && usable(ncv_reverse);
        break;
    }
    return l;
}

void Capabilities::blink_by_hand() {
    blink.clear();
    attr_changes_.clear();
}

// Entries 0 to 15 are left out: they are the terminal's sixteen colours,
// which each terminal and theme makes its own (brown is olive in xterm).
// The rest are the same everywhere, and the nearest of them comes within 10
// of every PC colour in each channel (brown #aa5500 is #af5f00).
int nearest_fixed256(int pc) {
    const unsigned want = pc_rgb[static_cast<unsigned>(pc & 15)];
    int best = 16;
    for (int n = 17; n < 256; ++n)
        if (squared_distance(palette256_rgb(n), want) < squared_distance(palette256_rgb(best), want)) best = n;
    return best;
}

// An attribute that must go off (blink, bold, reverse) costs a return to
// normal first.
const std::string& Capabilities::attr_change(int have_attr, ShownAttr want_attr) const {
    // A frame uses few of the 514 x 512 changes.
    std::string& made = attr_changes_[(have_attr + 2) << 9 | want_attr];
    if (!made.empty()) return made;
    const Look want = look_of(want_attr);
    Look have = have_attr >= 0 ? look_of(static_cast<ShownAttr>(have_attr)) : Look{};
    std::string s;
    if (have_attr == -1 || (have.bold && !want.bold) || (have.blink && !want.blink) ||
        (have.reverse && !want.reverse)) {
        s += sgr0;
        have = Look{};
    }
    if (want.bold && !have.bold) s += bold;
    if (want.blink && !have.blink) s += blink;
    if (want.reverse && !have.reverse) s += rev;
    if (want.fg != have.fg && want.fg >= 0) s += fg[want.fg];
    if (want.bg != have.bg && want.bg >= 0) s += bg[want.bg];
    made = merge_sgr(s);
    return made;
}

namespace {

// The capabilities of src, with what is known of the terminal beyond its
// entry; false when the terminal cannot move the cursor.
bool fill(const Quirks& quirks, const Source& src, Capabilities& c) {
    const auto string_cap = src.str;
    const auto cap = [&](const char* name) { return without_padding(src.str(name)); };
    c = Capabilities{};
    c.cup = ParamCap(string_cap("cup"), screen_rows, screen_cols);
    if (!c.cup) return false;
    c.cuf = ParamCap(string_cap("cuf"), screen_cols), c.cub = ParamCap(string_cap("cub"), screen_cols);
    c.cuu = ParamCap(string_cap("cuu"), screen_rows), c.cud = ParamCap(string_cap("cud"), screen_rows);
    c.hpa = ParamCap(string_cap("hpa"), screen_cols), c.vpa = ParamCap(string_cap("vpa"), screen_rows);
    c.cuf1 = cap("cuf1"), c.cub1 = cap("cub1"), c.cuu1 = cap("cuu1"), c.cud1 = cap("cud1");
    c.cr = cap("cr"), c.home = cap("home"), c.el = cap("el"), c.clear = cap("clear");
    // Scrolling a region needs the region and a way to scroll it each way.
    c.ind = cap("ind"), c.ri = cap("ri");
    if (!c.ind.empty() && !c.ri.empty()) c.csr = ParamCap(string_cap("csr"), 0);
    c.sgr0 = cap("sgr0"), c.op = cap("op");
    c.bold = cap("bold"), c.blink = cap("blink"), c.rev = cap("rev");
    c.civis = cap("civis"), c.cnorm = cap("cnorm"), c.smcup = cap("smcup"), c.rmcup = cap("rmcup");
    c.bel = cap("bel"), c.rmam = cap("rmam"), c.smam = cap("smam"), c.sc = cap("sc"), c.rc = cap("rc");
    c.smkx = cap("smkx"), c.rmkx = cap("rmkx");
    c.am = src.flag("am"), c.xenl = src.flag("xenl"), c.bce = src.flag("bce");
    c.mouse = quirks.mouse == Say::yes || (quirks.mouse == Say::nothing && src.str("kmous"));
    c.ncv = std::max(0, src.num("ncv"));
    c.lines = std::max(1, src.num("lines")), c.cols = std::max(1, src.num("cols"));
    // Without a way back to the normal attribute nothing can be switched off.
    if (c.sgr0.empty()) c.bold.clear(), c.blink.clear(), c.rev.clear();
    if (quirks.blink_by_hand) c.blink_by_hand();

    // Colours: setaf/setab take ANSI numbers, the older setf/setb the PC's own.
    const int colours = src.num("colors");
    const char* setaf = string_cap("setaf");
    const char* setab = string_cap("setab");
    const bool ansi = setaf && setab;
    const char* setf = ansi ? setaf : string_cap("setf");
    const char* setb = ansi ? setab : string_cap("setb");
    // An entry of more than 256 colours numbers them by their RGB
    // (xterm-direct): it says direct colour itself.
    if ((quirks.direct_colour || colours > 256) && !c.sgr0.empty()) {
        c.colours = ColourMode::direct;
        for (int pc = 0; pc < 16; ++pc) c.fg[pc] = rgb_sgr(38, pc_rgb[pc]);
        for (int pc = 0; pc < 16; ++pc) c.bg[pc] = rgb_sgr(48, pc_rgb[pc]);
    } else if (ansi && colours == 256 && !c.sgr0.empty()) {
        c.colours = ColourMode::fixed256;
        for (int pc = 0; pc < 16; ++pc) c.fg[pc] = without_padding(tiparm(setaf, nearest_fixed256(pc)));
        for (int pc = 0; pc < 16; ++pc) c.bg[pc] = without_padding(tiparm(setab, nearest_fixed256(pc)));
    } else if (setf && setb && colours >= 8 && !c.sgr0.empty()) {
        c.colours = colours >= 16 ? ColourMode::sixteen : ColourMode::eight;
        const auto number = [&](int pc) { return (ansi ? ansi_digit(pc) : pc & 7) + (pc & 8); };
        const int shades = c.colours == ColourMode::sixteen ? 16 : 8;
        for (int pc = 0; pc < shades; ++pc) c.fg[pc] = without_padding(tiparm(setf, number(pc)));
        for (int pc = 0; pc < shades; ++pc) c.bg[pc] = without_padding(tiparm(setb, number(pc)));
        if (c.colours == ColourMode::eight && ansi && quirks.bright_numbers) {
            c.colours = ColourMode::sixteen;
            for (int pc = 8; pc < 16; ++pc) {
                c.fg[pc] = "\033[9" + std::to_string(ansi_digit(pc)) + "m";
                c.bg[pc] = "\033[10" + std::to_string(ansi_digit(pc)) + "m";
            }
        }
    }
    return true;
}

}  // namespace

Entry read_capabilities(const char* term, const Quirks& quirks, Capabilities& c, std::string& why) {
    int err = 0;
    if (setupterm(term, 1, &err) != OK) {
        if (err == 1) {
            why = std::string("terminal type '") + term + "' (TERM) is a hardcopy terminal";
            return Entry::unusable;
        }
        why = err == 0 ? std::string("unknown terminal type '") + term + "' (TERM)"
                       : std::string("no terminfo database was found to look up TERM in");
        return Entry::missing;
    }
    if (!fill(quirks, terminfo, c)) {
        del_curterm(cur_term);
        why = std::string("terminal type '") + term + "' (TERM) cannot move the cursor";
        return Entry::unusable;
    }
    return Entry::found;
}

bool load_capabilities(const char* term, const Quirks& quirks, Capabilities& c, std::string& why) {
    return read_capabilities(term, quirks, c, why) == Entry::found;
}

void builtin_capabilities(const Quirks& quirks, Capabilities& c) { fill(quirks, builtin, c); }
