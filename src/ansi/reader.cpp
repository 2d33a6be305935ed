#include "ansi/reader.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "ansi/art_file.h"
#include "ansi/feed.h"
#include "disk/file_out.h"
#include "disk/leftovers.h"
#include "disk/name_case.h"
#include "disk/text_out.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/prompt.h"

namespace {

// The typed name is upper case; a name that is not there as typed is looked
// for again ignoring case, so that art.ans can be loaded at all.
ArtOpen open_load_file(const char* typed, int& fd) {
    char name[path_bytes];
    if (!*typed || !name_on_disk(typed, name, sizeof name)) return ArtOpen::failed;
    ArtOpen opened = open_art_file(name, fd);
    char found[path_bytes];
    const bool past_case = opened == ArtOpen::failed && errno == ENOENT && find_name_any_case(name, found, sizeof found);
    if (past_case) opened = open_art_file(found, fd);
    if (opened == ArtOpen::failed) return opened;
    if (const KeptBackups& kept = keep_dead_backups(past_case ? found : name); kept.count > 0)
        say_on_the_way_out(kept.lines);
    return opened;
}

void say_lines_left_out(int n) {
    char text[80];
    TextOut t(text, sizeof text);
    t.add_number(static_cast<unsigned long long>(n));
    t.add(n == 1 ? " line past line 249 was left out" : " lines past line 249 were left out");
    show_notice(text);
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
    std::strcpy(name.data(), "SCREEN.ANS");
    read_line(1, prompt_row, file_name_chars, name.data());
    enter_load_window();

    int fd = -1;
    const ArtOpen opened = open_load_file(name.data(), fd);
    if (opened != ArtOpen::opened) {
        show_error(opened == ArtOpen::failed ? "File or path NOT FOUND" : "Read error!");
        redraw_view(d);
        return;
    }
    AnsiLoad s;
    const ArtRead read = read_art(d, fd, s);
    close(fd);
    if (read == ArtRead::failed_at_once) {
        show_error("Read error!");
        redraw_view(d);
        return;
    }
    end_load(s);
    show_loaded_drawing(s);
    // A file that fails part way (a failing disk) keeps whatever was drawn
    // before the failure.
    if (read == ArtRead::failed_part_way)
        show_error("Read error!");
    else if (read == ArtRead::stopped)
        show_notice("The load was stopped: the drawing holds the file as far as it was read");
    else if (const int left_out = lines_left_out(s); left_out > 0)
        say_lines_left_out(left_out);
    // The load leaves its window and colour as a load does, notice or not.
    enter_load_window();
    textattr(s.attr);
    gotoxy(d.cur_x, d.cur_y);
}
