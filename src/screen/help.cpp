#include "screen/help.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/prompt.h"
#include "types.h"

namespace {

constexpr long page_bytes = sizeof(ScreenImage);
constexpr char help_name[] = "help.dat";

// A directory called help.dat opens but reads as nothing; only a readable
// regular file counts as found, so the search goes on past anything else.
bool readable_file(const char* path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, R_OK) == 0;
}

// Joins dir and the file name into path; false when it does not fit.
bool help_path_in(char* path, unsigned size, const char* dir, std::size_t dir_len) {
    const std::size_t need = dir_len + 1 + sizeof help_name;
    if (need > size) return false;
    std::memcpy(path, dir, dir_len);
    path[dir_len] = '/';
    std::memcpy(path + dir_len + 1, help_name, sizeof help_name);
    return true;
}

// The program cannot go on without its help pages, but the drawing is not
// lost with it: it is kept first, the way a stop signal keeps it, before the
// box waits for a key that may never come.
[[noreturn]] void missing_help_file() {
    keep_for_rescue();
    show_error("Missing:HELP.DAT");
    clrscr();
    end_after_rescue(3, "Abnormal program termination\r\n");
}

}  // namespace

bool find_help_file(char* path, unsigned size) {
    if (size > sizeof help_name && readable_file(help_name)) {
        std::memcpy(path, help_name, sizeof help_name);
        return true;
    }

    // Beside the program, so a build directory or an unpacked archive runs
    // from anywhere; then where an install puts it, relative to the program
    // (bin/../share/glyphmere), so an installed tree works wherever it was
    // installed or moved to.
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        if (char* slash = std::strrchr(exe, '/')) {
            if (help_path_in(path, size, exe, static_cast<std::size_t>(slash - exe)) && readable_file(path))
                return true;
            static constexpr char installed[] = "/" GLYPHMERE_DATADIR_FROM_BINDIR;
            const std::size_t dir_len = static_cast<std::size_t>(slash - exe);
            if (dir_len + sizeof installed <= sizeof exe) {
                std::memcpy(slash, installed, sizeof installed);
                if (help_path_in(path, size, exe, dir_len + sizeof installed - 1) && readable_file(path)) return true;
            }
        }
    }

    static constexpr char datadir[] = GLYPHMERE_DATADIR;
    return help_path_in(path, size, datadir, sizeof datadir - 1) && readable_file(path);
}

void show_help_page(int page) {
    char path[4096];
    std::FILE* f = find_help_file(path, sizeof path) ? std::fopen(path, "rb") : nullptr;
    if (!f) missing_help_file();

    std::array<unsigned char, sizeof(ScreenImage)> bytes;
    std::size_t got = 0;
    if (std::fseek(f, page * page_bytes, SEEK_SET) == 0) got = std::fread(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);

    // A file too short for the page shows what it holds and blanks, white on
    // black, for the rest: never bytes that were not read.
    ScreenImage image;
    image.fill(Cell{' ', 15});
    std::memcpy(image.data(), bytes.data(), got);
    puttext(1, 1, screen_cols, screen_rows, image.data());
    note_full_page_shown();
}
