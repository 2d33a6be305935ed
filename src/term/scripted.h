// A front end for tests: keys come from a list, the bell is counted, and every
// key wait can be observed. Running out of keys ends the process loudly
// instead of waiting forever.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "screen/frontend.h"

class ScriptedFrontend : public Frontend {
public:
    explicit ScriptedFrontend(std::vector<KeyCode> keys) : keys_(std::move(keys)) {}

    KeyCode wait_key() override;
    void bell() override { ++bells; }
    void shutdown() override;

    // The reports behind the key::mouse words of the list, in order.
    std::vector<MouseEvent> mouse_events;
    MouseEvent mouse_event() override;
    // Long work asks whether to stop: the polls are counted from 1, and the
    // one numbered here (0: none) says yes, as an Esc typed during a load would.
    int cancel_at_poll = 0;
    int cancel_polls = 0;
    bool cancel_requested() override { return ++cancel_polls == cancel_at_poll; }

    int bells = 0;
    int waits = 0;
    // Called at each key wait, before the key is handed over.
    std::function<void()> on_wait;
    // Called when a key is wanted and none is left; must not return.
    std::function<void()> on_exhausted;
    std::function<void()> on_shutdown;

private:
    std::vector<KeyCode> keys_;
    std::size_t next_ = 0;
    std::size_t next_mouse_ = 0;
};

// Exit status of a process whose scripted keys ran out.
constexpr int keys_exhausted_status = 97;
