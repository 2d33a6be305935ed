// Keeping an unsaved drawing when the terminal goes away or the program is
// told to stop.
#pragma once

// The stop handler: writes the drawing to glyphmere.save (or .1, .2 ... when
// taken), restores the terminal and names the file on standard error. A
// drawing of nothing but blanks on black writes no file.
void rescue_drawing(int signal);
