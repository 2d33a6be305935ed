#include "shell/rescue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ansi/art.h"
#include "ansi/encoder.h"
#include "disk/file_out.h"
#include "disk/text_out.h"
#include "editor/drawing.h"
#include "screen/frontend.h"

// Everything here may run in a signal handler, after a crash: only calls
// that a handler may make, and only static memory.
namespace {

const Drawing* rescued = nullptr;
OutFile out;
ArtOut art;
char temp[name_bytes];
char taken[name_bytes];
char where[path_bytes];
char message[2 * path_bytes];

enum class Outcome { not_yet, nothing_to_keep, kept, lost };
Outcome outcome = Outcome::not_yet;
int lost_error = 0;

struct Sum {
    unsigned long long length;
    std::uint32_t sum;
};
void to_sum(void* context, const std::uint8_t* bytes, std::size_t n) {
    Sum& s = *static_cast<Sum*>(context);
    s.length += n;
    s.sum = checksum(s.sum, bytes, n);
}
void to_file(void* /*context*/, const std::uint8_t* bytes, std::size_t n) { out_put(out, bytes, n); }

// Writes lines 0..last to a hidden file in `dir` and, once it is all on
// disk, gives it the first free rescue name there. Whatever fails, nothing
// but a whole rescue file is left; a copy left whole by a rescue killed just
// before it took its name carries its length and checksum in its own name,
// so that the next save or rescue there can give it its name.
bool keep_in(const char* dir, int last) {
    const int dir_fd = open_folder(dir);
    if (dir_fd < 0) return false;
    sweep_stale(dir_fd, rescue_file_name);
    Sum sum{0, 0};
    write_drawing(art, *rescued, last, wwiv_off, ArtSink{to_sum, &sum});
    char tail[48];
    TextOut(tail, sizeof tail).add(".").add_number(sum.length).add("-").add_hex(sum.sum, 8).add(".tmp");
    out.failed = false;
    out.used = 0;
    out.fd = create_hidden(dir_fd, rescue_file_name, tail, temp);
    bool kept = out.fd >= 0;
    if (kept) {
        write_drawing(art, *rescued, last, wwiv_off, ArtSink{to_file, nullptr});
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
    if (rescued && drawing_begun(*rescued))
        for (int n = 0; n < buffer_lines; ++n)
            if (line_holds_anything(live_line(*rescued, n))) last = n;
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

void install_rescue(const Drawing& d) {
    // A fresh registration starts from a drawing not yet kept.
    rescued = &d;
    outcome = Outcome::not_yet;
    set_rescue_hooks(RescueHooks{keep_rescue_copy, tell_where_rescue_copy_is});
}
