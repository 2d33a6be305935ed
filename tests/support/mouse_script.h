// Scripts with the mouse in them: keys and mouse reports in one list, as
// they come to the program. The scripted front end hands the reports out
// one for each key::mouse of its keys (ScriptedFrontend::mouse_events).
#pragma once

#include <cstdint>
#include <vector>

#include "keys.h"
#include "scenario.h"
#include "screen/frontend.h"
#include "term/scripted.h"
#include "types.h"

// A key, or a mouse report (which is the key key::mouse); not explicit, so
// that a list of inputs reads as what the user did.
struct Input {
    Input(KeyCode k) : key(k) {}
    Input(const MouseEvent& m) : key(key::mouse), mouse(m) {}
    KeyCode key;
    MouseEvent mouse{};
};
using Inputs = std::vector<Input>;

// Lists of inputs one after another.
template <typename... Lists>
Inputs inputs(const Lists&... lists) {
    Inputs out;
    (out.insert(out.end(), lists.begin(), lists.end()), ...);
    return out;
}

inline std::vector<KeyCode> keys_of(const Inputs& in) {
    std::vector<KeyCode> out;
    for (const Input& i : in) out.push_back(i.key);
    return out;
}

// The options with the reports of `in` handed to the scenario's front end
// before anything else it sets up.
inline ScenarioOptions with_mouse(const Inputs& in, ScenarioOptions o = {}) {
    std::vector<MouseEvent> reports;
    for (const Input& i : in)
        if (i.key == key::mouse) reports.push_back(i.mouse);
    o.setup = [reports, then = o.setup] {
        dynamic_cast<ScriptedFrontend&>(*current_frontend()).mouse_events = reports;
        if (then) then();
    };
    return o;
}

// Reports at a cell of the 80x25 screen (0, 0: off it); buttons 0 left,
// 1 middle, 2 right.
namespace report {
using A = MouseEvent::Action;
inline MouseEvent press(int col, int row, std::uint8_t button = 0) { return {A::press, button, 0, col, row}; }
inline MouseEvent release(int col, int row, std::uint8_t button = 0) { return {A::release, button, 0, col, row}; }
inline MouseEvent drag(int col, int row, std::uint8_t button = 0) { return {A::drag, button, 0, col, row}; }
inline MouseEvent wheel_up(int col = 40, int row = 12) { return {A::wheel_up, 0, 0, col, row}; }
inline MouseEvent wheel_down(int col = 40, int row = 12) { return {A::wheel_down, 0, 0, col, row}; }
}  // namespace report
