// Writing a file that either arrives whole or not at all. The usual way:
// bytes go through a fixed buffer to a new file beside the target, which is
// flushed to disk and only then renamed over the target. Where a rename would
// change what the name is (another hard link, an owner, group or extended
// attribute the new file cannot be given, a folder that takes no new file),
// the target is written in place instead, with its old content copied aside
// first and put back on failure.
//
// The kernel resolves every name: the file is opened as named, and from then
// on only that file and the folder it really is in (both held open) are
// worked on, so a symbolic link is followed exactly where the kernel would
// follow it (fs.protected_symlinks included) and never again.
//
// The program's own files (the new content before its rename, the copy of
// an old content, a rescued drawing before it takes its name) are hidden
// beside their file as .NAME.PID.RANDOM plus a suffix, created 0600 with
// O_EXCL under a fresh random part at each try.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>

constexpr std::size_t path_bytes = 4096;
constexpr std::size_t name_bytes = 256;

// The name the rescue keeps drawings under (and .1, .2 ... when taken).
constexpr char rescue_file_name[] = "glyphmere.save";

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
// This process's id as text, made once per process (again after a fork).
const char* process_id_text();

// Opens a folder to work in by descriptor ("" is the working folder); -1
// when it cannot be.
int open_folder(const char* path);
// A new name or a rename is on disk only once its folder is: flushes the
// folder. A failure leaves the file in place, so it is not reported.
void sync_folder(int dir_fd);

// Creates a new hidden file for `base` in the folder dir_fd,
// .BASE.PID.RANDOM + tail, 0600, open for reading and writing; its name goes
// to name (name_bytes). -1 when none can be made (errno says why).
int create_hidden(int dir_fd, const char* base, const char* tail, char* name);

// Gives the finished file `temp` of the folder the first of `base`,
// `base`.1, `base`.2 ... up to .999 that nothing has yet, without replacing
// anything: a hard link, or a rename that refuses to replace where the file
// system has no hard links. True when it has one (its name in `taken`, and
// `temp` gone); false otherwise, `temp` kept.
bool take_numbered_name(int dir_fd, const char* temp, const char* base, char* taken);

// A rescued drawing's hidden name ends in .LENGTH-CHECKSUM.tmp: a copy left
// by a rescue that was killed before it took its name can be told whole.
std::uint32_t checksum(std::uint32_t sum, const std::uint8_t* bytes, std::size_t n);

// Clears what killed saves and rescues of this user left in the folder
// dir_fd: the hidden temporary files of `base` whose process is gone are
// removed, and a rescued drawing left whole before it took its name becomes
// the next glyphmere.save.N (a partial one is removed). Nothing else is
// touched: other names, other users' files (but a new file for `base` that
// a save had given base's own owner and group), the copies of old contents
// (.bak), files of processes still running.
void sweep_stale(int dir_fd, const char* base);

// Copies the first `size` bytes of `from` to the start of the new, empty
// file `to`, only where `from` holds data (holes stay holes), and flushes
// `to` to disk. `cut_short`, when set, is asked between blocks and ends the
// copy (false, errno EINTR) when it says so.
bool copy_data(int from, int to, long long size, std::array<std::uint8_t, 4096>& buf, bool (*cut_short)());

struct Replacement {
    char target[path_bytes];  // the file replaced, as the kernel found it (for messages)
    int dir_fd = -1;          // the folder it is in
    char base[name_bytes];    // and its name there
    int target_fd = -1;       // the old file, open, when there is one
    char temp[name_bytes];    // the new file in that folder, when the target is renamed over
    char backup[path_bytes];  // the old content, when the target is written in place
    int backup_dir_fd = -1;
    char backup_name[name_bytes];
    bool in_place = false;
    bool made_target = false;  // a dangling link's file, created empty for the save
    long long old_size = 0;
    int backup_fd = -1;
    // After a failed save in place whose old content could not be put back:
    // `backup` is then the one whole copy of it.
    bool backup_kept = false;
    // Asked while the old content is copied aside (a big file takes long).
    bool (*cut_short)() = nullptr;
    OutFile out;
};

// Starts replacing the file `name` (or creating it). The kernel follows
// symbolic links, so that the file they point to is the one replaced where
// it allows that; an existing target must be a regular file with a write
// permission bit that this process may write (root included), and its
// owner, group, permission bits and extended attributes (ACLs among them)
// carry over. False when nothing can be written; nothing is left behind then.
bool begin_replace(Replacement& r, const char* name);
// Finishes the file: renames it over the target, or in place truncates and
// flushes the target and drops the copy of its old content. On any failure
// the target is left byte for byte as it was and nothing is left beside it
// (but `backup`, when backup_kept says so); false then.
bool finish_replace(Replacement& r);
