/*
 * Records the drawing at each key wait while the editor runs, and compares or describes the
 * records. watch_editor wraps the scenario's wait hook: the hook appends a snapshot from look_at
 * to a shared list, which goes to the test's check once the editor returns. busy_drawing supplies
 * a drawing whose cells vary enough for a misplaced line or colour to show up.
 */
#include "watch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "editor/editor.h"
#include "editor/history.h"
#include "keys.h"
#include "screen/frontend.h"
#include "screen_setup.h"

namespace {

// Set only while edit_screen runs, so a key wait during setup or after the editor returns records
// nothing.
const Drawing* watched = nullptr;
std::vector<Seen> seen;

}  // namespace

Seen look_at(const Drawing& d) {
    Seen s;
    s.lines.resize(buffer_lines);
    for (int n = 0; n < buffer_lines; ++n) std::copy_n(live_line(d, n), screen_cols, s.lines[n].begin());
    s.cur_x = d.cur_x;
    s.cur_y = d.cur_y;
    s.top_line = d.top_line;
    s.contents = d.contents;
    s.unsaved = drawing_unsaved(d);
    s.name = d.name.data();
    s.trailer.assign(reinterpret_cast<const char*>(d.trailer.bytes.data()), d.trailer.length);
    s.ice = d.ice;
    const ScreenImage& screen = video_memory();
    s.window.resize(view_rows);
    for (int row = 1; row <= view_rows; ++row)
        std::copy_n(&screen[(view_screen_row(row) - 1) * screen_cols], screen_cols, s.window[row - 1].begin());
    // Compares characters and attributes: window row 1 against lines[top_line], and so on down.
    // The whole window must fit in the buffer below top_line.
    s.view_shown = std::equal(s.window.begin(), s.window.end(), s.lines.begin() + d.top_line);
    s.row_25 = row_text(screen, prompt_row);
    s.undo = steps_to_undo();
    s.redo = steps_to_redo();
    return s;
}

std::string drawing_differences(const Seen& a, const Seen& b) {
    std::ostringstream out;
    // Lines count as different when only an attribute differs, so the two texts printed may look
    // the same.
    for (int n = 0; n < buffer_lines; ++n)
        if (a.lines[n] != b.lines[n]) out << "line " << n << ": |" << text_of(a, n) << "| against |" << text_of(b, n) << "|\n";
    const auto field = [&out](const char* what, const auto& x, const auto& y) {
        if (!(x == y)) out << what << ": " << x << " against " << y << "\n";
    };
    field("cur_x", a.cur_x, b.cur_x);
    field("cur_y", a.cur_y, b.cur_y);
    field("top_line", a.top_line, b.top_line);
    field("contents", a.contents, b.contents);
    field("name", a.name, b.name);
    field("trailer", a.trailer, b.trailer);
    field("ice", a.ice, b.ice);
    return out.str();
}

ScenarioResult watch_editor(const std::vector<KeyCode>& keys, const std::function<void(Drawing&)>& setup,
                            const std::function<void(const std::vector<Seen>&)>& check, ScenarioOptions options) {
    std::vector<KeyCode> all = keys;
    all.push_back(key::esc);
    // Copied before on_wait is replaced; the caller's hook still runs, ahead of the snapshot.
    const auto extra = options.on_wait;
    options.on_wait = [extra](int n) {
        if (extra) extra(n);
        if (watched) seen.push_back(look_at(*watched));
    };
    options.keep_waits = false;
    return run_scenario(
        all,
        [&](Drawing& d) {
            fresh_start(d);
            if (setup) setup(d);
            watched = &d;
            edit_screen(d);
            watched = nullptr;
            // The final state comes after the waits: with two keys and one wait for each key,
            // seen[0] to seen[2] precede the two keys and Esc, and seen[3] is what the editor
            // left.
            seen.push_back(look_at(d));
            check(seen);
        },
        options);
}

void busy_drawing(Drawing& d) {
    for (int n = 0; n < buffer_lines; ++n) {
        BufferLine& line = line_to_change(d, n);
        char label[8];
        std::snprintf(label, sizeof label, "L%03d", n);
        for (int c = 0; c < screen_cols; ++c) {
            const std::uint8_t ch = c < 4 ? static_cast<std::uint8_t>(label[c]) : static_cast<std::uint8_t>('a' + (n + c) % 26);
            line[c] = Cell{ch, static_cast<Attr>(((n + c / 8) % 7 + 1) << 4 | (c + n) % 16)};
        }
    }
    d.top_line = 30;
    d.cur_y = 5;
    d.cur_x = 7;
    const char trailer[] = "\x1aSAUCE00 kept from before";
    std::memcpy(d.trailer.bytes.data(), trailer, sizeof trailer - 1);
    d.trailer.length = sizeof trailer - 1;
    std::strcpy(d.name.data(), "BEFORE.ANS");
    // Comes last so that the screen shows the lines from the new top_line.
    redraw_view(d);
}

std::string text_of(const Seen& s, int n, int col, int len) {
    std::string out;
    // Columns count from 1 and stop at the right edge, so a len that is too long just gives a
    // shorter string.
    for (int c = col; c < col + len && c <= screen_cols; ++c) out += static_cast<char>(s.lines[n][c - 1].ch);
    return out;
}
