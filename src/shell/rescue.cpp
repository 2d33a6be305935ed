#include "shell/rescue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ansi/encoder.h"
#include "ansi/trailer.h"
#include "disk/file_out.h"
#include "disk/text_out.h"
#include "editor/drawing.h"
#include "screen/frontend.h"

// Everything here may run in a signal handler, after a crash: only calls
// that a handler may make, and only static memory.
namespace {

OutFile out;
char temp[name_bytes];
char taken[name_bytes];
char where[path_bytes];
std::array<std::uint8_t, max_line_bytes + max_color_bytes> line_bytes;
std::array<std::uint8_t, 1 + max_trailer_bytes> trailer_bytes;
char message[2 * path_bytes];

enum class Outcome { not_yet, nothing_to_keep, kept, lost };
Outcome outcome = Outcome::not_yet;
int lost_error = 0;

// The drawing's lines 0..last as the save writes them, then the trailer of
// the file it came from, passed to `use` a piece at a time.
template <typename Use>
void encode_drawing(int last, Use use) {
    SgrState state = fresh_sgr_state();
    std::uint64_t art_bytes = 0;
    for (int n = 0; n <= last; ++n) {
        const Cell* cells = live_line(n);
        const int kept = last_kept_column(cells);
        std::size_t len = encode_line(state, cells, kept, wwiv_off, line_bytes.data());
        if (n == last) len += keep_final_ctrl_z(cells, kept, line_bytes.data() + len);
        use(line_bytes.data(), len);
        art_bytes += len;
    }
    if (const std::size_t n = saved_trailer(art_bytes, last + 1, trailer_bytes.data())) use(trailer_bytes.data(), n);
}

// Writes lines 0..last to a hidden file in `dir` and, once it is all on
// disk, gives it the first free rescue name there. Whatever fails, nothing
// but a whole rescue file is left; a copy left whole by a rescue killed just
// before it took its name carries its length and checksum in its own name,
// so that the next save or rescue there can give it its name.
bool keep_in(const char* dir, int last) {
    const int dir_fd = open_folder(dir);
    if (dir_fd < 0) return false;
    sweep_stale(dir_fd, rescue_file_name);
    unsigned long long length = 0;
    std::uint32_t sum = 0;
    encode_drawing(last, [&](const std::uint8_t* bytes, std::size_t n) {
        length += n;
        sum = checksum(sum, bytes, n);
    });
    char tail[48];
    TextOut(tail, sizeof tail).add(".").add_number(length).add("-").add_hex(sum, 8).add(".tmp");
    out.failed = false;
    out.used = 0;
    out.fd = create_hidden(dir_fd, rescue_file_name, tail, temp);
    bool kept = out.fd >= 0;
    if (kept) {
        encode_drawing(last, [](const std::uint8_t* bytes, std::size_t n) { out_put(out, bytes, n); });
        kept = out_finish(out) && take_numbered_name(dir_fd, temp, rescue_file_name, taken);
        const int error = errno;
        if (!kept) unlinkat(dir_fd, temp, 0);
        errno = error;
    }
    const int error = errno;
    close(dir_fd);
    errno = error;
    if (kept) {
        TextOut t(where, sizeof where);
        if (*dir) t.add(dir).add("/");
        t.add(taken);
    }
    return kept;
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
    // temporary folder where that one is read-only, gone or full. (getenv
    // only reads the environment, which this program never changes.)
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
    TextOut t(message, sizeof message);
    // The folders' names come from the environment: a byte that would steer
    // the terminal is shown, not sent.
    if (outcome == Outcome::kept)
        t.add("glyphmere: the drawing is saved in ").add_escaped(where).add("\n");
    else if (outcome == Outcome::lost)
        t.add("glyphmere: the drawing could not be kept anywhere (working folder, $HOME, temporary folder): ")
            .add(error_text(lost_error))
            .add("\n");
    else
        return;
    say_now(message);
}

void install_rescue() {
    // A fresh registration starts from a drawing not yet kept.
    outcome = Outcome::not_yet;
    set_rescue_hooks(RescueHooks{keep_rescue_copy, tell_where_rescue_copy_is});
}
