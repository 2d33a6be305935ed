#include "ansi/picture_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "ansi/picture_name.h"
#include "disk/text_out.h"

namespace {

// What the picture is drawn from.
struct Art {
    std::vector<std::uint8_t> bytes;
    bool ice_colours = false;
};

// The file's bytes as they are, in the PC's blinking colours. This is the
// one step that changes once the reader can load into a drawing without the
// screen: the file is then loaded as Alt-L loads it, and what is drawn is the
// lines a save would write, in the drawing's colours (write_picture of
// lines, which draws every glyph as the drawing shows it). Returns 0 or an
// errno value.
int take_art(const char* input, Art& art) {
    const int fd = open(input, O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    std::uint8_t block[64 * 1024];
    int error = 0;
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        art.bytes.insert(art.bytes.end(), block, block + got);
    }
    close(fd);
    art.ice_colours = false;
    return error;
}

}  // namespace

Conversion convert_to_picture(const char* input, const char* output) {
    Conversion c;
    if (output && *output) {
        if (!TextOut(c.output, sizeof c.output).add(output).fits()) c.picture.error = ENAMETOOLONG;
    } else if (!default_picture_name(input, c.output, sizeof c.output)) {
        c.picture.error = ENAMETOOLONG;
    }
    if (c.picture.error != 0) return c;
    Art art;
    c.read_error = take_art(input, art);
    if (c.read_error != 0) return c;
    c.picture = write_picture(art.bytes.data(), art.bytes.size(), art.ice_colours, c.output);
    return c;
}

int png_command(const char* input, const char* output) {
    const Conversion c = convert_to_picture(input, output);
    if (c.read_error == 0 && c.picture.error == 0) return 0;
    static char line[3 * path_bytes + 128];
    TextOut t(line, sizeof line);
    if (c.read_error != 0) {
        t.add("glyphmere: cannot read ").add_escaped(input).add(": ").add(error_text(c.read_error));
    } else {
        t.add("glyphmere: cannot write the picture ").add_escaped(c.output).add(": ").add(error_text(c.picture.error));
        if (*c.picture.old_content_kept)
            t.add("; its old content could not be put back and is kept whole in ").add_escaped(c.picture.old_content_kept);
    }
    t.add("\n");
    write_all(STDERR_FILENO, line, t.length());
    return 1;
}
