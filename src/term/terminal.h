// The terminal front end: shows video memory on a real terminal through
// ncursesw and turns the terminal's key sequences into PC key words.
#pragma once

#include "screen/frontend.h"

// Checks standard input and output, starts ncurses and installs the signal
// handlers. On failure writes one line to standard error, leaves the
// terminal untouched and returns false.
bool terminal_start();
Frontend& terminal_frontend();
