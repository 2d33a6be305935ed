// Writing a file that either arrives whole or not at all: bytes go through a
// fixed buffer to a new file beside the target, which is flushed to disk and
// only then renamed over the target.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t path_bytes = 4096;

struct OutFile {
    int fd = -1;
    bool failed = false;  // a write failed; everything after it is dropped
    std::size_t used = 0;
    std::array<std::uint8_t, 4096> buf{};
};

// Opens `name` for writing only if it does not exist yet (mode 0666 less the
// umask). False when it exists or cannot be created.
bool open_new(OutFile& out, const char* name);
void out_put(OutFile& out, const std::uint8_t* bytes, std::size_t n);
// Writes what is buffered, flushes the file to disk and closes it; false
// when any of that, or any write before, failed. The file is closed either way.
bool out_finish(OutFile& out);

struct Replacement {
    char target[path_bytes];  // the file that gets replaced, links followed
    char temp[path_bytes];
    OutFile out;
};

// Starts replacing the file `name` (or creating it). Follows symbolic links
// so that the file they point to is the one replaced; an existing target
// must be a writable regular file, and its permission bits carry over. False
// when the new file cannot be created; nothing is left behind then.
bool begin_replace(Replacement& r, const char* name);
// Finishes the file and renames it over the target. On any failure the new
// file is removed and the target is as it was; false then.
bool finish_replace(Replacement& r);
