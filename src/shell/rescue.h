// Keeping an unsaved drawing when the terminal goes away or the program is
// told to stop.
#pragma once

#include "editor/drawing.h"

// Writes the drawing to glyphmere.save (or .1, .2 ... when taken) in the
// first folder that takes it whole: the working folder, then $HOME, then
// $TMPDIR, then /tmp; in a temporary folder whose names are all taken, a
// fresh private folder made there (glyphmere-RANDOM). The file appears only
// once all of it is on disk, and only its owner may read it (0600). The old
// contents that killed saves in place left hidden in the folders it tries
// are kept under names of their own on the way (see keep_dead_backups). A
// drawing of nothing but blanks on black writes no file. Done once: later
// calls keep nothing more. Makes only the calls a signal handler may make,
// so that a crash can call it.
void keep_rescue_copy();
// Says on standard error where keep_rescue_copy put the drawing, or that it
// could keep it nowhere, and where old contents it came upon were kept;
// nothing when there was nothing to keep. Never waits on a terminal that
// has stopped reading.
void tell_where_rescue_copy_is();

// Registers the two above as the program's rescue of `d`, for a stop
// signal, a crash and a missing help.dat; a drawing kept before counts as
// not kept.
void install_rescue(const Drawing& d);
