/*
 * Keeps the drawing's lines and the window that shows part of them in step, with top_line as the
 * line on the window's first row. Blanking the whole drawing only raises a stamp, so a line may
 * still hold old cells until it is settled. Reads therefore go through live_line or line_copy and
 * changes through line_to_change; code that moves lines in text_buf settles them all first.
 */
#include "editor/drawing.h"

#include <cstring>

#include "screen/console.h"

namespace {

// The BIOS scroll (function 6 up, 7 down) of the drawing window by one
// line; follow_cursor draws the row left behind from the lines.
void scroll_view(int function) {
    bios_scroll_rect(function, first_view_row - 1, 0, last_view_row - 1, screen_cols - 1, blank_cell.attr);
}

// The line's cells are out of date while its stamp differs: it counts as blanks in blank_attr,
// whatever text_buf holds.
bool pending_blank(const Drawing& d, int n) { return d.line_stamp[n] != d.blank_stamp; }

}  // namespace

void enter_drawing_window() { window(1, first_view_row, screen_cols, last_view_row); }
void enter_load_window() { window(1, first_view_row, screen_cols, prompt_row); }

void store_view(Drawing& d) {
    for (int r = first_view_row; r <= last_view_row; ++r)
        gettext(1, r, screen_cols, r, line_to_change(d, d.top_line + r - first_view_row).data());
}

void redraw_view(const Drawing& d) {
    for (int r = first_view_row; r <= last_view_row; ++r)
        puttext(1, r, screen_cols, r, live_line(d, d.top_line + r - first_view_row));
}

void show_line(const Drawing& d, int n) {
    if (n < d.top_line || n >= d.top_line + view_rows) return;
    const int row = view_screen_row(n - d.top_line + 1);
    puttext(1, row, screen_cols, row, live_line(d, n));
}

// Expects cur_y at most one row outside the window. From view_rows + 1 the view scrolls a line and
// the cursor ends on row view_rows; at max_top_line nothing scrolls and only the clamp below
// applies.
void follow_cursor(Drawing& d) {
    if (d.cur_y == view_rows + 1 && d.top_line != max_top_line) {
        ++d.top_line;
        scroll_view(6);
        show_line(d, d.top_line + view_rows - 1);
    }
    if (d.cur_y == 0 && d.top_line != 0) {
        --d.top_line;
        scroll_view(7);
        show_line(d, d.top_line);
    }
    if (d.cur_y == 0) d.cur_y = 1;
    if (d.cur_y == view_rows + 1) d.cur_y = view_rows;
}

const char* name_to_offer(const Drawing& d) { return d.name[0] ? d.name.data() : "SCREEN.ANS"; }

void take_name(Drawing& d, const char* name) {
    std::strncpy(d.name.data(), name, file_name_chars);
    // strncpy writes no ending 0 when the name fills all file_name_chars.
    d.name[file_name_chars] = 0;
}

void clear_drawing(Drawing& d) {
    d.trailer.length = 0;
    set_ice(d, false);
    // clrscr fills with the current colours, and the lines are then read back from that window, so
    // the colours come first.
    textcolor(15);
    textbackground(0);
    enter_drawing_window();
    clrscr();
    // Kept on purpose, the system's way: every line from the cleared window, then a second clear that changes
    // nothing (Editor.ClearBlanksDrawingAndBufferAndHomesCursor pins what it leaves).
    for (int n = 0; n < buffer_lines; ++n)
        gettext(1, first_view_row + 1, screen_cols, first_view_row + 1, line_to_change(d, n).data());
    d.cur_y = 1;
    d.cur_x = 1;
    d.top_line = 0;
    enter_drawing_window();
    clrscr();
}

// The bright background bit and the blink bit trade places, so the colour pair survives the
// switch: turning ice off with bg_color 12 leaves 4 and sets blink_bit in fg_color.
void set_ice(Drawing& d, bool on) {
    if (on && (d.fg_color & blink_bit)) {
        d.fg_color = static_cast<std::uint8_t>(d.fg_color & ~blink_bit);
        d.bg_color = static_cast<std::uint8_t>(d.bg_color | 8);
    }
    if (!on && (d.bg_color & 8)) {
        d.bg_color = static_cast<std::uint8_t>(d.bg_color & 7);
        d.fg_color = static_cast<std::uint8_t>(d.fg_color | blink_bit);
    }
    d.ice = on;
    bios_set_blink(!on);
}

void push_line_in(Drawing& d, int n, Attr attr) {
    // The move shifts cells but not stamps, so a line still pending would lend its blankness to
    // whatever lands in its place.
    settle_lines(d);
    std::memmove(&d.text_buf[n + 1], &d.text_buf[n], sizeof(BufferLine) * (buffer_lines - 1 - n));
    d.text_buf[n].fill(Cell{' ', attr});
}

void take_line_out(Drawing& d, int n) {
    settle_lines(d);
    std::memmove(&d.text_buf[n], &d.text_buf[n + 1], sizeof(BufferLine) * (buffer_lines - 1 - n));
    d.text_buf[buffer_lines - 1].fill(blank_cell);
}

bool drawing_unsaved(const Drawing& d) { return d.contents != d.saved_contents; }
void mark_saved(Drawing& d) { d.saved_contents = d.contents; }

BufferLine& line_to_change(Drawing& d, int n) {
    if (pending_blank(d, n)) {
        d.text_buf[n].fill(Cell{' ', d.blank_attr});
        d.line_stamp[n] = d.blank_stamp;
    }
    return d.text_buf[n];
}

void blank_every_line(Drawing& d, Attr attr) {
    // A stamp that comes round again after 2^32 blanks would make a line
    // of long ago count as blanked: every line is brought up to date first.
    if (d.blank_stamp == UINT32_MAX) {
        settle_lines(d);
        d.line_stamp.fill(0);
        d.blank_stamp = 0;
    }
    ++d.blank_stamp;
    d.blank_attr = attr;
}

void settle_lines(Drawing& d) {
    for (int n = 0; n < buffer_lines; ++n) line_to_change(d, n);
}

// For a pending line the pointer is to one shared buffer, which the next such call refills;
// line_copy gives cells that last.
const Cell* live_line(const Drawing& d, int n) {
    if (!pending_blank(d, n)) return d.text_buf[n].data();
    static BufferLine blank;
    blank.fill(Cell{' ', d.blank_attr});
    return blank.data();
}

BufferLine line_copy(const Drawing& d, int n) {
    BufferLine line;
    std::memcpy(line.data(), live_line(d, n), sizeof line);
    return line;
}

bool drawing_begun(const Drawing& d) {
    for (int n = 0; n < buffer_lines; ++n) {
        const Cell* line = live_line(d, n);
        // Only all-zero cells count as untouched: a drawing blanked with spaces has begun.
        for (int c = 0; c < screen_cols; ++c)
            if (!(line[c] == Cell{0, 0})) return true;
    }
    return false;
}

KeyCode read_drawing_key(Drawing& d) {
    KeyCode k;
    do k = read_key();
    while (k == 0);
    d.last_key = k;
    return k;
}
