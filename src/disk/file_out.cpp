#include "disk/file_out.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "disk/text_out.h"

namespace {

// Room left in a hidden name for what follows the file's own name (the
// process id, the random part, a rescue's length and checksum, a suffix).
constexpr std::size_t max_stem = 200;
constexpr std::size_t random_chars = 8;

bool flush_buffer(OutFile& out) {
    if (!out.failed && out.used > 0 && !write_all(out.fd, out.buf.data(), out.used)) out.failed = true;
    out.used = 0;
    return !out.failed;
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool is_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Letters and digits from the kernel's random source; should it fail, from
// what differs between two calls of this process (still unpredictable
// enough to make a collision unlikely, and O_EXCL catches one).
void random_part(char* out) {
    static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uint8_t bytes[random_chars];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static std::uint64_t calls = 0;
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        std::uint64_t mix = (++calls * 0x9E3779B97F4A7C15ULL) ^ static_cast<std::uint64_t>(t.tv_nsec) ^
                            (static_cast<std::uint64_t>(getpid()) << 32);
        for (std::uint8_t& b : bytes) {
            mix ^= mix >> 29;
            mix *= 0xBF58476D1CE4E5B9ULL;
            b = static_cast<std::uint8_t>(mix >> 56);
        }
    }
    for (std::size_t i = 0; i < random_chars; ++i) out[i] = alphabet[bytes[i] % (sizeof alphabet - 1)];
}

// The parts of a hidden name .STEM.PID.RANDOM[.LENGTH-SUM].tmp.
struct HiddenName {
    const char* stem;
    std::size_t stem_len;
    long pid;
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

bool parse_hidden(const char* name, HiddenName& h) {
    const std::size_t len = std::strlen(name);
    if (len < 6 || name[0] != '.' || std::strcmp(name + len - 4, ".tmp") != 0) return false;
    std::size_t end = len - 4;
    std::size_t at = last_part(name, end);
    if (at == 0) return false;
    // LENGTH-SUM: digits, a dash, eight hexadecimal digits.
    h.rescue = false;
    if (const char* dash = static_cast<const char*>(std::memchr(name + at, '-', end - at))) {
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
        h.rescue = true;
        end = at - 1;
        at = last_part(name, end);
        if (at == 0) return false;
    }
    if (end - at != random_chars) return false;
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
    std::size_t n = std::strlen(base);
    if (n > max_stem) n = max_stem;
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

// Gives the file `from` of the folder the name `to` unless something has it.
bool give_new_name(int dir_fd, const char* from, const char* to) {
    if (linkat(dir_fd, from, dir_fd, to, 0) == 0) {
        unlinkat(dir_fd, from, 0);
        return true;
    }
    if (errno == EEXIST) return false;
    // Some file systems (FAT, some network ones) have no hard links.
    return renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE) == 0;
}

constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}();

mode_t creation_mask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// The new file gets the old one's extended attributes: ACLs
// (system.posix_acl_access), user.* and whatever else the old file shows.
// False when one cannot be given to it and is not already there.
bool copy_attributes(int from, int to) {
    static char names[65536], value[65536], have[65536];
    const ssize_t listed = flistxattr(from, names, sizeof names);
    if (listed < 0) return errno == ENOTSUP;
    for (ssize_t at = 0; at < listed; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        const char* name = names + at;
        const ssize_t n = fgetxattr(from, name, value, sizeof value);
        if (n < 0) {
            if (errno == ENODATA) continue;
            return false;
        }
        if (fsetxattr(to, name, value, static_cast<std::size_t>(n), 0) == 0) continue;
        // The system may have given the new file the same already (a
        // security label), and refuse to set it again.
        const ssize_t h = fgetxattr(to, name, have, sizeof have);
        if (h != n || std::memcmp(have, value, static_cast<std::size_t>(n)) != 0) return false;
    }
    return true;
}

// The name part of a path; a path ending in a slash has none.
const char* last_component(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// The folder part of `path` (with its last slash, so "/" stays the root)
// into dir, "" for a bare name. False when it does not fit.
bool folder_part(const char* path, char* dir) {
    const std::size_t len = static_cast<std::size_t>(last_component(path) - path);
    if (len >= path_bytes) return false;
    std::memcpy(dir, path, len);
    dir[len] = 0;
    return true;
}

bool usable_base(const char* base) {
    return *base && std::strcmp(base, ".") != 0 && std::strcmp(base, "..") != 0 && std::strlen(base) < name_bytes;
}

// The save failed or was refused: nothing of it stays.
bool drop(Replacement& r) {
    const int error = errno;
    close_fd(r.out.fd);
    if (r.temp[0] && r.dir_fd >= 0) unlinkat(r.dir_fd, r.temp, 0);
    r.temp[0] = 0;
    if (r.made_target && r.target_fd >= 0) {
        // Only the empty file made for a dangling link, if it is still that.
        struct stat mine, now;
        if (fstat(r.target_fd, &mine) == 0 && mine.st_size == 0 &&
            fstatat(r.dir_fd, r.base, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == mine.st_ino &&
            now.st_dev == mine.st_dev)
            unlinkat(r.dir_fd, r.base, 0);
    }
    close_fd(r.target_fd);
    close_fd(r.backup_fd);
    close_fd(r.dir_fd);
    close_fd(r.backup_dir_fd);
    errno = error;
    return false;
}

// Copies the old content, under a temporary name, into the folder dir_fd
// (whose path is `dir`), and names it .bak once all of it is on disk.
bool make_backup(Replacement& r, int dir_fd, const char* dir) {
    char temp[name_bytes];
    const int fd = create_hidden(dir_fd, r.base, ".tmp", temp);
    if (fd < 0) return false;
    const std::size_t stem = std::strlen(temp) - 4;
    std::memcpy(r.backup_name, temp, stem);
    std::memcpy(r.backup_name + stem, ".bak", 5);
    if (!copy_data(r.target_fd, fd, r.old_size, r.out.buf, r.cut_short) || !give_new_name(dir_fd, temp, r.backup_name)) {
        const int error = errno;
        close(fd);
        unlinkat(dir_fd, temp, 0);
        errno = error;
        return false;
    }
    sync_folder(dir_fd);
    r.backup_fd = fd;
    TextOut(r.backup, sizeof r.backup).add(*dir ? dir : ".").add("/").add(r.backup_name);
    return true;
}

// The file is written where it is, so that every name it has and its owner
// stay. Its old content goes to a backup first, beside it or else in the
// temporary folder (when the file's own folder takes no new file, or not
// one so big); without a backup nothing is written.
bool begin_in_place(Replacement& r, const char* real_dir) {
    struct stat st;
    if ((fcntl(r.target_fd, F_GETFL) & O_ACCMODE) != O_RDWR || fstat(r.target_fd, &st) != 0) return drop(r);
    r.in_place = true;
    r.old_size = st.st_size;
    r.out.failed = false;
    r.out.used = 0;
    if (!make_backup(r, r.dir_fd, real_dir)) {
        if (errno == EINTR && r.cut_short) return drop(r);
        const char* tmp = temporary_folder();
        r.backup_dir_fd = open_folder(tmp);
        if (r.backup_dir_fd < 0 || !make_backup(r, r.backup_dir_fd, tmp)) return drop(r);
    }
    // The new content starts at the beginning (looking for data moved the offset).
    if (lseek(r.target_fd, 0, SEEK_SET) != 0) return drop(r);
    r.out.fd = r.target_fd;
    r.target_fd = -1;
    return true;
}

bool finish_in_place(Replacement& r) {
    OutFile& out = r.out;
    bool written = flush_buffer(out);
    const off_t size = written ? lseek(out.fd, 0, SEEK_CUR) : -1;
    written = written && size >= 0 && ftruncate(out.fd, size) == 0 && fsync(out.fd) == 0;
    // The old content goes back when the new did not all arrive; should
    // even that fail, the backup stays where it is, the one whole copy.
    const bool whole = written || (ftruncate(out.fd, 0) == 0 && copy_data(r.backup_fd, out.fd, r.old_size, out.buf, nullptr));
    const bool closed = close(out.fd) == 0;
    out.fd = -1;
    close_fd(r.backup_fd);
    const int backup_dir = r.backup_dir_fd >= 0 ? r.backup_dir_fd : r.dir_fd;
    if (whole && closed)
        unlinkat(backup_dir, r.backup_name, 0);
    else
        r.backup_kept = true;
    close_fd(r.dir_fd);
    close_fd(r.backup_dir_fd);
    return written && closed;
}

// The target exists (target_fd open on it): works out the folder it is
// really in, then starts the save there.
bool begin_existing(Replacement& r) {
    struct stat st;
    // A read-only file stays protected, as it would against writing in place,
    // and root gets no exception; anything but a regular file is not ours to
    // replace.
    if (fstat(r.target_fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0) return drop(r);
    char proc[64];
    TextOut(proc, sizeof proc).add("/proc/self/fd/").add_number(static_cast<unsigned>(r.target_fd));
    const ssize_t n = readlink(proc, r.target, sizeof r.target - 1);
    if (n <= 0 || r.target[0] != '/') return drop(r);
    r.target[n] = 0;
    char dir[path_bytes];
    const char* base = last_component(r.target);
    if (!folder_part(r.target, dir) || !usable_base(base)) return drop(r);
    std::strcpy(r.base, base);
    r.dir_fd = open_folder(dir);
    struct stat there;
    // The folder must still hold the very file that was opened (else it was
    // renamed or removed meanwhile, " (deleted)" among them).
    if (r.dir_fd < 0 || fstatat(r.dir_fd, r.base, &there, AT_SYMLINK_NOFOLLOW) != 0 || there.st_ino != st.st_ino ||
        there.st_dev != st.st_dev)
        return drop(r);
    // The kernel says whether this process may write the file: opened anew
    // for it, through the descriptor, never through the name again.
    int fd = open(proc, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = open(proc, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return drop(r);
    close(r.target_fd);
    r.target_fd = fd;

    sweep_stale(r.dir_fd, r.base);
    if (const int tmp = open_folder(temporary_folder()); tmp >= 0) {
        sweep_stale(tmp, r.base);
        close(tmp);
    }

    // A rename would leave the other names with the old drawing.
    if (st.st_nlink > 1) return begin_in_place(r, dir);
    r.out.failed = false;
    r.out.used = 0;
    r.out.fd = create_hidden(r.dir_fd, r.base, ".tmp", r.temp);
    if (r.out.fd < 0) {
        // The folder takes no new file, but the file itself may be written.
        return (errno == EACCES || errno == EPERM) ? begin_in_place(r, dir) : drop(r);
    }
    // The new file must be the old one's in all but content; where it cannot
    // have its owner, group or attributes, the old file is kept and written
    // in place. It was made 0600, so nobody else could open it meanwhile; the
    // bits widen only once owner and group are set (which may clear set-id
    // bits), and the ACL comes last, as it rules the group bits.
    const auto back_to_in_place = [&r, &dir] {
        close_fd(r.out.fd);
        unlinkat(r.dir_fd, r.temp, 0);
        r.temp[0] = 0;
        return begin_in_place(r, dir);
    };
    if (fchown(r.out.fd, st.st_uid, st.st_gid) != 0) return back_to_in_place();
    if (fchmod(r.out.fd, st.st_mode & 07777) != 0) return drop(r);
    if (!copy_attributes(r.target_fd, r.out.fd)) return back_to_in_place();
    return true;
}

bool begin_new(Replacement& r, const char* name) {
    char dir[path_bytes];
    const char* base = last_component(name);
    if (!folder_part(name, dir) || !usable_base(base)) return false;
    std::strcpy(r.base, base);
    TextOut(r.target, sizeof r.target).add(name);
    r.dir_fd = open_folder(dir);
    if (r.dir_fd < 0) return false;
    sweep_stale(r.dir_fd, r.base);
    if (const int tmp = open_folder(temporary_folder()); tmp >= 0) {
        sweep_stale(tmp, r.base);
        close(tmp);
    }
    r.out.failed = false;
    r.out.used = 0;
    r.out.fd = create_hidden(r.dir_fd, r.base, ".tmp", r.temp);
    if (r.out.fd < 0) return drop(r);
    // The bits a file made straight under the name would have had.
    if (fchmod(r.out.fd, 0666 & ~creation_mask()) != 0) return drop(r);
    return true;
}

}  // namespace

bool write_all(int fd, const void* bytes, std::size_t n, off_t offset) {
    const auto* at = static_cast<const std::uint8_t*>(bytes);
    while (n > 0) {
        const ssize_t done = offset < 0 ? write(fd, at, n) : pwrite(fd, at, n, offset);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        at += done;
        n -= static_cast<std::size_t>(done);
        if (offset >= 0) offset += done;
    }
    return true;
}

const char* temporary_folder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

const char* process_id_text() {
    static pid_t made_for = 0;
    static char text[24];
    const pid_t pid = getpid();
    if (pid != made_for) {
        TextOut(text, sizeof text).add_number(static_cast<unsigned long long>(pid));
        made_for = pid;
    }
    return text;
}

int open_folder(const char* path) { return open(*path ? path : ".", O_PATH | O_DIRECTORY | O_CLOEXEC); }

void sync_folder(int dir_fd) {
    const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

int create_hidden(int dir_fd, const char* base, const char* tail, char* name) {
    std::size_t stem = std::strlen(base);
    if (stem > max_stem) stem = max_stem;
    // A fresh random part at each try: names another user made in advance
    // cannot all be guessed.
    for (int tries = 0; tries < 100; ++tries) {
        char random[random_chars];
        random_part(random);
        TextOut t(name, name_bytes);
        t.add(".").add(base, stem).add(".").add(process_id_text()).add(".").add(random, random_chars).add(tail);
        if (!t.fits()) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = openat(dir_fd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool take_numbered_name(int dir_fd, const char* temp, const char* base, char* taken) {
    for (unsigned n = 0; n <= 999; ++n) {
        TextOut t(taken, name_bytes);
        t.add(base);
        if (n > 0) t.add(".").add_number(n);
        if (!t.fits()) return false;
        if (give_new_name(dir_fd, temp, taken)) {
            sync_folder(dir_fd);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

std::uint32_t checksum(std::uint32_t sum, const std::uint8_t* bytes, std::size_t n) {
    std::uint32_t c = ~sum;
    for (std::size_t i = 0; i < n; ++i) c = crc_table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

void sweep_stale(int dir_fd, const char* base) {
    const int fd = openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat target;
    const bool has_target = fstatat(fd, base, &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(target.st_mode);
    // Read with the system call itself: opendir allocates, and the rescue
    // sweeps from a signal handler too.
    alignas(dirent64) static char entries[8192];
    for (ssize_t got; (got = getdents64(fd, entries, sizeof entries)) > 0;) {
        for (ssize_t at = 0; at < got;) {
            const auto* e = reinterpret_cast<const dirent64*>(entries + at);
            at += e->d_reclen;
            HiddenName h;
            if (!parse_hidden(e->d_name, h)) continue;
            const bool own_temp = !h.rescue && stem_is(h, base);
            const bool rescue_temp = h.rescue && stem_is(h, rescue_file_name);
            if (!(own_temp || rescue_temp) || !stale_and_ours(fd, e->d_name, h, own_temp && has_target ? &target : nullptr))
                continue;
            char taken[name_bytes];
            if (rescue_temp && rescue_is_whole(fd, e->d_name, h)) {
                take_numbered_name(fd, e->d_name, rescue_file_name, taken);
            } else {
                unlinkat(fd, e->d_name, 0);
            }
        }
    }
    close(fd);
}

bool copy_data(int from, int to, long long size, std::array<std::uint8_t, 4096>& buf, bool (*cut_short)()) {
    // All holes first; then only the stretches that hold data are copied.
    if (ftruncate(to, static_cast<off_t>(size)) != 0) return false;
    off_t at = 0;
    while (at < size) {
        off_t data = lseek(from, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // only a hole is left
        if (data < 0 && errno != EINVAL) return false;
        if (data < 0) data = at;  // a file system that cannot tell: all of it
        if (data >= size) break;
        off_t hole = lseek(from, data, SEEK_HOLE);
        if (hole < 0 || hole > size) hole = static_cast<off_t>(size);
        for (off_t pos = data; pos < hole;) {
            if (cut_short && cut_short()) {
                errno = EINTR;
                return false;
            }
            const std::size_t want = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(buf.size()), hole - pos));
            const ssize_t got = pread(from, buf.data(), want, pos);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                if (got == 0) errno = EIO;  // the file became shorter meanwhile
                return false;
            }
            if (!write_all(to, buf.data(), static_cast<std::size_t>(got), pos)) return false;
            pos += got;
        }
        at = hole;
    }
    return fsync(to) == 0;
}

void out_put(OutFile& out, const std::uint8_t* bytes, std::size_t n) {
    if (out.failed) return;
    if (out.used + n > out.buf.size()) {
        if (!flush_buffer(out)) return;
        if (n > out.buf.size()) {
            if (!write_all(out.fd, bytes, n)) out.failed = true;
            return;
        }
    }
    std::memcpy(out.buf.data() + out.used, bytes, n);
    out.used += n;
}

bool out_finish(OutFile& out) {
    bool ok = flush_buffer(out) && fsync(out.fd) == 0;
    ok = close(out.fd) == 0 && ok;
    out.fd = -1;
    return ok;
}

bool begin_replace(Replacement& r, const char* name) {
    r.in_place = r.made_target = r.backup_kept = false;
    r.dir_fd = r.target_fd = r.backup_fd = r.backup_dir_fd = r.out.fd = -1;
    r.temp[0] = r.backup[0] = r.backup_name[0] = r.target[0] = 0;
    if (!*name) return false;
    // The kernel follows the links, where it allows that.
    r.target_fd = open(name, O_PATH | O_CLOEXEC);
    if (r.target_fd >= 0) return begin_existing(r);
    if (errno != ENOENT) return false;
    struct stat st;
    if (lstat(name, &st) != 0 || !S_ISLNK(st.st_mode)) return begin_new(r, name);
    // A link to a file not there yet: the kernel makes that file, where it
    // lets this process follow the link, and the save replaces it. Should the
    // save fail, the empty file goes again.
    r.target_fd = open(name, O_RDWR | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (r.target_fd < 0) return false;
    struct stat made;
    r.made_target = fstat(r.target_fd, &made) == 0 && made.st_size == 0 && made.st_uid == geteuid();
    return begin_existing(r);
}

bool finish_replace(Replacement& r) {
    if (r.in_place) return finish_in_place(r);
    const bool ok = out_finish(r.out) && renameat(r.dir_fd, r.temp, r.dir_fd, r.base) == 0;
    if (!ok) return drop(r);
    r.temp[0] = 0;
    sync_folder(r.dir_fd);
    close_fd(r.target_fd);
    close_fd(r.dir_fd);
    return true;
}
