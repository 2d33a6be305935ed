// What a terminal can do: the capability strings the front end uses, read
// once from the terminal's terminfo entry (ncurses' terminfo layer) and kept
// as plain strings, so that what is sent can be worked out without the
// terminfo database (the renderer) and for several terminals side by side
// (its tests).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "term/quirks.h"
#include "types.h"

// A parameterised terminfo string, formatted once per value (or pair of
// values): cursor motions are priced many times over in a frame.
class ParamCap {
public:
    ParamCap() = default;
    ParamCap(const char* cap, int firsts, int seconds = 1);
    explicit operator bool() const { return present_; }
    // A string of one parameter ignores the second.
    const std::string& operator()(int a, int b = 0) const;

private:
    bool present_ = false;
    std::string cap_;
    int seconds_ = 1;
    mutable std::vector<std::string> made_;
    mutable std::string scratch_;
};

// How the PC's colours are shown: not at all (bold and reverse stand in),
// eight terminal colours (bold for the bright foregrounds, the nearest dark
// colour for the bright backgrounds), sixteen, the nearest of the 240 fixed
// entries of a 256-colour palette, or the PC's exact colours as RGB where
// the terminal shows direct colour.
enum class ColourMode { none, eight, sixteen, fixed256, direct };

// An attribute as the terminal is to show it: bits 0-3 the foreground, 4-7
// the background (0-15), bit 8 blinking. The PC's attribute byte comes to it
// through the video card's blink mode: bit 7 blinks (the PC's default), or,
// with blink off (iCE colours), is the background's bright half.
using ShownAttr = std::uint16_t;
constexpr ShownAttr shown_blink = 0x100;
constexpr ShownAttr shown_attr(Attr a, bool blink_mode) {
    return blink_mode && (a & blink_bit) ? static_cast<ShownAttr>((a & ~blink_bit) | shown_blink) : a;
}

// How an attribute looks on a terminal.
struct Look {
    bool bold = false, blink = false, reverse = false;
    int fg = -1, bg = -1;  // index into Capabilities::fg and bg; -1 the terminal's default
};

struct Capabilities {
    // Cursor motion, scrolling a region.
    ParamCap cup, cuf, cub, cuu, cud, hpa, vpa, csr;
    std::string cuf1, cub1, cuu1, cud1, cr, home, el, ind, ri, clear;
    // Attributes and colours: fg and bg by PC colour 0-15 (0-7 in eight
    // colours). An empty blink: the renderer blinks by hand.
    std::string sgr0, op, bold, blink, rev;
    ColourMode colours = ColourMode::none;
    std::string fg[16], bg[16];
    int ncv = 0;
    // Screen and cursor.
    std::string civis, cnorm, smcup, rmcup, bel, rmam, smam, sc, rc, smkx, rmkx;
    bool am = false, xenl = false, bce = false;
    // The terminal reports the mouse in the SGR form when asked to.
    bool mouse = false;
    int lines = 0, cols = 0;  // the size terminfo gives, for a terminal that cannot say

    Look look_of(ShownAttr a) const;
    // For a terminal whose entry promises blink but which draws blinking
    // cells steady (or in some other way): the renderer blinks them by hand.
    void blink_by_hand();
    // The bytes that take the terminal from attribute have (-1 unknown, -2
    // its normal one) to attribute want, only what differs, in one SGR where
    // the terminal's sequences allow. Worked out once per pair.
    const std::string& attr_change(int have, ShownAttr want) const;

private:
    mutable std::unordered_map<int, std::string> attr_changes_;
};

// Reads the entry for term, with what is known of the terminal beyond its
// entry (quirks_for). On failure, why holds the reason in one line and the
// terminal is untouched: terminfo has no entry for term (or no database at
// all), or the entry is one this program cannot work with (a hardcopy
// terminal, one that cannot move the cursor, as `dumb`).
enum class Entry { found, missing, unusable };
Entry read_capabilities(const char* term, const Quirks& quirks, Capabilities& caps, std::string& why);
// The same, true when the entry was found and usable.
bool load_capabilities(const char* term, const Quirks& quirks, Capabilities& caps, std::string& why);

// For a terminal terminfo has no entry for: xterm-256color's description,
// built in, which every terminal this program knows understands, with what
// is known of the terminal beyond its entry.
constexpr char builtin_entry_name[] = "xterm-256color";
void builtin_capabilities(const Quirks& quirks, Capabilities& caps);

// The entry of a 256-colour palette, 16 to 255, nearest to a PC colour.
int nearest_fixed256(int pc);
