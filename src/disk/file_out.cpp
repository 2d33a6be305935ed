#include "disk/file_out.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool flush_buffer(OutFile& out) {
    if (!out.failed && out.used > 0 && !write_all(out.fd, out.buf.data(), out.used)) out.failed = true;
    out.used = 0;
    return !out.failed;
}

// Follows symbolic links from `name` until `path` names something that is
// not a link (or does not exist yet). A relative link is read from the
// directory the link is in.
bool resolve_links(const char* name, char* path) {
    if (std::strlen(name) >= path_bytes) return false;
    std::strcpy(path, name);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[path_bytes];
        const ssize_t n = readlink(path, link, sizeof link - 1);
        if (n <= 0) return false;
        link[n] = 0;
        const char* slash = std::strrchr(path, '/');
        const std::size_t dir_len = link[0] == '/' || !slash ? 0 : static_cast<std::size_t>(slash - path + 1);
        if (dir_len + static_cast<std::size_t>(n) >= path_bytes) return false;
        std::memcpy(path + dir_len, link, static_cast<std::size_t>(n) + 1);
    }
    return false;  // a loop of links
}

std::size_t dir_length(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? static_cast<std::size_t>(slash - path + 1) : 0;
}

// The folder of `path` ("." for a bare name), into dir.
void folder_of(const char* path, char* dir) {
    const std::size_t len = dir_length(path);
    if (len == 0) {
        std::strcpy(dir, ".");
    } else {
        std::memcpy(dir, path, len);
        dir[len] = 0;
    }
}

// `dir` + "." + the name part of `target` + "." + pid + "." + n + `suffix`,
// the hidden name the save's own files go under.
bool hidden_name(char* out, const char* dir, std::size_t dir_len, const char* target, int n, const char* suffix) {
    const char* base = target + dir_length(target);
    const int len = std::snprintf(out, path_bytes, "%.*s.%.64s.%ld.%d%s", static_cast<int>(dir_len), dir, base,
                                  static_cast<long>(getpid()), n, suffix);
    return len >= 0 && static_cast<std::size_t>(len) < path_bytes;
}

// Creates a new hidden file for `target` in the folder `dir` (dir_len bytes
// of it, ending in a slash, or none for the current one) with the first free
// number. `path` gets its name.
bool create_hidden(OutFile& out, char* path, const char* dir, std::size_t dir_len, const char* target,
                   const char* suffix, mode_t mode) {
    for (int n = 0; n < 100; ++n) {
        if (!hidden_name(path, dir, dir_len, target, n, suffix)) return false;
        out.failed = false;
        out.used = 0;
        // Read and write: a backup is read back when the old content returns.
        out.fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (out.fd >= 0) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

// Copies `size` bytes from the start of `from` to the start of `to`
// through the buffer, then cuts `to` to that size and flushes it to disk.
bool copy_whole(int from, int to, long long size, std::array<std::uint8_t, 4096>& buf) {
    long long done = 0;
    while (done < size) {
        const ssize_t got = pread(from, buf.data(), buf.size(), static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        if (!write_all(to, buf.data(), static_cast<std::size_t>(got), static_cast<off_t>(done))) return false;
        done += got;
    }
    return ftruncate(to, static_cast<off_t>(size)) == 0 && fsync(to) == 0;
}

// A name of the form .NAME.PID.N.tmp whose process is gone.
bool stale_temp(const char* name) {
    const std::size_t len = std::strlen(name);
    if (name[0] != '.' || len < 10 || std::strcmp(name + len - 4, ".tmp") != 0) return false;
    std::size_t i = len - 4;
    const std::size_t n_end = i;
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
    if (i == n_end || i == 0 || name[i - 1] != '.') return false;
    const std::size_t pid_end = --i;
    while (i > 0 && name[i - 1] >= '0' && name[i - 1] <= '9') --i;
    if (i == pid_end || i < 3 || name[i - 1] != '.' || pid_end - i > 9) return false;
    const long pid = std::strtol(name + i, nullptr, 10);
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// The file is written where it is, so that every name it has and its owner
// stay. Its old content goes to a backup first, beside it or else in the
// temporary folder; without a backup nothing is written.
bool begin_in_place(Replacement& r) {
    const int fd = open(r.target, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return false;
    }
    r.in_place = true;
    r.old_size = st.st_size;
    OutFile& b = r.out;  // its buffer is free until the new content starts
    bool made = create_hidden(b, r.backup, r.target, dir_length(r.target), r.target, ".bak", 0600);
    if (!made) {
        char dir[path_bytes];
        const int len = std::snprintf(dir, sizeof dir, "%s/", temporary_folder());
        made = len > 0 && static_cast<std::size_t>(len) < sizeof dir &&
               create_hidden(b, r.backup, dir, static_cast<std::size_t>(len), r.target, ".bak", 0600);
    }
    if (!made) {
        close(fd);
        return false;
    }
    r.backup_fd = b.fd;
    if (!copy_whole(fd, r.backup_fd, r.old_size, b.buf)) {
        close(r.backup_fd);
        unlink(r.backup);
        close(fd);
        return false;
    }
    r.out.fd = fd;
    r.out.failed = false;
    r.out.used = 0;
    return true;
}

bool finish_in_place(Replacement& r) {
    OutFile& out = r.out;
    bool ok = flush_buffer(out);
    const off_t size = ok ? lseek(out.fd, 0, SEEK_CUR) : -1;
    ok = ok && size >= 0 && ftruncate(out.fd, size) == 0 && fsync(out.fd) == 0;
    // The old content goes back when the new did not all arrive; should
    // even that fail, the backup stays where it is, the one whole copy.
    const bool restored = ok || copy_whole(r.backup_fd, out.fd, r.old_size, out.buf);
    ok = close(out.fd) == 0 && ok;
    out.fd = -1;
    close(r.backup_fd);
    r.backup_fd = -1;
    if (restored) unlink(r.backup);
    return ok;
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

void sync_directory(const char* path) {
    char dir[path_bytes];
    folder_of(path, dir);
    const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool create_hidden_beside(OutFile& out, char* path, const char* name, const char* suffix) {
    return create_hidden(out, path, name, dir_length(name), name, suffix, 0666);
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

bool take_new_name(const char* temp, const char* name) {
    if (link(temp, name) == 0) {
        unlink(temp);
        return true;
    }
    if (errno == EEXIST) return false;
    // Some file systems (FAT, some network ones) have no hard links.
    return renameat2(AT_FDCWD, temp, AT_FDCWD, name, RENAME_NOREPLACE) == 0;
}

void remove_stale_temps(const char* path) {
    char dir[path_bytes];
    folder_of(path, dir);
    DIR* d = opendir(dir);
    if (!d) return;
    while (const dirent* e = readdir(d)) {
        struct stat st;
        if (stale_temp(e->d_name) && fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            unlinkat(dirfd(d), e->d_name, 0);
    }
    closedir(d);
}

bool begin_replace(Replacement& r, const char* name) {
    r.in_place = false;
    r.backup_fd = -1;
    if (!*name || !resolve_links(name, r.target)) return false;
    struct stat st;
    const bool exists = stat(r.target, &st) == 0;
    // A read-only file stays protected, as it would against writing in place,
    // and root gets no exception; anything but a regular file is not ours to
    // replace.
    if (exists && (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 || access(r.target, W_OK) != 0)) return false;
    remove_stale_temps(r.target);

    // A rename would leave the other names with the old drawing.
    if (exists && st.st_nlink > 1) return begin_in_place(r);
    if (!create_hidden_beside(r.out, r.temp, r.target, ".tmp")) {
        // The folder takes no new file, but the file itself may be written.
        return exists && (errno == EACCES || errno == EPERM) && begin_in_place(r);
    }
    if (!exists) return true;
    // The new file must be the old one's in all but content; where it cannot
    // have its owner or group, the old file is kept and written in place.
    // The bits go on after the owner, which may clear set-id bits.
    if (fchown(r.out.fd, st.st_uid, st.st_gid) != 0) {
        close(r.out.fd);
        unlink(r.temp);
        return begin_in_place(r);
    }
    if (fchmod(r.out.fd, st.st_mode & 07777) != 0) {
        close(r.out.fd);
        unlink(r.temp);
        return false;
    }
    return true;
}

bool finish_replace(Replacement& r) {
    if (r.in_place) return finish_in_place(r);
    if (!out_finish(r.out) || std::rename(r.temp, r.target) != 0) {
        unlink(r.temp);
        return false;
    }
    sync_directory(r.target);
    return true;
}
