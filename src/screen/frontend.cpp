#include "screen/frontend.h"

#include <cstdio>
#include <cstdlib>

namespace {

Frontend* frontend = nullptr;
RescueHooks rescue_hooks{nullptr, nullptr};
bool keep_final_screen = false;
bool full_page_shown = false;

}  // namespace

void set_frontend(Frontend* fe) { frontend = fe; }
Frontend* current_frontend() { return frontend; }

void end_program(int status) {
    if (frontend) frontend->shutdown();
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
    end_program(status);
}

void handle_stop_signal(int /*signal*/) {
    keep_for_rescue();
    end_after_rescue(1, nullptr);
}

void poll_stop_signal() {
    if (frontend) frontend->poll_stop();
}

void request_final_screen() { keep_final_screen = true; }
bool final_screen_requested() { return keep_final_screen; }
