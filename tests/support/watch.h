// The drawing watched at every key wait of a scenario, for the tests of
// undo and redo: what each key did to it, and what taking it back left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editor/drawing.h"
#include "scenario.h"
#include "types.h"

// A drawing at one moment: everything a step changes and takes back.
struct Seen {
    std::vector<BufferLine> lines;
    int cur_x = 0, cur_y = 0, top_line = 0;
    std::uint64_t contents = 0;
    bool unsaved = false;
    std::string name, trailer;
    bool ice = false;
    bool view_shown = false;  // the drawing window shows lines top_line.. as they are
    std::vector<BufferLine> window;  // what the drawing window shows, row by row
    std::string row_25;
    int undo = 0, redo = 0;   // the steps that could be taken back and done again
};

// Made inside a scenario only.
Seen look_at(const Drawing& d);
// Where two differ, in words; "" when they agree in everything a step
// takes back (not in whether the drawing is saved, which no step changes
// but a save, nor in the view being shown and the step counts).
std::string drawing_differences(const Seen& a, const Seen& b);

// Runs the editor in a scenario on a drawing that `setup` makes after a
// fresh start, with `keys` and then Esc. `check`, in the scenario's child,
// gets the drawing as it was at each key wait (before that key) and, last,
// as the editor left it.
ScenarioResult watch_editor(const std::vector<KeyCode>& keys, const std::function<void(Drawing&)>& setup,
                            const std::function<void(const std::vector<Seen>&)>& check, ScenarioOptions options = {});

// Lines labelled with their number and painted in colours that change
// along each line, no two lines alike; the view at line 30, the cursor on
// column 7 of its fifth row, and a trailer and a name of its own.
void busy_drawing(Drawing& d);
// The text of line n from column `col`, `len` cells.
std::string text_of(const Seen& s, int n, int col = 1, int len = 80);
