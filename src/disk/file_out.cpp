#include "disk/file_out.h"

#include <fcntl.h>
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

#include "disk/leftovers.h"
#include "disk/text_out.h"

namespace {

// How long a lease another process holds on the target may keep the save
// from opening it: longer than the kernel lets a lease holder take
// (lease-break-time, 45 s by default), after which the kernel breaks it.
constexpr long lease_wait_ms = 60'000;

bool flush_buffer(OutFile& out) {
    if (!out.failed && out.used > 0 && !write_all(out.fd, out.buf.data(), out.used)) out.failed = true;
    out.used = 0;
    return !out.failed;
}

void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Letters and digits from the kernel's random source; should it fail, from
// what differs between two calls of this process (still unpredictable
// enough to make a collision unlikely, and O_EXCL catches one).
void random_part(char* out) {
    static constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::uint8_t bytes[hidden_random_chars];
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
    for (std::size_t i = 0; i < hidden_random_chars; ++i) out[i] = alphabet[bytes[i] % (sizeof alphabet - 1)];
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

// The backup of a save in place is no longer needed: it goes, and so does
// the folder of this user's that held it in a temporary folder, once empty.
void remove_backup(Replacement& r) {
    unlinkat(r.backup_dir_fd >= 0 ? r.backup_dir_fd : r.dir_fd, r.backup_name, 0);
    if (r.backup_parent_fd >= 0) unlinkat(r.backup_parent_fd, r.backup_folder, AT_REMOVEDIR);
}

// The save failed or was refused: nothing of it stays.
bool drop(Replacement& r) {
    const int error = errno;
    close_fd(r.out.fd);
    if (r.temp[0] && r.dir_fd >= 0) unlinkat(r.dir_fd, r.temp, 0);
    r.temp[0] = 0;
    if (r.backup_fd >= 0) remove_backup(r);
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
    close_fd(r.backup_parent_fd);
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

// Where the file's own folder takes no backup: this user's own folder in a
// temporary folder (the one place a later save looks for what a killed save
// left there), else a fresh private folder there. False when none takes it.
bool back_up_in_temporary_folder(Replacement& r) {
    const char* tmps[2];
    const int n = temporary_folders(tmps);
    for (int i = 0; i < n; ++i) {
        const int parent = open_folder(tmps[i]);
        if (parent < 0) continue;
        for (const bool fresh : {false, true}) {
            char folder[name_bytes];
            const int fd = fresh ? make_private_folder(parent, folder) : own_temporary_folder(parent, true, folder);
            if (fd < 0) continue;
            char path[path_bytes];
            TextOut(path, sizeof path).add(tmps[i]).add("/").add(folder);
            if (make_backup(r, fd, path)) {
                r.backup_dir_fd = fd;
                r.backup_parent_fd = parent;
                std::strcpy(r.backup_folder, folder);
                return true;
            }
            const int error = errno;
            close(fd);
            unlinkat(parent, folder, AT_REMOVEDIR);
            errno = error;
            if (error == EINTR && r.cut_short) {
                close(parent);
                return false;
            }
        }
        close(parent);
    }
    return false;
}

// The file is written where it is, so that every name it has and its owner
// stay. Its old content goes to a backup first, beside it or else in a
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
        if (!back_up_in_temporary_folder(r)) return drop(r);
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
    if (whole && closed)
        remove_backup(r);
    else
        r.backup_kept = true;
    close_fd(r.dir_fd);
    close_fd(r.backup_dir_fd);
    close_fd(r.backup_parent_fd);
    return written && closed;
}

// A read-only file stays protected, as it would against writing in place,
// and root gets no exception; anything but a regular file is not ours to
// replace.
bool replaceable(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0; }

// Opens the file `name` to write to it the way any program does, O_CREAT
// included: only such an open gets every check the kernel makes
// (fs.protected_regular judges opens that may create). Without blocking:
// another process's lease would keep the open waiting, the stop signals
// held off, until the kernel breaks it; the lease is waited out here
// instead, asking cut_short between tries.
int open_to_write(const char* name, bool (*cut_short)()) {
    constexpr int how = O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (long waited = 0;; waited += 10) {
        int fd = open(name, O_RDWR | how, 0666);
        if (fd < 0 && errno == EACCES) fd = open(name, O_WRONLY | how, 0666);
        if (fd >= 0 || errno != EWOULDBLOCK || waited >= lease_wait_ms) return fd;
        if (cut_short && cut_short()) {
            errno = EINTR;
            return -1;
        }
        const timespec pause{0, 10'000'000};
        nanosleep(&pause, nullptr);
    }
}

// The new file gets exactly the old one's permissions: where the old file
// has no ACL, none that the folder's default ACL gave the new one stays.
bool drop_inherited_acl(int old_fd, int new_fd) {
    static constexpr char acl[] = "system.posix_acl_access";
    if (fgetxattr(old_fd, acl, nullptr, 0) >= 0 || (errno != ENODATA && errno != ENOTSUP)) return true;
    return fremovexattr(new_fd, acl) == 0 || errno == ENODATA || errno == ENOTSUP;
}

// The target exists (target_fd open on it to be written): works out the
// folder it is really in, then starts the save there.
bool begin_existing(Replacement& r) {
    struct stat st;
    if (fstat(r.target_fd, &st) != 0 || !replaceable(st)) return drop(r);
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
    r.kept = &keep_dead_backups_in(r.dir_fd, dir, r.base);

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
    // in place. It was made 0600, so nobody else could open it meanwhile.
    // Owner and group come first (setting them may clear set-id bits), then
    // the ACL, which states the old file's rights whole, then the bits: they
    // widen last, once no right is wider than the old file gives.
    const auto back_to_in_place = [&r, &dir] {
        close_fd(r.out.fd);
        unlinkat(r.dir_fd, r.temp, 0);
        r.temp[0] = 0;
        return begin_in_place(r, dir);
    };
    if (fchown(r.out.fd, st.st_uid, st.st_gid) != 0) return back_to_in_place();
    if (!copy_attributes(r.target_fd, r.out.fd) || !drop_inherited_acl(r.target_fd, r.out.fd))
        return back_to_in_place();
    if (fchmod(r.out.fd, st.st_mode & 07777) != 0) return drop(r);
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
    r.kept = &keep_dead_backups_in(r.dir_fd, dir, r.base);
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

int temporary_folders(const char* (&out)[2]) {
    const char* tmp = std::getenv("TMPDIR");
    int n = 0;
    if (tmp && *tmp && std::strcmp(tmp, "/tmp") != 0 && std::strcmp(tmp, "/tmp/") != 0) out[n++] = tmp;
    out[n++] = "/tmp";
    return n;
}

namespace {

// A folder of this user's: a real folder (never a link), private.
int open_own_folder(int parent_fd, const char* name) {
    const int fd = openat(parent_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0) return fd;
    close(fd);
    errno = EEXIST;
    return -1;
}

}  // namespace

int own_temporary_folder(int parent_fd, bool make, char* name) {
    TextOut(name, name_bytes).add("glyphmere-").add_number(geteuid());
    if (make && mkdirat(parent_fd, name, 0700) != 0 && errno != EEXIST) return -1;
    return open_own_folder(parent_fd, name);
}

int make_private_folder(int parent_fd, char* name) {
    for (int tries = 0; tries < 100; ++tries) {
        char random[hidden_random_chars];
        random_part(random);
        TextOut(name, name_bytes).add("glyphmere-").add(random, hidden_random_chars);
        if (mkdirat(parent_fd, name, 0700) == 0) return open_own_folder(parent_fd, name);
        if (errno != EEXIST) return -1;
    }
    return -1;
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
    if (stem > hidden_stem_max) stem = hidden_stem_max;
    // A fresh random part at each try: names another user made in advance
    // cannot all be guessed.
    for (int tries = 0; tries < 100; ++tries) {
        char random[hidden_random_chars];
        random_part(random);
        TextOut t(name, name_bytes);
        t.add(".").add(base, stem).add(".").add(process_id_text()).add(".").add(random, hidden_random_chars).add(tail);
        if (!t.fits()) {
            errno = ENAMETOOLONG;
            return -1;
        }
        const int fd = openat(dir_fd, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool give_new_name(int dir_fd, const char* from, const char* to) {
    if (linkat(dir_fd, from, dir_fd, to, 0) == 0) {
        unlinkat(dir_fd, from, 0);
        return true;
    }
    if (errno == EEXIST) return false;
    // Some file systems (FAT, some network ones) have no hard links.
    return renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE) == 0;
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
    r.dir_fd = r.target_fd = r.backup_fd = r.backup_dir_fd = r.backup_parent_fd = r.out.fd = -1;
    r.temp[0] = r.backup[0] = r.backup_name[0] = r.backup_folder[0] = r.target[0] = 0;
    r.kept = nullptr;
    if (!*name) return false;
    // What the name is, before it is opened to be written: the kernel
    // follows the links, where it allows that, and nothing but a file with a
    // write bit is opened (never a device or a FIFO).
    struct stat was;
    const bool existed = stat(name, &was) == 0;
    if (existed) {
        if (!replaceable(was)) return false;
    } else {
        if (errno != ENOENT) return false;
        // A link to a file not there yet: the kernel makes that file, where
        // it lets this process follow the link, and the save replaces it.
        // Should the save fail, the empty file goes again.
        if (lstat(name, &was) != 0 || !S_ISLNK(was.st_mode)) return begin_new(r, name);
    }
    r.target_fd = open_to_write(name, r.cut_short);
    if (r.target_fd < 0) return false;
    struct stat now;
    // (Or the file went between the two opens, and this one made it anew.)
    r.made_target = fstat(r.target_fd, &now) == 0 && now.st_size == 0 && now.st_uid == geteuid() &&
                    (!existed || now.st_ino != was.st_ino || now.st_dev != was.st_dev);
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
