// The whole-screen help and start-up pages kept in help.dat.
#pragma once

#include <cstdint>

void show_help_page(int page);

// Opens help.dat from the first place that holds one fit to use, in order:
// the current directory (a file of this user's or root's that others cannot
// write), the directory of the running program, the data directory relative
// to it as installed (../share/glyphmere), then the data directory the build
// was configured for. A regular file only, opened without blocking; `path`
// (at least 4096 bytes) gets its name. -1 when none could be opened, errno
// ENOENT when none was there, else the first reason one could not be opened.
int open_help_file(char* path, unsigned size);
