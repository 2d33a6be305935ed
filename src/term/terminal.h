// The terminal front end: shows video memory on a real terminal, driven from
// its terminfo entry through ncurses' terminfo layer, and turns the
// terminal's key sequences into PC key words.
#pragma once

#include "screen/frontend.h"

// Checks standard input and output, looks the terminal up in terminfo and
// installs the signal handlers. On failure writes one line to standard
// error, leaves the terminal untouched and returns false.
bool terminal_start();
Frontend& terminal_frontend();
