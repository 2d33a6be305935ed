// Runs a piece of the program (by default the whole of app_main) in a child
// process with the scripted front end, so that every scenario starts from the
// program's start-up state, and hands back what it left behind.
//
// Rule for tests: the test process itself never touches the program's static
// state; everything that does runs inside run_scenario.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "editor/drawing.h"
#include "types.h"

struct EditorState {
    int cur_x, cur_y, top_line, char_set;
    std::uint8_t fg_color, bg_color;
    KeyCode last_key;
};

struct ScenarioResult {
    int exit_status = -1;        // exit status, or -1 when killed by a signal
    int signal = 0;              // the signal that killed it
    bool ran_out_of_keys = false;
    bool body_returned = false;  // the body came back instead of ending the program
    ScreenImage screen{};        // the final screen
    int cursor_col = 0, cursor_row = 0;
    Attr attr = 0;               // the text attribute in force at the end
    WindowInfo info{};           // the console state at the end
    std::vector<ScreenImage> waits;  // the screen at each key wait, as shown
    std::vector<std::pair<int, int>> wait_cursors;
    std::vector<bool> wait_blinks;   // the video card's blink mode at each key wait
    int bells = 0;
    EditorState editor{};
    bool ice = false;                // the drawing in iCE colours, at the end
    bool blink = true;               // the video card's blink mode at the end
    std::vector<BufferLine> text_buf;  // all 249 lines at the end
    std::map<std::string, std::string> files;  // regular files left in the working directory
    std::string err;                           // what the child wrote to standard error
    std::string dir;                           // the working directory (removed afterwards)
};

struct ScenarioOptions {
    std::map<std::string, std::string> files;  // put in the working directory first
    bool keep_waits = true;
    // Runs in the child before the body (after the console is reset).
    std::function<void()> setup;
    // Runs in the child at each key wait (counted from 0), before the screen
    // is recorded; a test can mark the screen here to see what is redrawn.
    std::function<void(int)> on_wait;
};

// A help.dat whose page k is filled with the letter 'A' + k in attribute
// 0x1E + k, so tests can tell the pages apart.
std::string test_help_dat();

// The body works on the scenario's drawing, which starts as a run's does;
// without a body the scenario is app_main on it.
ScenarioResult run_scenario(const std::vector<KeyCode>& keys, const std::function<void(Drawing&)>& body = {},
                            const ScenarioOptions& options = {});
// A body that does not need the drawing.
template <typename Body>
    requires std::is_invocable_v<Body>
ScenarioResult run_scenario(const std::vector<KeyCode>& keys, const Body& body, const ScenarioOptions& options = {}) {
    return run_scenario(keys, std::function<void(Drawing&)>([&body](Drawing&) { body(); }), options);
}

// A file the scenario left in its working directory, or "<no file>".
std::string file_of(const ScenarioResult& r, const std::string& name = "SCREEN.ANS");
// Bytes made readable for failure messages: ESC as "ESC", other controls as <XX>.
std::string show(const std::string& bytes);

// Screen text helpers: row and column counted from 1.
std::string row_text(const ScreenImage& s, int row, int col = 1, int len = 80);
Cell cell(const ScreenImage& s, int col, int row);
std::string describe_differences(const ScreenImage& expected, const ScreenImage& actual);
