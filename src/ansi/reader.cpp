#include "ansi/reader.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "ansi/art_file.h"
#include "ansi/feed.h"
#include "disk/failure_reason.h"
#include "disk/file_out.h"
#include "disk/leftovers.h"
#include "disk/name_case.h"
#include "disk/text_out.h"
#include "editor/history.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/prompt.h"

namespace {

// What the opening of the file found that earlier saves, killed part way,
// left in its folder: said on row 25 once the load is over.
char backups_kept[sizeof KeptBackups::row];

// A name that is not there as typed is looked for again ignoring case, so
// that LOGO.ANS typed finds logo.ans. `path` gets the name as it was opened,
// or last tried, for the error box; errno says why a name was not found.
ArtOpen open_load_file(const char* typed, int& fd, char (&path)[path_bytes]) {
    path[0] = 0;
    backups_kept[0] = 0;
    if (!*typed) {
        errno = ENOENT;
        return ArtOpen::failed;
    }
    if (!name_on_disk(typed, path, sizeof path)) {
        std::strcpy(path, typed);  // the field's 70 characters fit
        errno = ENAMETOOLONG;
        return ArtOpen::failed;
    }
    ArtOpen opened = open_art_file(path, fd);
    if (opened == ArtOpen::failed && errno == ENOENT) {
        char found[path_bytes];
        if (find_name_any_case(path, found, sizeof found)) {
            std::strcpy(path, found);
            opened = open_art_file(path, fd);
        } else {
            errno = ENOENT;
        }
    }
    if (opened == ArtOpen::failed) return opened;
    if (const KeptBackups& kept = keep_dead_backups(path); kept.count > 0) {
        say_on_the_way_out(kept.lines);
        std::strcpy(backups_kept, kept.row);
    }
    return opened;
}

void say_lines_left_out(int n) {
    char text[80];
    TextOut t(text, sizeof text);
    t.add_number(static_cast<unsigned long long>(n));
    t.add(n == 1 ? " line past line 249 was left out" : " lines past line 249 were left out");
    show_notice(text);
}

// The named file into the drawing, once the name is known: the one way a
// load goes, from the name field and from the command line.
void load_named(Drawing& d, const char* name, bool missing_is_new) {
    int fd = -1;
    char path[path_bytes];
    const ArtOpen opened = open_load_file(name, fd, path);
    if (opened != ArtOpen::opened) {
        const int why = errno;
        if (opened == ArtOpen::failed && missing_is_new && why == ENOENT) {
            take_name(d, name);
            return;
        }
        show_error(opened == ArtOpen::failed ? "File or path NOT FOUND" : "Read error!", name,
                   failure_reason(why, path, false));
        redraw_view(d);
        return;
    }
    AnsiLoad s;
    const ArtRead read = read_art(d, fd, s);
    const int why = errno;
    close(fd);
    if (read == ArtRead::failed_at_once) {
        show_error("Read error!", name, failure_reason(why, path, false));
        redraw_view(d);
        return;
    }
    take_name(d, name);
    end_load(s);
    show_loaded_drawing(s);
    // A file that fails part way (a failing disk) keeps whatever was drawn
    // before the failure.
    if (read == ArtRead::failed_part_way)
        show_error("Read error!", name, failure_reason(why, path, false));
    else if (read == ArtRead::stopped)
        show_notice("The load was stopped: the drawing holds the file as far as it was read");
    else if (const int left_out = lines_left_out(s); left_out > 0)
        say_lines_left_out(left_out);
    else if (backups_kept[0])
        show_notice(backups_kept);
    // The load leaves its window and colour as a load does, notice or not.
    enter_load_window();
    textattr(s.attr);
    gotoxy(d.cur_x, d.cur_y);
    // The load is one step, stopped or not, and what the drawing now holds
    // is in the file.
    end_step(d);
    mark_saved(d);
}

}  // namespace

void load_ansi(Drawing& d) {
    // While the name is asked, the window is blank; the drawing itself
    // stays whole until a file replaces it: one slip at the name prompt
    // must not cost an unsaved drawing.
    textcolor(15);
    textbackground(0);
    enter_drawing_window();
    clrscr();
    enter_whole_screen();
    gotoxy(1, prompt_row);
    clreol();
    std::array<char, file_name_chars + 1> name{};
    std::strcpy(name.data(), name_to_offer(d));
    // Esc calls the load off: no box, the drawing back as it was.
    if (!read_line(1, prompt_row, file_name_chars, name.data())) {
        redraw_view(d);
        return;
    }
    enter_load_window();
    load_named(d, name.data(), false);
}

void load_file_at_start(Drawing& d, const char* name) {
    enter_load_window();
    load_named(d, name, true);
}
