// The terminal front end: shows video memory on a real terminal, driven from
// its terminfo entry through ncurses' terminfo layer, and turns the
// terminal's key sequences into PC key words.
#pragma once

#include "screen/frontend.h"

// Checks standard input and output, looks the terminal up in terminfo and
// installs the signal handlers. On failure writes one line to standard
// error, leaves the terminal untouched and returns false. A TERM that terminfo has no entry for is
// described by the built-in entry instead, and said so on the way out.
bool terminal_start();
Frontend& terminal_frontend();

// How long after an ESC the rest of a sequence may still come before the ESC
// counts as the Esc key: long enough for a sequence over a slow link, short
// enough that a lone Esc does not feel sluggish. ESCDELAY (milliseconds, as
// for curses programs) sets it; a value that is not a whole number is
// passed over, and a longer one than the longest is cut to it.
constexpr int default_escape_delay_ms = 40;
constexpr int longest_escape_delay_ms = 10000;
int escape_delay_from(const char* value);
