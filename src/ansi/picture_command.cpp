/*
 * Converting runs in three stages, name, load, write, and the first to fail ends it with its
 * reason in the Conversion. The command then turns that result into at most one message and the
 * exit status.
 */
#include "ansi/picture_command.h"

#include <unistd.h>

#include <cerrno>
#include <memory>

#include "ansi/art_file.h"
#include "ansi/drawing_picture.h"
#include "ansi/picture_name.h"
#include "disk/text_out.h"
#include "editor/drawing.h"

Conversion convert_to_picture(const char* input, const char* output) {
    Conversion c;
    if (output && *output) {
        if (!TextOut(c.output, sizeof c.output).add(output).fits()) c.picture.error = ENAMETOOLONG;
    } else if (!default_picture_name(input, c.output, sizeof c.output)) {
        c.picture.error = ENAMETOOLONG;
    }
    // A name that does not fit ends the conversion before the input is opened.
    if (c.picture.error != 0) return c;
    const auto drawing = std::make_unique<Drawing>();
    const ArtFileLoad load = load_art_file(*drawing, input);
    c.read_failure = load.failure;
    c.lines_left_out = load.lines_left_out;
    if (c.read_failure) return c;
    c.picture = write_drawing_picture(*drawing, c.output);
    return c;
}

int png_command(const char* input, const char* output) {
    const Conversion c = convert_to_picture(input, output);
    // Static keeps these 12416 bytes off the stack; calls running at the same time would share
    // them.
    static char line[3 * path_bytes + 128];
    TextOut t(line, sizeof line);
    // Tested first because a failed read leaves picture.error at 0, and lines_left_out may be set
    // as well.
    if (c.read_failure) {
        t.add("glyphmere: cannot read ").add_escaped(input).add(": ").add(c.read_failure);
    } else if (c.picture.error != 0) {
        t.add("glyphmere: cannot write the picture ").add_escaped(c.output).add(": ").add(error_text(c.picture.error));
        if (*c.picture.old_content_kept)
            t.add("; its old content could not be put back and is kept whole in ").add_escaped(c.picture.old_content_kept);
    } else if (c.lines_left_out > 0) {
        t.add("glyphmere: ").add_escaped(input).add(": ").add_number(static_cast<unsigned long long>(c.lines_left_out));
        t.add(c.lines_left_out == 1 ? " line past line 249 was" : " lines past line 249 were").add(" left out of the picture");
    } else {
        return 0;
    }
    t.add("\n");
    write_all(STDERR_FILENO, line, t.length());
    // Left-out lines alone are a warning: with 3 of them the message is printed and the status is
    // still 0.
    return c.read_failure || c.picture.error != 0 ? 1 : 0;
}
