// Preloaded into the crash-point harness (LD_PRELOAD): every file call the
// program makes once the harness has armed the shim is counted, and the one
// the test chose is where the program is killed or the call fails.
//
//   GLYPHMERE_SHIM=count:PATH         each call's name (and "bytes" for one
//                                     that moves bytes) on a line of PATH
//   GLYPHMERE_SHIM=before:N           SIGKILL instead of the Nth call
//   GLYPHMERE_SHIM=half:N             the Nth call moves half its bytes, then SIGKILL
//   GLYPHMERE_SHIM=after:N            the Nth call is made, then SIGKILL
//   GLYPHMERE_SHIM=fail:N:ERRNO       the Nth call fails with ERRNO
//   GLYPHMERE_SHIM=fail-from:N:ERRNO  the Nth call and every one after it fail
//   GLYPHMERE_SHIM=signal:N:SIGNAL    the signal (a crash: SIGSEGV, SIGABRT)
//                                     is raised instead of the Nth call
//
// Only the functions of the C library are replaced; nothing of the program's
// is known here. Everything goes through the next definition (the C
// library's) when the shim is not armed.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

enum class Action { none, count, before, half, after, fail, fail_from, signal };

Action action = Action::none;
long target = 0;
int fail_errno = EIO;  // or the signal to raise
int log_fd = -1;
long calls = 0;
bool armed = false;

void log_line(const char* name, bool bytes) {
    char line[64];
    size_t n = strlen(name);
    if (n > 40) n = 40;
    memcpy(line, name, n);
    if (bytes) {
        memcpy(line + n, " bytes", 6);
        n += 6;
    }
    line[n++] = '\n';
    // Straight to the kernel: the shim's own writes are no calls of the program's.
    syscall(SYS_write, log_fd, line, n);
}

[[noreturn]] void die() {
    kill(getpid(), SIGKILL);
    _exit(125);  // not reached
}

// What happens to the call `name`: true when it is to fail (errno set).
// `half` is set when the call is to move half its bytes, then die.
bool intercept(const char* name, bool bytes, bool& half, bool& die_after) {
    half = die_after = false;
    if (!armed) return false;
    ++calls;
    switch (action) {
        case Action::count:
            log_line(name, bytes);
            return false;
        case Action::before:
            if (calls == target) die();
            return false;
        case Action::half:
            if (calls == target) {
                if (!bytes) die();
                half = true;
            }
            return false;
        case Action::after:
            die_after = calls == target;
            return false;
        case Action::signal:
            // Once: the rescue that the crash sets off makes calls too.
            if (calls == target) raise(fail_errno);
            return false;
        case Action::fail:
        case Action::fail_from:
            if (calls == target || (action == Action::fail_from && calls > target)) {
                errno = fail_errno;
                return true;
            }
            return false;
        case Action::none:
            return false;
    }
    return false;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

// Called by the harness when the save or rescue under test begins and ends.
void glyphmere_shim_arm() {
    const char* how = getenv("GLYPHMERE_SHIM");
    if (!how) return;
    const char* colon = strchr(how, ':');
    if (!colon) return;
    const size_t len = static_cast<size_t>(colon - how);
    const char* rest = colon + 1;
    if (len == 5 && strncmp(how, "count", 5) == 0) {
        action = Action::count;
        log_fd = static_cast<int>(syscall(SYS_openat, AT_FDCWD, rest, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    } else {
        char* end = nullptr;
        target = strtol(rest, &end, 10);
        if (end && *end == ':') fail_errno = atoi(end + 1);
        if (len == 6 && strncmp(how, "before", 6) == 0) action = Action::before;
        if (len == 4 && strncmp(how, "half", 4) == 0) action = Action::half;
        if (len == 5 && strncmp(how, "after", 5) == 0) action = Action::after;
        if (len == 4 && strncmp(how, "fail", 4) == 0) action = Action::fail;
        if (len == 9 && strncmp(how, "fail-from", 9) == 0) action = Action::fail_from;
        if (len == 6 && strncmp(how, "signal", 6) == 0) action = Action::signal;
    }
    armed = true;
}

void glyphmere_shim_disarm() { armed = false; }

}  // extern "C"

// Each replaced call: decide, then make the real one (or not).
#define SHIM_CALL(ret_type, name, bytes, call)         \
    bool half = false, die_after = false;              \
    if (intercept(name, bytes, half, die_after)) {     \
        return static_cast<ret_type>(-1);              \
    }                                                  \
    ret_type result = call;                            \
    if (die_after || half) die();                      \
    return result;

// The open calls' mode comes as a variadic argument, and only with O_CREAT
// or O_TMPFILE; it must be taken in the function itself.
#define SHIM_MODE_ARG(flags)                             \
    mode_t mode = 0;                                     \
    if ((flags) & (O_CREAT | O_TMPFILE)) {               \
        va_list ap;                                      \
        va_start(ap, flags);                             \
        mode = static_cast<mode_t>(va_arg(ap, int));     \
        va_end(ap);                                      \
    }

#define SHIM_NEXT(type, name) static const auto real = next<type>(name)

extern "C" {

int open(const char* path, int flags, ...) {
    SHIM_MODE_ARG(flags);
    SHIM_NEXT(int (*)(const char*, int, ...), "open");
    SHIM_CALL(int, "open", false, real(path, flags, mode))
}
int open64(const char* path, int flags, ...) {
    SHIM_MODE_ARG(flags);
    SHIM_NEXT(int (*)(const char*, int, ...), "open64");
    SHIM_CALL(int, "open", false, real(path, flags, mode))
}
int openat(int dir, const char* path, int flags, ...) {
    SHIM_MODE_ARG(flags);
    SHIM_NEXT(int (*)(int, const char*, int, ...), "openat");
    SHIM_CALL(int, "openat", false, real(dir, path, flags, mode))
}
int openat64(int dir, const char* path, int flags, ...) {
    SHIM_MODE_ARG(flags);
    SHIM_NEXT(int (*)(int, const char*, int, ...), "openat64");
    SHIM_CALL(int, "openat", false, real(dir, path, flags, mode))
}
// The forms _FORTIFY_SOURCE builds call instead.
int __open_2(const char* path, int flags) {
    SHIM_NEXT(int (*)(const char*, int), "__open_2");
    SHIM_CALL(int, "open", false, real(path, flags))
}
int __open64_2(const char* path, int flags) {
    SHIM_NEXT(int (*)(const char*, int), "__open64_2");
    SHIM_CALL(int, "open", false, real(path, flags))
}
int __openat_2(int dir, const char* path, int flags) {
    SHIM_NEXT(int (*)(int, const char*, int), "__openat_2");
    SHIM_CALL(int, "openat", false, real(dir, path, flags))
}
int __openat64_2(int dir, const char* path, int flags) {
    SHIM_NEXT(int (*)(int, const char*, int), "__openat64_2");
    SHIM_CALL(int, "openat", false, real(dir, path, flags))
}

ssize_t read(int fd, void* buf, size_t n) {
    SHIM_NEXT(ssize_t (*)(int, void*, size_t), "read");
    SHIM_CALL(ssize_t, "read", true, real(fd, buf, half && n > 1 ? n / 2 : n))
}
ssize_t __read_chk(int fd, void* buf, size_t n, size_t size) {
    SHIM_NEXT(ssize_t (*)(int, void*, size_t, size_t), "__read_chk");
    SHIM_CALL(ssize_t, "read", true, real(fd, buf, half && n > 1 ? n / 2 : n, size))
}
ssize_t pread(int fd, void* buf, size_t n, off_t at) {
    SHIM_NEXT(ssize_t (*)(int, void*, size_t, off_t), "pread");
    SHIM_CALL(ssize_t, "pread", true, real(fd, buf, half && n > 1 ? n / 2 : n, at))
}
ssize_t pread64(int fd, void* buf, size_t n, off_t at) {
    SHIM_NEXT(ssize_t (*)(int, void*, size_t, off_t), "pread64");
    SHIM_CALL(ssize_t, "pread", true, real(fd, buf, half && n > 1 ? n / 2 : n, at))
}
ssize_t __pread_chk(int fd, void* buf, size_t n, off_t at, size_t size) {
    SHIM_NEXT(ssize_t (*)(int, void*, size_t, off_t, size_t), "__pread_chk");
    SHIM_CALL(ssize_t, "pread", true, real(fd, buf, half && n > 1 ? n / 2 : n, at, size))
}
ssize_t __pread64_chk(int fd, void* buf, size_t n, off_t at, size_t size) {
    SHIM_NEXT(ssize_t (*)(int, void*, size_t, off_t, size_t), "__pread64_chk");
    SHIM_CALL(ssize_t, "pread", true, real(fd, buf, half && n > 1 ? n / 2 : n, at, size))
}
ssize_t write(int fd, const void* buf, size_t n) {
    SHIM_NEXT(ssize_t (*)(int, const void*, size_t), "write");
    SHIM_CALL(ssize_t, "write", true, real(fd, buf, half && n > 1 ? n / 2 : n))
}
ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
    SHIM_NEXT(ssize_t (*)(int, const void*, size_t, off_t), "pwrite");
    SHIM_CALL(ssize_t, "pwrite", true, real(fd, buf, half && n > 1 ? n / 2 : n, at))
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) {
    SHIM_NEXT(ssize_t (*)(int, const void*, size_t, off_t), "pwrite64");
    SHIM_CALL(ssize_t, "pwrite", true, real(fd, buf, half && n > 1 ? n / 2 : n, at))
}

int fsync(int fd) {
    SHIM_NEXT(int (*)(int), "fsync");
    SHIM_CALL(int, "fsync", false, real(fd))
}
int fdatasync(int fd) {
    SHIM_NEXT(int (*)(int), "fdatasync");
    SHIM_CALL(int, "fdatasync", false, real(fd))
}
int ftruncate(int fd, off_t size) {
    SHIM_NEXT(int (*)(int, off_t), "ftruncate");
    SHIM_CALL(int, "ftruncate", false, real(fd, size))
}
int ftruncate64(int fd, off_t size) {
    SHIM_NEXT(int (*)(int, off_t), "ftruncate64");
    SHIM_CALL(int, "ftruncate", false, real(fd, size))
}
off_t lseek(int fd, off_t at, int whence) {
    SHIM_NEXT(off_t (*)(int, off_t, int), "lseek");
    SHIM_CALL(off_t, "lseek", false, real(fd, at, whence))
}
off_t lseek64(int fd, off_t at, int whence) {
    SHIM_NEXT(off_t (*)(int, off_t, int), "lseek64");
    SHIM_CALL(off_t, "lseek", false, real(fd, at, whence))
}
int fchown(int fd, uid_t uid, gid_t gid) {
    SHIM_NEXT(int (*)(int, uid_t, gid_t), "fchown");
    SHIM_CALL(int, "fchown", false, real(fd, uid, gid))
}
int fchmod(int fd, mode_t mode) {
    SHIM_NEXT(int (*)(int, mode_t), "fchmod");
    SHIM_CALL(int, "fchmod", false, real(fd, mode))
}
int close(int fd) {
    SHIM_NEXT(int (*)(int), "close");
    bool half = false, die_after = false;
    if (intercept("close", false, half, die_after)) {
        // Linux lets go of the descriptor even when close reports an error.
        const int error = errno;
        real(fd);
        errno = error;
        return -1;
    }
    const int result = real(fd);
    if (die_after) die();
    return result;
}

int rename(const char* from, const char* to) {
    SHIM_NEXT(int (*)(const char*, const char*), "rename");
    SHIM_CALL(int, "rename", false, real(from, to))
}
int renameat(int a, const char* from, int b, const char* to) {
    SHIM_NEXT(int (*)(int, const char*, int, const char*), "renameat");
    SHIM_CALL(int, "renameat", false, real(a, from, b, to))
}
int renameat2(int a, const char* from, int b, const char* to, unsigned flags) {
    SHIM_NEXT(int (*)(int, const char*, int, const char*, unsigned), "renameat2");
    SHIM_CALL(int, "renameat2", false, real(a, from, b, to, flags))
}
int link(const char* from, const char* to) {
    SHIM_NEXT(int (*)(const char*, const char*), "link");
    SHIM_CALL(int, "link", false, real(from, to))
}
int linkat(int a, const char* from, int b, const char* to, int flags) {
    SHIM_NEXT(int (*)(int, const char*, int, const char*, int), "linkat");
    SHIM_CALL(int, "linkat", false, real(a, from, b, to, flags))
}
int unlink(const char* path) {
    SHIM_NEXT(int (*)(const char*), "unlink");
    SHIM_CALL(int, "unlink", false, real(path))
}
int unlinkat(int dir, const char* path, int flags) {
    SHIM_NEXT(int (*)(int, const char*, int), "unlinkat");
    SHIM_CALL(int, "unlinkat", false, real(dir, path, flags))
}

int fstat(int fd, struct stat* st) {
    SHIM_NEXT(int (*)(int, struct stat*), "fstat");
    SHIM_CALL(int, "fstat", false, real(fd, st))
}
int fstat64(int fd, struct stat64* st) {
    SHIM_NEXT(int (*)(int, struct stat64*), "fstat64");
    SHIM_CALL(int, "fstat", false, real(fd, st))
}
int stat(const char* path, struct stat* st) {
    SHIM_NEXT(int (*)(const char*, struct stat*), "stat");
    SHIM_CALL(int, "stat", false, real(path, st))
}
int lstat(const char* path, struct stat* st) {
    SHIM_NEXT(int (*)(const char*, struct stat*), "lstat");
    SHIM_CALL(int, "lstat", false, real(path, st))
}
int fstatat(int dir, const char* path, struct stat* st, int flags) {
    SHIM_NEXT(int (*)(int, const char*, struct stat*, int), "fstatat");
    SHIM_CALL(int, "fstatat", false, real(dir, path, st, flags))
}
int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
    SHIM_NEXT(int (*)(int, const char*, struct stat64*, int), "fstatat64");
    SHIM_CALL(int, "fstatat", false, real(dir, path, st, flags))
}
ssize_t readlink(const char* path, char* buf, size_t n) {
    SHIM_NEXT(ssize_t (*)(const char*, char*, size_t), "readlink");
    SHIM_CALL(ssize_t, "readlink", false, real(path, buf, n))
}
ssize_t getdents64(int fd, void* buf, size_t n) {
    SHIM_NEXT(ssize_t (*)(int, void*, size_t), "getdents64");
    SHIM_CALL(ssize_t, "getdents64", false, real(fd, buf, n))
}
ssize_t flistxattr(int fd, char* list, size_t n) {
    SHIM_NEXT(ssize_t (*)(int, char*, size_t), "flistxattr");
    SHIM_CALL(ssize_t, "flistxattr", false, real(fd, list, n))
}
ssize_t fgetxattr(int fd, const char* name, void* value, size_t n) {
    SHIM_NEXT(ssize_t (*)(int, const char*, void*, size_t), "fgetxattr");
    SHIM_CALL(ssize_t, "fgetxattr", false, real(fd, name, value, n))
}
int fsetxattr(int fd, const char* name, const void* value, size_t n, int flags) {
    SHIM_NEXT(int (*)(int, const char*, const void*, size_t, int), "fsetxattr");
    SHIM_CALL(int, "fsetxattr", false, real(fd, name, value, n, flags))
}

}  // extern "C"
