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
#include "editor/drawing.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/prompt.h"

namespace {

// The file passes through this block; nothing is allocated for a load.
std::array<std::uint8_t, 64 * 1024> file_block;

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

}  // namespace

void load_ansi() {
    // Each file is drawn the same whatever was loaded before it: a file cut
    // off inside a sequence or after a lead-in, or its colours and saved
    // place, would otherwise run on into the next.
    begin_load();
    set_drawing_aside();
    clear_drawing();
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
        put_drawing_back();
        return;
    }
    // The drawing stays set aside until the file has given its first block:
    // a file that cannot be read at all takes nothing away (its trailer
    // included, which went aside with it).
    begin_art(take_trailer(fd));
    bool drawn = false, failed = false;
    for (;;) {
        const ssize_t got = read(fd, file_block.data(), file_block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        if (!drawn) let_drawing_go();
        drawn = true;
        feed_art(file_block.data(), static_cast<std::size_t>(got));
        // A stop signal must not wait for the end of a long file.
        poll_stop_signal();
    }
    close(fd);
    if (failed && !drawn) {
        show_error("Read error!");
        put_drawing_back();
        return;
    }
    if (!drawn) let_drawing_go();  // an empty file: the cleared drawing is all it holds
    end_load();
    // A file that fails part way (a failing disk) keeps whatever was drawn
    // before the failure.
    if (failed) show_error("Read error!");
}
