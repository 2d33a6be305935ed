/*
 * Routes the program's endings through one registered front end, one pair of rescue hooks and a
 * buffer of closing lines. A stop signal runs keep, terminal shutdown, tell and then end_program,
 * which prints the buffer and exits. With no front end set, shutdown is skipped and the stop and
 * cancel queries answer false.
 */
#include "screen/frontend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Frontend* frontend = nullptr;
RescueHooks rescue_hooks{nullptr, nullptr};
char last_lines[8192];
std::size_t last_lines_used = 0;
bool full_page_shown = false;

}  // namespace

void set_frontend(Frontend* fe) { frontend = fe; }
Frontend* current_frontend() { return frontend; }

void say_now(const char* text) {
    if (!*text) return;
    struct stat st;
    int fd = 2;
    // Reopening gives a separate open file description, so O_NONBLOCK does not spread to other
    // holders of descriptor 2. If the open fails, descriptor 2 itself is used and may block.
    if (fstat(2, &st) == 0 && !S_ISREG(st.st_mode)) {
        const int own = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (own >= 0) fd = own;
    }
    for (std::size_t done = 0, n = std::strlen(text); done < n;) {
        const ssize_t got = write(fd, text + done, n - done);
        if (got > 0) done += static_cast<std::size_t>(got);
        else if (got < 0 && errno == EINTR) continue;
        else break;
    }
    if (fd != 2) close(fd);
}

void end_program(int status) {
    if (frontend) frontend->shutdown();
    say_now(last_lines);
    // _Exit flushes no stdio buffers and runs no atexit handlers or static destructors, hence the
    // explicit flush.
    std::fflush(nullptr);
    std::_Exit(status);
}

int spare_row() { return full_page_shown ? screen_rows : title_row; }
void note_full_page_shown() { full_page_shown = true; }
void note_key_taken() { full_page_shown = false; }

void set_rescue_hooks(RescueHooks hooks) { rescue_hooks = hooks; }

void keep_for_rescue() {
    if (rescue_hooks.keep) rescue_hooks.keep();
}

void end_after_rescue(int status, const char* last_words) {
    // The messages have to land on the restored terminal, not in the screen.
    if (frontend) frontend->shutdown();
    if (rescue_hooks.tell) rescue_hooks.tell();
    if (last_words) say_now(last_words);
    end_program(status);
}

void handle_stop_signal(int /*signal*/) {
    keep_for_rescue();
    end_after_rescue(1, nullptr);
}

void poll_stop_signal() {
    if (frontend) frontend->poll_stop();
}

bool stop_signal_pending() { return frontend && frontend->stop_pending(); }

void rescue_after_crash() {
    if (rescue_hooks.keep) rescue_hooks.keep();
    if (rescue_hooks.tell) rescue_hooks.tell();
}

void say_on_the_way_out(const char* line) {
    const std::size_t n = std::strlen(line);
    // Keeps a byte for the terminator: with 8190 used, a 1-byte line fits and a 2-byte line is
    // dropped whole.
    if (last_lines_used + n >= sizeof last_lines) return;
    std::memcpy(last_lines + last_lines_used, line, n + 1);
    last_lines_used += n;
}

bool cancel_requested() { return frontend && frontend->cancel_requested(); }
