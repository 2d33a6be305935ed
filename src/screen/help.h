// The whole-screen help and start-up pages kept in help.dat.
#pragma once

#include <cstdint>

void show_help_page(int page);

// Where help.dat is looked for, in order: the current directory, the
// directory of the running program, the data directory relative to it as
// installed (../share/glyphmere), then the data directory the build was
// configured for.
// Returns false when none holds it. `path` gets at least 4096 bytes.
bool find_help_file(char* path, unsigned size);
