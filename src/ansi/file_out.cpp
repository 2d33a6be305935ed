#include "ansi/file_out.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool write_all(int fd, const std::uint8_t* bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t done = write(fd, bytes, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return false;
        bytes += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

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

// A rename is on disk only once its directory is; a failure here leaves the
// new file in place, so it is not reported.
void sync_directory(const char* path) {
    char dir[path_bytes];
    const std::size_t len = dir_length(path);
    if (len == 0) {
        std::strcpy(dir, ".");
    } else {
        std::memcpy(dir, path, len);
        dir[len] = 0;
    }
    const int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

bool open_new(OutFile& out, const char* name) {
    out.failed = false;
    out.used = 0;
    out.fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    return out.fd >= 0;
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
    if (!*name || !resolve_links(name, r.target)) return false;
    struct stat st;
    const bool exists = stat(r.target, &st) == 0;
    // A read-only file stays protected, as it would against writing in place;
    // anything but a regular file is not ours to replace.
    if (exists && (!S_ISREG(st.st_mode) || access(r.target, W_OK) != 0)) return false;

    const std::size_t dir_len = dir_length(r.target);
    const char* base = r.target + dir_len;
    for (int n = 0;; ++n) {
        const int len = std::snprintf(r.temp, sizeof r.temp, "%.*s.%.64s.%ld.%d.tmp", static_cast<int>(dir_len),
                                      r.target, base, static_cast<long>(getpid()), n);
        if (len < 0 || static_cast<std::size_t>(len) >= sizeof r.temp) return false;
        if (open_new(r.out, r.temp)) break;
        if (errno != EEXIST || n == 99) return false;
    }
    if (exists && fchmod(r.out.fd, st.st_mode & 07777) != 0) {
        close(r.out.fd);
        unlink(r.temp);
        return false;
    }
    return true;
}

bool finish_replace(Replacement& r) {
    if (!out_finish(r.out) || std::rename(r.temp, r.target) != 0) {
        unlink(r.temp);
        return false;
    }
    sync_directory(r.target);
    return true;
}
