// ANSI files read into a drawing: opening one to load it, and reading its
// art, with its SAUCE trailer (trailer.h), through the byte interpreter
// (feed.h). The load command (reader.h) asks for the name around these and
// shows what was read; load_art_file is the whole load without a screen,
// for the command line.
#pragma once

#include "ansi/ansi_load.h"
#include "editor/drawing.h"

// How opening a file to load it went: opened; failed (errno says why); or
// refused, the name being no regular file (a folder, a FIFO, a device).
enum class ArtOpen { opened, failed, not_regular };

// Opens `path` without blocking (a FIFO would wait in open for a writer for
// ever) and keeps it only when it is a regular file, in `fd`, put back to
// blocking reads for the file itself.
ArtOpen open_art_file(const char* path, int& fd);

// How reading the art went.
enum class ArtRead { whole, failed_at_once, failed_part_way, stopped };

// The art of the open file into the drawing, which keeps what it was until
// the file has given its first block: a file that cannot be read at all
// takes nothing away (its trailer included). The load is begun on `s` then,
// in iCE colours where the trailer says so, and left for the caller to end.
// A pending stop signal ends the program between blocks, and the user's
// asking to stop stops the reading (stopped). After a failed read errno
// says why.
ArtRead read_art(Drawing& d, int fd, AnsiLoad& s);

// How many lines the load drew nothing on because they were past the
// drawing's last line.
int lines_left_out(const AnsiLoad& s);

// What a load without the screen came to.
struct ArtFileLoad {
    // Why the file could not be read to its end, or null: the system's
    // reason, or "not a regular file".
    const char* failure = nullptr;
    int lines_left_out = 0;
};

// Loads the file `path`, named as the system spells it, into `d` as Alt-L
// loads a file, without the screen: the same reading rules, the trailer
// kept, the load ended. A file that cannot be opened or read at all leaves
// `d` as it was; one that fails part way leaves what was read.
ArtFileLoad load_art_file(Drawing& d, const char* path);
