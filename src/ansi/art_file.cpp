#include "ansi/art_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "ansi/feed.h"
#include "editor/history.h"
#include "ansi/trailer.h"
#include "disk/text_out.h"
#include "screen/frontend.h"

namespace {

// The file passes through this block; nothing is allocated for a load.
std::array<std::uint8_t, 64 * 1024> file_block;
// The file's trailer, the drawing's once the file has given its first block.
Trailer file_trailer;

}  // namespace

ArtOpen open_art_file(const char* path, int& fd) {
    fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return ArtOpen::failed;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        fd = -1;
        return ArtOpen::not_regular;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return ArtOpen::opened;
}

ArtRead read_art(Drawing& d, int fd, AnsiLoad& s) {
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
            if (got < 0) return drawn ? ArtRead::failed_part_way : ArtRead::failed_at_once;
            if (!drawn) begin();  // an empty file: the cleared drawing is all it holds
            return ArtRead::whole;
        }
        if (!drawn) begin();
        const std::size_t n = static_cast<std::uint64_t>(got) < art_left ? static_cast<std::size_t>(got)
                                                                          : static_cast<std::size_t>(art_left);
        art_left -= n;
        feed_bytes(s, file_block.data(), n);
        // A stop signal must not wait for the end of a long file, nor must
        // the user who asked for the load to stop.
        poll_stop_signal();
        if (cancel_requested()) return ArtRead::stopped;
    }
}

int lines_left_out(const AnsiLoad& s) { return s.deepest_line >= buffer_lines ? s.deepest_line - (buffer_lines - 1) : 0; }

ArtFileLoad load_art_file(Drawing& d, const char* path) {
    ArtFileLoad load;
    int fd = -1;
    const ArtOpen opened = open_art_file(path, fd);
    if (opened != ArtOpen::opened) {
        load.failure = opened == ArtOpen::failed ? error_text(errno) : "not a regular file";
        return load;
    }
    AnsiLoad s;
    const ArtRead read = read_art(d, fd, s);
    const int read_error = errno;
    close(fd);
    if (read == ArtRead::failed_at_once) {
        load.failure = error_text(read_error);
        return load;
    }
    end_load(s);
    if (read == ArtRead::failed_part_way) load.failure = error_text(read_error);
    load.lines_left_out = lines_left_out(s);
    return load;
}
