#include "shell/rescue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ansi/encoder.h"
#include "disk/file_out.h"
#include "editor/drawing.h"
#include "screen/frontend.h"

namespace {

constexpr int max_suffix = 999;
constexpr char save_name[] = "glyphmere.save";

OutFile out;
char temp[path_bytes];
char name[path_bytes];
std::array<std::uint8_t, max_line_bytes> line_bytes;
char message[path_bytes + 128];

enum class Outcome { not_yet, nothing_to_keep, kept, lost };
Outcome outcome = Outcome::not_yet;
int lost_error = 0;

// `dir` + "/" + what, or what alone in the working folder (dir empty).
bool path_in(char* path, const char* dir, const char* what) {
    const int len = *dir ? std::snprintf(path, path_bytes, "%s/%s", dir, what)
                         : std::snprintf(path, path_bytes, "%s", what);
    return len > 0 && static_cast<std::size_t>(len) < path_bytes;
}

// Writes lines 0..last to a hidden file in `dir` and, once it is all on
// disk, gives it the first free rescue name there. Whatever fails, nothing
// but a whole rescue file is left.
bool keep_in(const char* dir, int last) {
    if (!path_in(name, dir, save_name) || !create_hidden_beside(out, temp, name, ".tmp")) return false;
    SgrState state = fresh_sgr_state();
    for (int n = 0; n <= last; ++n) {
        const Cell* cells = live_line(n);
        const std::size_t len = encode_line(state, cells, last_kept_column(cells), wwiv_off, line_bytes.data());
        out_put(out, line_bytes.data(), len);
    }
    if (out_finish(out)) {
        for (int n = 0; n <= max_suffix; ++n) {
            char numbered[32];
            if (n == 0)
                std::snprintf(numbered, sizeof numbered, "%s", save_name);
            else
                std::snprintf(numbered, sizeof numbered, "%s.%d", save_name, n);
            if (!path_in(name, dir, numbered)) break;
            if (take_new_name(temp, name)) {
                sync_directory(name);
                return true;
            }
            if (errno != EEXIST) break;
        }
    }
    const int error = errno;
    unlink(temp);
    errno = error;
    return false;
}

// Writes the line to standard error. A terminal that has stopped reading
// would hold a plain write for ever, so a terminal or pipe is written through
// a descriptor of its own that does not block; a file is written as it is,
// at its own offset.
void tell(const char* text) {
    struct stat st;
    int fd = 2;
    if (fstat(2, &st) == 0 && !S_ISREG(st.st_mode)) {
        const int own = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (own >= 0) fd = own;
    }
    write_all(fd, text, std::strlen(text));
    if (fd != 2) close(fd);
}

}  // namespace

void keep_rescue_copy() {
    if (outcome != Outcome::not_yet) return;
    int last = -1;
    if (drawing_begun())
        for (int n = 0; n < buffer_lines; ++n)
            if (line_holds_anything(live_line(n))) last = n;
    if (last < 0) {
        outcome = Outcome::nothing_to_keep;
        return;
    }

    // The working folder first, where the user looks; a home folder and the
    // temporary folder where that one is read-only, gone or full.
    const char* home = std::getenv("HOME");
    const char* folders[] = {"", home && *home ? home : nullptr, temporary_folder()};
    lost_error = 0;
    for (const char* dir : folders) {
        if (!dir) continue;
        if (keep_in(dir, last)) {
            outcome = Outcome::kept;
            return;
        }
        lost_error = errno;
    }
    outcome = Outcome::lost;
}

void tell_where_rescue_copy_is() {
    if (outcome == Outcome::kept)
        std::snprintf(message, sizeof message, "glyphmere: the drawing is saved in %s\n", name);
    else if (outcome == Outcome::lost)
        std::snprintf(message, sizeof message,
                      "glyphmere: the drawing could not be kept anywhere (working folder, $HOME, temporary "
                      "folder): %s\n",
                      std::strerror(lost_error));
    else
        return;
    tell(message);
}

void install_rescue() { set_rescue_hooks(RescueHooks{keep_rescue_copy, tell_where_rescue_copy_is}); }
