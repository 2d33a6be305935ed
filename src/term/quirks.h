// What is known of terminals beyond their terminfo entries, in one table: a
// row per family of entries (TERM) or sign in the environment, saying what
// the program does differently there. The capabilities (term/capabilities)
// and the tty session (term/terminal) read what applies from here and
// nowhere else; adding a terminal is adding a row.
#pragma once

#include <cstdint>
#include <span>

// How metaSendsEscape (xterm's DECSET 1036, saved and restored around the
// run) is asked for: not at all, of the terminal itself, or through the
// multiplexer the program runs in, which hands it to the terminal that runs
// the multiplexer. Ordered: where rows differ the later way wins, since
// inside a multiplexer the request must go through it whatever TERM says.
enum class MetaRequest : std::uint8_t { none, direct, through_tmux, through_screen };

// A row's word on something the entry or the environment may tell as well:
// nothing (they decide), yes, or no. Where two rows differ, no wins.
enum class Say : std::uint8_t { nothing, yes, no };

struct QuirkRow {
    // TERM of this family (matched as of_family does); nullptr: any TERM.
    const char* family = nullptr;
    // Environment variables that must be set (to something not empty), and
    // ones that must not be, for the row to apply. A row that names none is
    // a family's own, and of those only the one of the longest family that
    // TERM is of applies (xterm-kitty's, not xterm's, for TERM=xterm-kitty).
    const char* set[2] = {};
    const char* unset[2] = {};
    // An entry of eight colours for a terminal that shows SGR 90 to 97 and
    // 100 to 107 as the bright colours: those are used, and bold never
    // stands in for them.
    bool bright_numbers = false;
    // The entry says the terminal blinks, but it draws blinking cells steady
    // or some other way: the renderer blinks them itself.
    bool blink_by_hand = false;
    MetaRequest meta = MetaRequest::none;
    // Direct colour (SGR 38;2 and 48;2): nothing says COLORTERM (truecolor
    // or 24bit) decides, or an entry numbering its colours by their RGB.
    Say direct_colour = Say::nothing;
    // No alternate screen though the entry has one: the last frame is
    // cleared on the way out.
    bool clear_on_leaving = false;
    // Mouse reports in the SGR form: nothing says the entry decides (it has
    // kmous, the key of mouse reports, where its terminal reports the mouse).
    Say mouse = Say::nothing;
    // The Debian package that holds the family's terminfo entries, for a
    // system that lacks them.
    const char* package = nullptr;
};

std::span<const QuirkRow> quirk_table();

// TERM is of a family when it is the family's name, or that name followed by
// a dash (ncurses names an entry's variants so: st-256color, foot-direct) or
// a dot (GNU screen's entries for the terminal it runs in: screen.xterm-new).
bool of_family(const char* term, const char* family);

// The environment the rows look at: NAME=value strings ending in a null
// pointer, as environ is.
using Environment = const char* const*;

// What applies to a terminal, all its rows taken together.
struct Quirks {
    bool bright_numbers = false, blink_by_hand = false, clear_on_leaving = false;
    // COLORTERM taken into account; an entry of more than 256 colours says
    // direct colour by itself.
    bool direct_colour = false;
    MetaRequest meta = MetaRequest::none;
    Say mouse = Say::nothing;
    const char* package = nullptr;
};
Quirks quirks_for(const char* term, Environment env);

// The Debian package that holds the terminfo entry for term, where known.
const char* terminfo_package(const char* term);
