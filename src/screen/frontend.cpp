/*
 * Holds the registered front end and rescue hooks, and runs the program's endings through them. A
 * stop signal first keeps the drawing, then restores the terminal, tells where the drawing went
 * and leaves through end_program. Lines saved by say_on_the_way_out are written there, after the
 * shutdown.
 */
#include "screen/frontend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

Frontend* frontend = nullptr;
RescueHooks rescue_hooks{nullptr, nullptr};
bool keep_final_screen = false;
char last_lines[8192];
std::size_t last_lines_used = 0;
bool full_page_shown = false;

}  // namespace

void set_frontend(Frontend* fe) { frontend = fe; }
Frontend* current_frontend() { return frontend; }

void end_program(int status) {
    if (frontend) frontend->shutdown();
    std::fputs(last_lines, stderr);
    // _Exit flushes no streams and runs no exit handlers or destructors, so buffered output has to
    // go out here.
    std::fflush(nullptr);
    std::_Exit(status);
}

int spare_row() { return full_page_shown ? screen_rows : 1; }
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
    if (last_words) std::fputs(last_words, stderr);
    // Calls shutdown a second time, which front ends must allow.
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
    // Keeps a byte for the terminating zero; a line that does not fit is dropped whole.
    if (last_lines_used + n >= sizeof last_lines) return;
    std::memcpy(last_lines + last_lines_used, line, n + 1);
    last_lines_used += n;
}

void request_final_screen() { keep_final_screen = true; }
bool final_screen_requested() { return keep_final_screen; }
