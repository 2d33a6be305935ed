#include "term/quirks.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr QuirkRow rows[] = {
    // Families of entries, by TERM.

    // xterm draws bold glyphs twice a pixel apart, which turns the shades
    // nearly solid, so bold must not stand in for the bright colours of its
    // 8-colour entry. It sends Alt-letters as 8-bit meta, the same bytes as a
    // typed character beyond ASCII, unless metaSendsEscape is on.
    {.family = "xterm", .bright_numbers = true, .meta = MetaRequest::direct},
    // kitty cannot blink (its own entry has none, but the built-in one
    // stands in where that is missing); it sends Alt as ESC anyway and
    // reports metaSendsEscape as unknown.
    {.family = "xterm-kitty", .blink_by_hand = true, .package = "kitty-terminfo"},
    // mlterm keeps bold block glyphs in the normal colour (dark grey shows
    // black), and sends Alt as 8-bit meta as xterm does.
    {.family = "mlterm", .bright_numbers = true, .meta = MetaRequest::direct, .package = "ncurses-term"},
    // GNU screen and tmux pass the bright colours on as the terminal they
    // run in can show them.
    {.family = "screen", .bright_numbers = true},
    {.family = "tmux", .bright_numbers = true},
    // alacritty's entry has blink; it draws nothing blinking.
    {.family = "alacritty", .blink_by_hand = true, .package = "ncurses-term"},
    // rxvt-unicode shows blinking cells with a bright background instead.
    {.family = "rxvt-unicode", .blink_by_hand = true},
    // PuTTY, at its defaults, shows blinking cells on a bright background
    // and never blinks them; it shows SGR 90 to 97 and 100 to 107.
    {.family = "putty", .bright_numbers = true, .blink_by_hand = true, .package = "ncurses-term"},
    {.family = "st", .package = "ncurses-term"},
    {.family = "konsole", .package = "ncurses-term"},
    // foot reports the mouse, though ncurses' entry for it has no kmous.
    {.family = "foot", .mouse = Say::yes, .package = "foot-terminfo"},
    // The Linux console reports no mouse in the SGR form (gpm draws its own
    // pointer and makes selections there), though its entry has kmous.
    {.family = "linux", .mouse = Say::no},

    // Signs in the environment.

    // Inside GNU screen (tmux sets no STY, and a terminal opened from inside
    // a screen session inherits STY but has a TERM of its own): modes for
    // the terminal go through screen's passthrough; screen drops direct
    // colour whatever the terminal it runs in says, and has no alternate
    // screen unless told "altscreen on".
    {.family = "screen",
     .set = {"STY"},
     .meta = MetaRequest::through_screen,
     .direct_colour = Say::no,
     .clear_on_leaving = true},
    // Inside tmux, whatever TERM it sets: through tmux's passthrough, which
    // tmux 3.3 lets through with `allow-passthrough on` and older tmux
    // always.
    {.set = {"TMUX"}, .meta = MetaRequest::through_tmux},
    // zutty says who it is only here (its TERM is xterm-256color): it shows
    // direct colour without saying so, and its entry's blink draws nothing.
    {.set = {"ZUTTY_VERSION"}, .blink_by_hand = true, .direct_colour = Say::yes},
    // PuTTY's pterm sets TERM=xterm and WINDOWID, nothing else of its own;
    // xterm adds XTERM_VERSION, and the terminals that show direct colour
    // say so in COLORTERM. pterm is PuTTY, as above.
    {.family = "xterm", .set = {"WINDOWID"}, .unset = {"XTERM_VERSION", "COLORTERM"}, .blink_by_hand = true},
};

bool names_environment(const QuirkRow& r) { return r.set[0] || r.unset[0]; }

const char* environment_value(Environment env, const char* name) {
    const std::size_t n = std::strlen(name);
    for (; env && *env; ++env)
        if (std::strncmp(*env, name, n) == 0 && (*env)[n] == '=') return *env + n + 1;
    return nullptr;
}

bool environment_has(Environment env, const char* name) {
    const char* v = environment_value(env, name);
    return v && *v;
}

bool applies(const QuirkRow& r, const char* term, Environment env) {
    if (r.family && !of_family(term, r.family)) return false;
    for (const char* name : r.set)
        if (name && !environment_has(env, name)) return false;
    for (const char* name : r.unset)
        if (name && environment_has(env, name)) return false;
    return true;
}

void take(Quirks& q, Say& direct, const QuirkRow& r) {
    q.bright_numbers = q.bright_numbers || r.bright_numbers;
    q.blink_by_hand = q.blink_by_hand || r.blink_by_hand;
    q.clear_on_leaving = q.clear_on_leaving || r.clear_on_leaving;
    q.meta = std::max(q.meta, r.meta);
    // Say's order makes no win over yes, and yes over nothing.
    direct = std::max(direct, r.direct_colour);
    q.mouse = std::max(q.mouse, r.mouse);
    if (r.package) q.package = r.package;
}

}  // namespace

std::span<const QuirkRow> quirk_table() { return rows; }

bool of_family(const char* term, const char* family) {
    const std::size_t n = std::strlen(family);
    return std::strncmp(term, family, n) == 0 && (term[n] == 0 || term[n] == '-' || term[n] == '.');
}

Quirks quirks_for(const char* term, Environment env) {
    Quirks q;
    Say direct = Say::nothing;
    const QuirkRow* own = nullptr;
    for (const QuirkRow& r : rows)
        if (r.family && !names_environment(r) && applies(r, term, env) &&
            (!own || std::strlen(r.family) > std::strlen(own->family)))
            own = &r;
    if (own) take(q, direct, *own);
    for (const QuirkRow& r : rows)
        if (names_environment(r) && applies(r, term, env)) take(q, direct, r);
    const char* colorterm = environment_value(env, "COLORTERM");
    const bool said = colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
    q.direct_colour = direct == Say::yes || (direct == Say::nothing && said);
    return q;
}

const char* terminfo_package(const char* term) {
    const Environment none = nullptr;
    return quirks_for(term, none).package;
}
