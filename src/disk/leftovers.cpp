#include "disk/leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "disk/text_out.h"

namespace {

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The parts of a hidden name .STEM.PID.RANDOM[.LENGTH-SUM].tmp or
// .STEM.PID.RANDOM.bak.
struct HiddenName {
    const char* stem;
    std::size_t stem_len;
    long pid;
    bool backup;  // a copy of an old content (.bak)
    bool rescue;  // has the length and checksum of a rescued drawing
    unsigned long long length;
    std::uint32_t sum;
};

// Splits off the last ".part" before `end`: its start, or 0 when there is none.
std::size_t last_part(const char* name, std::size_t end) {
    std::size_t dot = end;
    while (dot > 1 && name[dot - 1] != '.') --dot;
    return dot > 1 ? dot : 0;
}

// LENGTH-SUM: digits, a dash, eight hexadecimal digits, in name[at, end).
bool parse_check(const char* name, std::size_t at, std::size_t end, HiddenName& h) {
    const char* dash = static_cast<const char*>(std::memchr(name + at, '-', end - at));
    if (!dash) return false;
    const std::size_t d = static_cast<std::size_t>(dash - name);
    if (d == at || d - at > 20 || end - d - 1 != 8) return false;
    h.length = 0;
    for (std::size_t i = at; i < d; ++i) {
        if (!is_digit(name[i])) return false;
        h.length = h.length * 10 + static_cast<unsigned>(name[i] - '0');
    }
    h.sum = 0;
    for (std::size_t i = d + 1; i < end; ++i) {
        const char c = name[i];
        const int v = is_digit(c) ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) return false;
        h.sum = h.sum << 4 | static_cast<std::uint32_t>(v);
    }
    return true;
}

bool parse_hidden(const char* name, HiddenName& h) {
    const std::size_t len = std::strlen(name);
    if (len < 6 || name[0] != '.') return false;
    h.backup = std::strcmp(name + len - 4, ".bak") == 0;
    if (!h.backup && std::strcmp(name + len - 4, ".tmp") != 0) return false;
    std::size_t end = len - 4;
    std::size_t at = last_part(name, end);
    if (at == 0) return false;
    h.rescue = !h.backup && std::memchr(name + at, '-', end - at) != nullptr;
    if (h.rescue) {
        if (!parse_check(name, at, end, h)) return false;
        end = at - 1;
        at = last_part(name, end);
        if (at == 0) return false;
    }
    if (end - at != hidden_random_chars) return false;
    for (std::size_t i = at; i < end; ++i)
        if (!is_alnum(name[i])) return false;
    end = at - 1;
    at = last_part(name, end);
    if (at == 0 || end == at || end - at > 10) return false;
    h.pid = 0;
    for (std::size_t i = at; i < end; ++i) {
        if (!is_digit(name[i])) return false;
        h.pid = h.pid * 10 + (name[i] - '0');
    }
    h.stem = name + 1;
    h.stem_len = at - 2;
    return h.stem_len > 0 && h.pid > 0;
}

bool stem_is(const HiddenName& h, const char* base) {
    const std::size_t n = std::min(std::strlen(base), hidden_stem_max);
    return h.stem_len == n && std::memcmp(h.stem, base, n) == 0;
}

// A hidden file of ours whose process has gone: this user's, or one that
// has the owner and group of the file it stands for (`owner`, when there is
// one), as a save gives the new file of another user's before it renames it.
bool stale_and_ours(int dir_fd, const char* name, const HiddenName& h, const struct stat* owner) {
    struct stat st;
    if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    const bool ours = st.st_uid == geteuid() || (owner && st.st_uid == owner->st_uid && st.st_gid == owner->st_gid);
    if (!ours) return false;
    if (h.pid == getpid()) return false;
    return kill(static_cast<pid_t>(h.pid), 0) != 0 && errno == ESRCH;
}

// Whether the rescued drawing left under `name` is all there.
bool rescue_is_whole(int dir_fd, const char* name, const HiddenName& h) {
    const int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool whole = fstat(fd, &st) == 0 && static_cast<unsigned long long>(st.st_size) == h.length;
    std::uint32_t sum = 0;
    static std::uint8_t block[4096];
    for (ssize_t got; whole && (got = read(fd, block, sizeof block)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) whole = false;
        else sum = checksum(sum, block, static_cast<std::size_t>(got));
    }
    close(fd);
    return whole && sum == h.sum;
}

// Calls `each` with every hidden name of ours in the folder dir_fd, the
// folder open for reading as `fd`. Read with the system call itself:
// opendir allocates.
template <typename Each>
void each_hidden(int dir_fd, Each each) {
    const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    alignas(dirent64) static char entries[8192];
    for (ssize_t got; (got = getdents64(fd, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(entries + at);
            at += e->d_reclen;
            HiddenName h;
            if (parse_hidden(e->d_name, h)) each(fd, e->d_name, h);
        }
    }
    close(fd);
}

// A hidden temporary file of a killed save of this user in dir_fd: of
// `base` and of rescues, or every one when base is null (a folder of this
// user's own, which holds nothing else), is removed; a whole rescue takes
// its name. `target` is base's file when it is a regular one.
void clear_temp(int fd, const char* name, const HiddenName& h, const char* base, const struct stat* target) {
    const bool own_temp = !h.rescue && (!base || stem_is(h, base));
    const bool rescue_temp = h.rescue && stem_is(h, rescue_file_name);
    if (!(own_temp || rescue_temp) || !stale_and_ours(fd, name, h, own_temp ? target : nullptr)) return;
    char taken[name_bytes];
    if (rescue_temp && rescue_is_whole(fd, name, h))
        take_numbered_name(fd, name, rescue_file_name, taken);
    else
        unlinkat(fd, name, 0);
}

// ---- comparing contents --------------------------------------------------

std::uint8_t block_a[4096], block_b[4096];

bool read_whole(int fd, std::uint8_t* buf, std::size_t n, off_t at) {
    while (n > 0) {
        const ssize_t got = pread(fd, buf, n, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        buf += got, n -= static_cast<std::size_t>(got), at += got;
    }
    return true;
}

// Where the next stretch of data from `at` begins; `end` when only a hole
// is left; -1 when the file system cannot tell.
off_t next_data(int fd, off_t at, off_t end) {
    const off_t data = lseek(fd, at, SEEK_DATA);
    if (data < 0) return errno == ENXIO ? end : -1;
    return std::min(data, end);
}

// Whether two open regular files hold the same bytes. Only their stretches
// of data are read, so a sparse file of many gigabytes is quick to compare;
// files whose holes lie differently count as different (a copy is then
// kept that was not needed, never one lost).
bool same_content(int a, int b) {
    struct stat sa, sb;
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || !S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) ||
        sa.st_size != sb.st_size)
        return false;
    const off_t size = sa.st_size;
    for (off_t at = 0; at < size;) {
        off_t from = next_data(a, at, size), to = size;
        const off_t other = next_data(b, at, size);
        if (from < 0 || other < 0) {
            from = at;  // no way to tell holes from data: all of it
        } else {
            if (from != other) return false;
            if (from >= size) return true;
            to = lseek(a, from, SEEK_HOLE);
            const off_t other_to = lseek(b, from, SEEK_HOLE);
            if (to < 0 || other_to < 0) to = size;
            else if (to != other_to) return false;
            to = std::min(to, size);
        }
        for (off_t pos = from; pos < to;) {
            const std::size_t n = static_cast<std::size_t>(std::min<off_t>(sizeof block_a, to - pos));
            if (!read_whole(a, block_a, n, pos) || !read_whole(b, block_b, n, pos) ||
                std::memcmp(block_a, block_b, n) != 0)
                return false;
            pos += static_cast<off_t>(n);
        }
        at = to;
    }
    return true;
}

enum class Compared { same, different, missing };

Compared compare_with(int dir_fd, const char* other, int fd) {
    const int ofd = openat(dir_fd, other, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (ofd < 0) return errno == ENOENT ? Compared::missing : Compared::different;
    const bool same = same_content(fd, ofd);
    close(ofd);
    return same ? Compared::same : Compared::different;
}

// ---- keeping old contents ------------------------------------------------

KeptBackups kept;
TextOut kept_lines(kept.lines, sizeof kept.lines);
char first_stem[name_bytes], first_taken[name_bytes];

void tell_kept(const char* dir, const char* stem, const char* taken) {
    if (kept.count++ == 0) {
        std::strcpy(first_stem, stem);
        std::strcpy(first_taken, taken);
    }
    // Names of folders come from the environment or what was typed: a byte
    // that would steer the terminal is shown, not sent.
    kept_lines.add("glyphmere: a save of ").add_escaped(stem).add(" was cut short; its old content is kept in ");
    if (*dir) kept_lines.add_escaped(dir).add(dir[std::strlen(dir) - 1] == '/' ? "" : "/");
    kept_lines.add_escaped(taken).add("\n");
}

// The dead save's copy `name` of the old content of `stem`, in dir_fd: a
// name of its own, unless that content is already there.
void keep_one(int dir_fd, const char* dir, const char* name, const HiddenName& h, bool beside_its_file) {
    char stem[name_bytes];
    std::memcpy(stem, h.stem, h.stem_len);
    stem[h.stem_len] = 0;
    const int fd = openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return;
    // Killed before it wrote, or once it had put the old content back.
    if (beside_its_file && compare_with(dir_fd, stem, fd) == Compared::same) {
        unlinkat(dir_fd, name, 0);
        close(fd);
        return;
    }
    char taken[name_bytes];
    for (unsigned n = 0; n <= 999; ++n) {
        TextOut t(taken, sizeof taken);
        t.add(stem).add(".bak");
        if (n > 0) t.add(".").add_number(n);
        if (!t.fits()) break;
        const Compared c = compare_with(dir_fd, taken, fd);
        if (c == Compared::same) {
            unlinkat(dir_fd, name, 0);
            break;
        }
        if (c == Compared::different) continue;
        if (give_new_name(dir_fd, name, taken)) {
            sync_folder(dir_fd);
            tell_kept(dir, stem, taken);
            break;
        }
        if (errno != EEXIST) break;
    }
    close(fd);
}

// One listing of the folder: copies of old contents kept, and when `sweep`
// the temporary files cleared (see clear_temp for base).
void tidy_folder(int dir_fd, const char* dir, bool beside_their_files, bool sweep, const char* base) {
    struct stat target;
    const bool has_target =
        base && fstatat(dir_fd, base, &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(target.st_mode);
    each_hidden(dir_fd, [&](int fd, const char* name, const HiddenName& h) {
        if (h.backup) {
            if (stale_and_ours(fd, name, h, nullptr)) keep_one(fd, dir, name, h, beside_their_files);
        } else if (sweep) {
            clear_temp(fd, name, h, base, has_target ? &target : nullptr);
        }
    });
}

}  // namespace

const KeptBackups& keep_dead_backups_in(int dir_fd, const char* dir, const char* sweep_base) {
    kept.count = 0;
    kept.row[0] = 0;
    kept_lines = TextOut(kept.lines, sizeof kept.lines);
    tidy_folder(dir_fd, dir, true, sweep_base != nullptr, sweep_base);
    // Where saves in place keep the old content when the file's own folder
    // takes none: only this user's own folder there is looked at, never the
    // whole temporary folder.
    const char* tmps[2];
    const int n = temporary_folders(tmps);
    for (int i = 0; i < n; ++i) {
        const int parent = open_folder(tmps[i]);
        if (parent < 0) continue;
        char own[name_bytes];
        if (const int fd = own_temporary_folder(parent, false, own); fd >= 0) {
            char path[path_bytes];
            TextOut(path, sizeof path).add(tmps[i]).add("/").add(own);
            tidy_folder(fd, path, false, true, nullptr);
            close(fd);
        }
        close(parent);
    }
    if (kept.count > 0) {
        TextOut row(kept.row, sizeof kept.row);
        row.add("A save of ").add(first_stem).add(" was cut short: its old content is ").add(first_taken);
        if (kept.count > 1) row.add(" (and ").add_number(static_cast<unsigned>(kept.count - 1)).add(" more)");
    }
    return kept;
}

const KeptBackups& keep_dead_backups(const char* file_name) {
    char dir[path_bytes];
    TextOut t(dir, sizeof dir);
    if (const char* slash = std::strrchr(file_name, '/')) t.add(file_name, static_cast<std::size_t>(slash - file_name) + 1);
    kept.count = 0;
    kept.row[0] = kept.lines[0] = 0;
    if (!t.fits()) return kept;
    const int dir_fd = open_folder(dir);
    if (dir_fd < 0) return kept;
    const KeptBackups& k = keep_dead_backups_in(dir_fd, dir, nullptr);
    close(dir_fd);
    return k;
}
