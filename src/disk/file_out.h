// Writing a file that either arrives whole or not at all. The usual way:
// bytes go through a fixed buffer to a new file beside the target, which is
// flushed to disk and only then renamed over the target. Where a rename would
// change what the name is (another hard link, an owner the new file cannot
// be given, a folder that takes no new file), the target is written in place
// instead, with its old content copied aside first and put back on failure.
#pragma once

#include <sys/types.h>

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

void out_put(OutFile& out, const std::uint8_t* bytes, std::size_t n);
// Writes all n bytes, going on after a signal or a short write: at `offset`
// when it is 0 or more (the descriptor's own offset stays), else where the
// descriptor stands. False once a write fails or writes nothing.
bool write_all(int fd, const void* bytes, std::size_t n, off_t offset = -1);
// Writes what is buffered, flushes the file to disk and closes it; false
// when any of that, or any write before, failed. The file is closed either way.
bool out_finish(OutFile& out);

// $TMPDIR, else /tmp.
const char* temporary_folder();

// A rename or a new name is on disk only once its folder is: flushes the
// folder of `path`. A failure leaves the file in place, so it is not
// reported.
void sync_directory(const char* path);

// Creates a new hidden file beside `name` for it, .NAME.PID.N plus `suffix`
// with the first free N (mode 0666 less the umask); `path` gets its name.
// False when none can be created.
bool create_hidden_beside(OutFile& out, char* path, const char* name, const char* suffix);

// Gives the finished file `temp` the name `name` only if nothing has that
// name yet: a hard link, or a rename that refuses to replace where the file
// system has no hard links. True when `name` holds the file (and `temp` is
// gone); false with errno EEXIST when the name is taken, `temp` then kept.
bool take_new_name(const char* temp, const char* name);

// Removes the hidden temporary files (.NAME.PID.N.tmp) that saves killed
// part way left in the folder of `path`: those of processes that no longer
// exist.
void remove_stale_temps(const char* path);

struct Replacement {
    char target[path_bytes];  // the file that gets replaced, links followed
    char temp[path_bytes];    // the new file, when the target is renamed over
    char backup[path_bytes];  // the old content, when the target is written in place
    bool in_place = false;
    int backup_fd = -1;
    long long old_size = 0;
    OutFile out;
};

// Starts replacing the file `name` (or creating it). Follows symbolic links
// so that the file they point to is the one replaced; an existing target
// must be a regular file with a write permission bit that this process may
// write (root included), and its owner, group and permission bits carry
// over. False when nothing can be written; nothing is left behind then.
bool begin_replace(Replacement& r, const char* name);
// Finishes the file: renames it over the target, or in place truncates and
// flushes the target and drops the copy of its old content. On any failure
// the target is left byte for byte as it was and nothing is left beside it;
// false then.
bool finish_replace(Replacement& r);
