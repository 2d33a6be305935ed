#include "screen/help.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/prompt.h"
#include "types.h"

namespace {

constexpr long page_bytes = sizeof(ScreenImage);
constexpr char help_name[] = "help.dat";

// How long a lease another process holds on help.dat may keep it from us
// before it counts as not there: longer than the kernel lets a lease holder
// take (lease-break-time, 45 s by default).
constexpr long lease_wait_ms = 60'000;

// Opens help.dat at path without blocking: a FIFO would wait in open for a
// writer for ever, and a file under another process's lease would wait for
// the lease to be broken while the stop signals are held off. A lease is
// waited out here with the stop signals live. Only a regular file counts;
// one in the working folder must also be this user's (or root's) and
// writable by nobody else (neither others nor its group), since anyone may
// leave a file there. -1 when the file
// is not there or not fit (errno ENOENT) or cannot be opened (errno why).
int open_pages(const char* path, bool in_working_folder) {
    for (long waited = 0;; waited += 10) {
        const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0 && errno == EWOULDBLOCK && waited < lease_wait_ms) {
            poll_stop_signal();
            const timespec pause{0, 10'000'000};
            nanosleep(&pause, nullptr);
            continue;
        }
        if (fd < 0) return -1;
        struct stat st;
        const bool fit = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                         (!in_working_folder ||
                          ((st.st_uid == geteuid() || st.st_uid == 0) && !(st.st_mode & (S_IWOTH | S_IWGRP))));
        if (fit) return fd;
        close(fd);
        errno = ENOENT;
        return -1;
    }
}

// Joins dir and the file name into path; false when it does not fit.
bool help_path_in(char* path, unsigned size, const char* dir, std::size_t dir_len) {
    const std::size_t need = dir_len + 1 + sizeof help_name;
    if (need > size) return false;
    std::memcpy(path, dir, dir_len);
    path[dir_len] = '/';
    std::memcpy(path + dir_len + 1, help_name, sizeof help_name);
    return true;
}

// The program cannot go on without its help pages, but the drawing is not
// lost with it: it is kept first, the way a stop signal keeps it, before the
// box waits for a key that may never come. A help.dat that is there but
// could not be opened (no descriptor left, say) is named on standard error
// with the reason.
[[noreturn]] void missing_help_file(int error) {
    keep_for_rescue();
    show_error("Missing:HELP.DAT");
    clrscr();
    static char last_words[256];
    last_words[0] = 0;
    if (error != ENOENT && error != ENOTDIR)
        std::snprintf(last_words, sizeof last_words, "glyphmere: help.dat could not be opened: %s\n",
                      std::strerror(error));
    std::strcat(last_words, "Abnormal program termination\r\n");
    end_after_rescue(3, last_words);
}

}  // namespace

int open_help_file(char* path, unsigned size) {
    // The first reason a help.dat that is there could not be opened; ENOENT
    // while none was there at all.
    int error = ENOENT;
    const auto try_path = [&](bool in_working_folder) {
        const int fd = open_pages(path, in_working_folder);
        if (fd < 0 && errno != ENOENT && errno != ENOTDIR && error == ENOENT) error = errno;
        return fd;
    };
    if (size > sizeof help_name) {
        std::memcpy(path, help_name, sizeof help_name);
        if (const int fd = try_path(true); fd >= 0) return fd;
    }

    // Beside the program, so a build directory or an unpacked archive runs
    // from anywhere; then where an install puts it, relative to the program
    // (bin/../share/glyphmere), so an installed tree works wherever it was
    // installed or moved to.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        if (char* slash = std::strrchr(exe, '/')) {
            const std::size_t dir_len = static_cast<std::size_t>(slash - exe);
            if (help_path_in(path, size, exe, dir_len))
                if (const int fd = try_path(false); fd >= 0) return fd;
            static constexpr char installed[] = "/" GLYPHMERE_DATADIR_FROM_BINDIR;
            if (dir_len + sizeof installed <= sizeof exe) {
                std::memcpy(slash, installed, sizeof installed);
                if (help_path_in(path, size, exe, dir_len + sizeof installed - 1))
                    if (const int fd = try_path(false); fd >= 0) return fd;
            }
        }
    }

    static constexpr char datadir[] = GLYPHMERE_DATADIR;
    if (help_path_in(path, size, datadir, sizeof datadir - 1))
        if (const int fd = try_path(false); fd >= 0) return fd;
    errno = error;
    return -1;
}

void show_help_page(int page) {
    char path[4096];
    const int fd = open_help_file(path, sizeof path);
    if (fd < 0) missing_help_file(errno);

    std::array<unsigned char, sizeof(ScreenImage)> bytes;
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = pread(fd, bytes.data() + got, bytes.size() - got, page * page_bytes + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fd);

    // A file too short for the page shows what it holds and blanks, white on
    // black, for the rest: never bytes that were not read.
    ScreenImage image;
    image.fill(Cell{' ', 15});
    std::memcpy(image.data(), bytes.data(), got);
    puttext(1, 1, screen_cols, screen_rows, image.data());
    note_full_page_shown();
}
