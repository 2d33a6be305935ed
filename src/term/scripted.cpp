/*
 * Plays back listed keys and mouse reports, each list with its own position; running past the last
 * key ends the process, past the last report gives a default event.
 */
#include "term/scripted.h"

#include <cstdio>
#include <cstdlib>

KeyCode ScriptedFrontend::wait_key() {
    ++waits;
    if (on_wait) on_wait();
    if (next_ >= keys_.size()) {
        if (on_exhausted) on_exhausted();
        std::fprintf(stderr, "scripted front end: a key was wanted after the last scripted key\n");
        // _Exit need not flush stdio buffers, so pending output could be lost without this.
        std::fflush(nullptr);
        std::_Exit(keys_exhausted_status);
    }
    return keys_[next_++];
}

MouseEvent ScriptedFrontend::mouse_event() {
    return next_mouse_ < mouse_events.size() ? mouse_events[next_mouse_++] : MouseEvent{};
}

void ScriptedFrontend::shutdown() {
    if (on_shutdown) {
        // Emptied before the call, so a hook that calls shutdown itself is not entered again.
        auto f = std::move(on_shutdown);
        on_shutdown = nullptr;
        f();
    }
}
