#include "ansi/reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "ansi/feed.h"
#include "ansi/trailer.h"
#include "disk/file_out.h"
#include "disk/leftovers.h"
#include "disk/name_case.h"
#include "disk/text_out.h"
#include "editor/history.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/prompt.h"

namespace {

// The file passes through this block; nothing is allocated for a load.
std::array<std::uint8_t, 64 * 1024> file_block;
// The file's trailer, the drawing's once the file has given its first block.
Trailer file_trailer;

// How opening the named file for a load went.
enum class Opened { file, not_found, not_regular };

// Opens without blocking (a FIFO would wait in open for a writer for ever)
// and takes only a regular file: a FIFO, a device or a directory is refused,
// and the descriptor is put back to blocking reads for the file itself.
// The typed name is upper case; a name that is not there as typed is looked
// for again ignoring case, so that art.ans can be loaded at all.
Opened open_load_file(const char* typed, int& fd) {
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    char name[path_bytes];
    if (!*typed || !name_on_disk(typed, name, sizeof name)) return Opened::not_found;
    fd = open(name, flags);
    char found[path_bytes];
    const bool past_case = fd < 0 && errno == ENOENT && find_name_any_case(name, found, sizeof found);
    if (past_case) fd = open(found, flags);
    if (fd < 0) return Opened::not_found;
    if (const KeptBackups& kept = keep_dead_backups(past_case ? found : name); kept.count > 0)
        say_on_the_way_out(kept.lines);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        fd = -1;
        return Opened::not_regular;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return Opened::file;
}

// How reading the art went.
enum class Read { whole, failed_at_once, failed_part_way, stopped };

// The art of the open file into the drawing, which keeps what it was until
// the file has given its first block: a file that cannot be read at all
// takes nothing away (its trailer included).
Read read_art(Drawing& d, int fd, AnsiLoad& s) {
    std::uint64_t art_left = take_trailer(fd, file_trailer);
    bool drawn = false;
    const auto begin = [&] {
        begin_drawing_step(d);
        s = begin_load(d, trailer_says_ice(file_trailer));
        d.trailer = file_trailer;
        drawn = true;
    };
    for (;;) {
        const ssize_t got = read(fd, file_block.data(), file_block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0 && !drawn) return Read::failed_at_once;
            if (!drawn) begin();  // an empty file: the cleared drawing is all it holds
            return got < 0 ? Read::failed_part_way : Read::whole;
        }
        if (!drawn) begin();
        const std::size_t n = static_cast<std::uint64_t>(got) < art_left ? static_cast<std::size_t>(got)
                                                                          : static_cast<std::size_t>(art_left);
        art_left -= n;
        feed_bytes(s, file_block.data(), n);
        // A stop signal must not wait for the end of a long file, nor must
        // the user who asked for the load to stop.
        poll_stop_signal();
        if (cancel_requested()) return Read::stopped;
    }
}

void say_lines_left_out(int deepest_line) {
    char text[80];
    const int n = deepest_line - (buffer_lines - 1);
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
    const Opened opened = open_load_file(name.data(), fd);
    if (opened != Opened::file) {
        show_error(opened == Opened::not_found ? "File or path NOT FOUND" : "Read error!");
        redraw_view(d);
        return;
    }
    AnsiLoad s;
    const Read read = read_art(d, fd, s);
    close(fd);
    if (read == Read::failed_at_once) {
        show_error("Read error!");
        redraw_view(d);
        return;
    }
    end_load(s);
    show_loaded_drawing(s);
    // A file that fails part way (a failing disk) keeps whatever was drawn
    // before the failure.
    if (read == Read::failed_part_way)
        show_error("Read error!");
    else if (read == Read::stopped)
        show_notice("The load was stopped: the drawing holds the file as far as it was read");
    else if (s.deepest_line >= buffer_lines)
        say_lines_left_out(s.deepest_line);
    // The load leaves its window and colour as a load does, notice or not.
    enter_load_window();
    textattr(s.attr);
    gotoxy(d.cur_x, d.cur_y);
    // The load is one step, stopped or not, and what the drawing now holds
    // is in the file.
    end_step(d);
    mark_saved(d);
}
