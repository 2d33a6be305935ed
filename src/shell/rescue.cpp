#include "shell/rescue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "ansi/art.h"
#include "ansi/encoder.h"
#include "disk/file_out.h"
#include "disk/leftovers.h"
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
// What earlier saves, killed part way, left in the folders tried, now kept
// under names of their own.
char backups_told[4 * path_bytes];
TextOut backups(backups_told, sizeof backups_told);

// The date of a record the rescue makes: the local zone is read when the
// rescue is installed, since a signal handler may not read it.
long utc_offset = 0;
RecordDate date;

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
    backups.add(keep_dead_backups_in(dir_fd, dir, rescue_file_name).lines);
    Sum sum{0, 0};
    write_drawing(art, *rescued, last, date, ArtSink{to_sum, &sum});
    char tail[48];
    TextOut(tail, sizeof tail).add(".").add_number(sum.length).add("-").add_hex(sum.sum, 8).add(".tmp");
    out.failed = false;
    out.used = 0;
    out.fd = create_hidden(dir_fd, rescue_file_name, tail, temp);
    bool kept = out.fd >= 0;
    if (kept) {
        write_drawing(art, *rescued, last, date, ArtSink{to_file, nullptr});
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

// A shared temporary folder can be made useless to the rescue by anyone who
// takes all its names ahead (glyphmere.save to .999): a fresh folder of
// this user's own there takes the drawing instead.
bool keep_in_private_folder(const char* tmp, int last) {
    const int parent = open_folder(tmp);
    if (parent < 0) return false;
    char folder[name_bytes];
    const int fd = make_private_folder(parent, folder);
    bool kept = false;
    if (fd >= 0) {
        close(fd);
        char dir[path_bytes];
        TextOut t(dir, sizeof dir);
        t.add(tmp).add("/").add(folder);
        kept = t.fits() && keep_in(dir, last);
        if (!kept) unlinkat(parent, folder, AT_REMOVEDIR);
    }
    const int error = errno;
    close(parent);
    errno = error;
    return kept;
}

}  // namespace

void keep_rescue_copy() {
    if (outcome != Outcome::not_yet) return;
    int last = -1;
    if (rescued && drawing_begun(*rescued))
        for (int n = 0; n < buffer_lines; ++n)
            if (line_holds_anything(live_line(*rescued, n), rescued->ice)) last = n;
    if (last < 0) {
        outcome = Outcome::nothing_to_keep;
        return;
    }
    date = record_date(std::time(nullptr), utc_offset);

    // The working folder first, where the user looks; a home folder and the
    // temporary folders where that one is read-only, gone or full. (getenv
    // only reads the environment, which this program never changes.)
    const char* home = std::getenv("HOME");
    lost_error = 0;
    for (const char* dir : {"", home && *home ? home : nullptr}) {
        if (dir && keep_in(dir, last)) {
            outcome = Outcome::kept;
            return;
        }
        if (dir) lost_error = errno;
    }
    const char* tmps[2];
    const int n = temporary_folders(tmps);
    for (int i = 0; i < n; ++i) {
        if (keep_in(tmps[i], last) || keep_in_private_folder(tmps[i], last)) {
            outcome = Outcome::kept;
            return;
        }
        lost_error = errno;
    }
    outcome = Outcome::lost;
}

void tell_where_rescue_copy_is() {
    say_now(backups_told);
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
    utc_offset = local_utc_offset();
    outcome = Outcome::not_yet;
    backups = TextOut(backups_told, sizeof backups_told);
    set_rescue_hooks(RescueHooks{keep_rescue_copy, tell_where_rescue_copy_is});
}
