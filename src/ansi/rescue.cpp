#include "ansi/rescue.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ansi/encoder.h"
#include "ansi/file_out.h"
#include "editor/drawing.h"
#include "screen/frontend.h"
#include "screen/popup.h"

namespace {

constexpr int max_suffix = 999;

ScreenImage shown;
OutFile out;
char name[32];
std::array<std::uint8_t, max_line_bytes> line_bytes;

// The drawing window as the drawing has it, whatever covers it now: the
// help page keeps the screen it covers in screen_save, pop-ups keep theirs
// in their slots.
void take_view() {
    if (screen_in_save)
        shown = screen_save;
    else
        screen_without_popups(shown.data());
}

// Buffer line n with the live view in place of the buffer's stale copy.
const Cell* line_cells(int n) {
    if (n >= top_line && n < top_line + view_rows) return &shown[(n - top_line + 2) * screen_cols];
    return text_buf[n].data();
}

bool blank_line(const Cell* cells) { return last_kept_column(cells) == 1 && is_trimmed_blank(cells[0]); }

// Before start-up has blanked the buffer the screen shows the start-up
// pages; there is no drawing yet.
bool buffer_untouched() {
    for (const auto& line : text_buf)
        for (const Cell c : line)
            if (!(c == Cell{0, 0})) return false;
    return true;
}

bool open_rescue_file() {
    for (int n = 0; n <= max_suffix; ++n) {
        if (n == 0)
            std::snprintf(name, sizeof name, "glyphmere.save");
        else
            std::snprintf(name, sizeof name, "glyphmere.save.%d", n);
        if (open_new(out, name)) return true;
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

void rescue_drawing(int /*signal*/) {
    take_view();
    int last = -1;
    if (!buffer_untouched())
        for (int n = 0; n < buffer_lines; ++n)
            if (!blank_line(line_cells(n))) last = n;

    const bool opened = last >= 0 && open_rescue_file();
    bool whole = false;
    if (opened) {
        SgrState state = fresh_sgr_state();
        for (int n = 0; n <= last; ++n) {
            const Cell* cells = line_cells(n);
            const std::size_t len = encode_line(state, cells, last_kept_column(cells), wwiv_off, line_bytes.data());
            out_put(out, line_bytes.data(), len);
        }
        whole = out_finish(out);
    }
    const int error = errno;

    // The message has to land on the restored terminal, not in the screen.
    if (Frontend* fe = current_frontend()) fe->shutdown();
    if (last < 0) return;
    if (!opened)
        std::fprintf(stderr, "glyphmere: the drawing could not be saved: %s\n", std::strerror(error));
    else if (!whole)
        std::fprintf(stderr, "glyphmere: the drawing is saved only in part in %s: %s\n", name, std::strerror(error));
    else
        std::fprintf(stderr, "glyphmere: the drawing is saved in %s\n", name);
}
