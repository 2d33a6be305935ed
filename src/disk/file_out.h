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
// O_EXCL under a fresh random part at each try. What killed saves leave of
// them is cleared or kept by disk/leftovers.h.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>

struct KeptBackups;

constexpr std::size_t path_bytes = 4096;
constexpr std::size_t name_bytes = 256;
// A hidden name keeps at most this much of its file's name, and a random
// part of this many letters and digits.
constexpr std::size_t hidden_stem_max = 200;
constexpr std::size_t hidden_random_chars = 8;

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

// The temporary folders, in the order to try them: $TMPDIR when it is set,
// then /tmp (once, when the two are the same). Fills `out` and returns how
// many it holds.
int temporary_folders(const char* (&out)[2]);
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

// This user's own folder in the temporary folder parent_fd, for the copies
// of old contents that saves in place keep there: glyphmere-UID, made 0700
// first when `make` is set. Its name goes to `name` (name_bytes). Open for
// reading (so it can be listed) only when it is a real folder, this user's
// and private; -1 otherwise (one another user made ahead is left alone).
int own_temporary_folder(int parent_fd, bool make, char* name);
// A new private folder (0700) in parent_fd under a fresh random name,
// glyphmere-RANDOM, open for reading; its name goes to `name` (name_bytes).
// -1 when none can be made.
int make_private_folder(int parent_fd, char* name);

// Gives the finished file `temp` of the folder the first of `base`,
// `base`.1, `base`.2 ... up to .999 that nothing has yet, without replacing
// anything: a hard link, or a rename that refuses to replace where the file
// system has no hard links. True when it has one (its name in `taken`, and
// `temp` gone); false otherwise, `temp` kept.
bool take_numbered_name(int dir_fd, const char* temp, const char* base, char* taken);

// Gives the file `from` of the folder the name `to` unless something has it
// (errno EEXIST then): a hard link, or a rename that refuses to replace
// where the file system has no hard links.
bool give_new_name(int dir_fd, const char* from, const char* to);

// A rescued drawing's hidden name ends in .LENGTH-CHECKSUM.tmp: a copy left
// by a rescue that was killed before it took its name can be told whole.
std::uint32_t checksum(std::uint32_t sum, const std::uint8_t* bytes, std::size_t n);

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
    // A backup in a temporary folder is in a folder of this user's there
    // (backup_folder in backup_parent_fd), removed again once it is empty.
    int backup_parent_fd = -1;
    char backup_folder[name_bytes];
    bool in_place = false;
    bool made_target = false;  // a dangling link's file, created empty for the save
    long long old_size = 0;
    int backup_fd = -1;
    // After a failed save in place whose old content could not be put back:
    // `backup` is then the one whole copy of it.
    bool backup_kept = false;
    // Asked while the old content is copied aside (a big file takes long)
    // and while another process's lease keeps the file from being opened.
    bool (*cut_short)() = nullptr;
    // What begin_replace found in the target's folder that earlier saves,
    // killed part way, had left (null when it did not get that far).
    const KeptBackups* kept = nullptr;
    OutFile out;
};

// Starts replacing the file `name` (or creating it). An existing target is
// opened by its name as any program opens a file to write to it, so every
// check the kernel makes then applies: symbolic links are followed where it
// allows that (fs.protected_symlinks), another user's file in a shared
// sticky folder is refused where fs.protected_regular says so, and the
// permissions. It must be a regular file with a write permission bit (root
// included). A lease another process holds on it is waited out (the
// kernel's lease-break-time), asking cut_short meanwhile. Its owner, group,
// permission bits and extended attributes (ACLs among them) carry over, and
// a new file has no more than the old one had: never an ACL the folder would
// pass on to it where the old file had none. False when nothing can be
// written; nothing is left behind then.
bool begin_replace(Replacement& r, const char* name);
// Finishes the file: renames it over the target, or in place truncates and
// flushes the target and drops the copy of its old content. On any failure
// the target is left byte for byte as it was and nothing is left beside it
// (but `backup`, when backup_kept says so); false then.
bool finish_replace(Replacement& r);
