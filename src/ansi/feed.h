// The byte interpreter: a file's bytes into the drawing. Ordinary bytes are
// drawn at the cursor, WWIV colour codes set the colour, escape sequences
// are collected to their final byte and handed whole to the escape
// interpreter (escape.h), strings and ANSI music are passed over. Nothing
// is drawn on the screen until the load is over.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ansi/ansi_load.h"

// One byte, by the rules above: the reference the faster loop must match.
void feed(AnsiLoad& s, std::uint8_t byte);
// The bytes of one read of a file, as feed would take them one by one,
// common stretches of real art taken a piece at a time: what a load runs
// each read through.
void feed_bytes(AnsiLoad& s, const std::uint8_t* bytes, std::size_t count);
// The same bytes through feed, one at a time.
void feed_one_at_a_time(AnsiLoad& s, const std::uint8_t* bytes, std::size_t count);

// A load into `d` begins: the interpreter at rest, light grey on black,
// the saved place line 1, column 1, and the drawing blank with its cursor
// and view home. The file's SAUCE record may have said iCE colours.
AnsiLoad begin_load(Drawing& d, bool ice);
// After a file's last byte: a lead-in that no digit followed is drawn as the
// glyph it is, music that never ended is drawn as text, every line is
// brought up to date and the editor's cursor is where the load's ended, on
// the view's rows; the drawing is in iCE colours if the file said so last.
void end_load(AnsiLoad& s);
// The screen as a load leaves it: the view drawn from the lines, row 25 as
// the load left it, the load window the console's window, its colour the
// load's and its cursor the editor's.
void show_loaded_drawing(const AnsiLoad& s);
