#include "ansi/writer.h"

#include <cerrno>
#include <cstring>

#include "ansi/art.h"
#include "ansi/encoder.h"
#include "ansi/trailer.h"
#include "disk/failure_reason.h"
#include "disk/file_out.h"
#include "disk/leftovers.h"
#include "disk/name_case.h"
#include "disk/text_out.h"
#include "editor/drawing.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/prompt.h"

namespace {

Replacement file;
ArtOut art;

void to_file(void* /*context*/, const std::uint8_t* bytes, std::size_t n) { out_put(file.out, bytes, n); }

// The cell of the title row at column `col`, as the BIOS video service reads it.
Cell title_row_cell(int col) {
    bios_set_cursor(0, title_row - 1, col - 1);
    const std::uint16_t v = bios_read_cell(0);
    return Cell{static_cast<std::uint8_t>(v & 0xFF), static_cast<Attr>(v >> 8)};
}

// Reads back the line shown on the title row: first leftwards from column 80 to find
// the last kept column, then each kept column from the left.
int read_title_row(BufferLine& line, bool ice) {
    int last = screen_cols;
    for (; last > 1; --last) {
        line[last - 1] = title_row_cell(last);
        if (!is_trimmed_blank(line[last - 1], ice)) break;
    }
    for (int c = 1; c <= last; ++c) line[c - 1] = title_row_cell(c);
    return last;
}

// "Saved NAME (N lines)" on row 25, a name too long for the row losing its
// start.
void say_saved(const char* name, int lines) {
    char count[24];
    TextOut c(count, sizeof count);
    c.add(" (").add_number(static_cast<unsigned long long>(lines)).add(lines == 1 ? " line)" : " lines)");
    constexpr std::size_t saved_chars = 6;  // "Saved "
    const std::size_t room = screen_cols - saved_chars - c.length(), length = std::strlen(name);
    char text[screen_cols + 1];
    TextOut t(text, sizeof text);
    t.add("Saved ");
    if (length > room)
        t.add("...").add(name + length - (room - 3));
    else
        t.add(name);
    t.add(count);
    show_notice(text);
}

// The save failed and even the old content could not be put back: the user
// learns where its one whole copy is once the terminal is theirs again.
void tell_where_old_content_is() {
    static char line[2 * path_bytes + 128];
    TextOut t(line, sizeof line);
    t.add("glyphmere: saving ").add_escaped(file.target).add(" failed and its old content could not be put back; ");
    t.add("it is kept whole in ").add_escaped(file.backup).add("\n");
    say_on_the_way_out(line);
}

std::uint8_t ask_wwiv_lead_in() {
    show_prompt("Use WWIVANSI whenever possible");
    if (!ask_yes_no()) return wwiv_off;
    show_prompt("WWIV:Use CTRL-<P>'s(macros), or CTRL-<C>'s(menus etc)?");
    for (;;) {
        const int c = getch_upper();
        if (c == 'P') return wwiv_ctrl_p;
        if (c == 'C') return wwiv_ctrl_c;
    }
}

// Writes buffer lines 0..last through row 1, stopping at a failed write.
// Kept on purpose, the system's way (pinned by SaveAnsi.ShowsEachLineOnTheTitleRowWhileItWrites).
// Then the drawing's trailer, when it has one or is in iCE colours.
void write_lines(const Drawing& d, int last, std::uint8_t lead_in) {
    BufferLine shown;
    begin_art_out(art, lead_in, ArtSink{to_file, nullptr});
    for (int n = 0; n <= last && !file.out.failed; ++n) {
        clrscr();
        puttext(1, title_row, screen_cols, title_row, live_line(d, n));
        const int kept = read_title_row(shown, d.ice);
        put_art_line(art, shown.data(), kept);
    }
    end_drawing_out(art, d, last, today());
}

}  // namespace

void save_ansi(Drawing& d) {
    store_view(d);
    gettext(1, 1, screen_cols, screen_rows, d.screen_save.data());
    show_prompt("Text is saved from beginning to cursors position, save");
    if (!ask_yes_no()) return;
    gotoxy(1, prompt_row);
    clreol();
    char name[file_name_chars + 1];
    std::strcpy(name, name_to_offer(d));
    // Esc at the name calls the save off: nothing asked, nothing written.
    if (!read_line(1, prompt_row, file_name_chars, name)) {
        puttext(1, 1, screen_cols, screen_rows, d.screen_save.data());
        return;
    }
    const std::uint8_t lead_in = ask_wwiv_lead_in();
    enter_load_window();
    // Every folder of the typed name is found whatever its case, as a load
    // finds it, and so is a file already there under another case.
    char on_disk[path_bytes], found[path_bytes];
    const int not_found = find_name_to_write(name, on_disk, found, path_bytes);
    // Copying a big file's old content aside takes a while; a stop signal
    // cuts it short, and ends the program here rather than after the box.
    file.cut_short = stop_signal_pending;
    const bool begun = not_found == 0 && begin_replace(file, found);
    const int not_begun = not_found ? not_found : errno;
    if (file.kept && file.kept->count > 0) say_on_the_way_out(file.kept->lines);
    if (!begun) {
        poll_stop_signal();
        show_error("Drive not ready!", name, failure_reason(not_begun, not_found == ENAMETOOLONG ? name : not_found ? on_disk : found, true));
        return;
    }
    // The new content takes the old one's place only once all of it is on
    // disk (or, written in place, the old content goes back), so a failure
    // part way leaves the old file as it was.
    const int last = last_line_written(d);
    write_lines(d, last, lead_in);
    const int write_failed = file.out.failed ? errno : 0;
    const bool saved = finish_replace(file);
    const int not_saved = write_failed ? write_failed : errno;
    // The drawing window is the live copy of the drawing: it comes back
    // before the error box, which would otherwise close over blank rows.
    puttext(1, 1, screen_cols, screen_rows, d.screen_save.data());
    if (saved) {
        mark_saved(d);
        take_name(d, name);
        // What an earlier save killed part way left is news that must not
        // wait: it goes on row 25 instead of the line that says it is saved.
        if (file.kept && file.kept->count > 0)
            show_notice(file.kept->row);
        else
            say_saved(name, last + 1);
        return;
    }
    if (file.backup_kept) tell_where_old_content_is();
    show_error("Drive not ready!", name, failure_reason(not_saved, found, true));
}
