#include "ansi/picture.h"

#include <ansilove.h>

#include <cerrno>
#include <cstring>

namespace {

// The errno value that says what a libansilove error code means here.
int error_of(int ansilove_error) {
    switch (ansilove_error) {
        case ANSILOVE_MEMORY_ERROR:
        case ANSILOVE_GD_ERROR:  // the image could not be made: its pixels or the PNG found no room
            return ENOMEM;
        case ANSILOVE_RANGE_ERROR:
            return ERANGE;
        case ANSILOVE_INVALID_PARAM:
        case ANSILOVE_FORMAT_ERROR:
            return EINVAL;
        default:
            return EIO;
    }
}

// How libansilove reads what it draws: as an ANSI file, or as the PC's
// video memory (its binary format, a character byte and an attribute byte a
// cell).
using Loader = int (*)(ansilove_ctx*, ansilove_options*);

// A PNG that libansilove drew in memory, freed with this.
class Drawn {
public:
    Drawn(const void* art, std::size_t n, bool ice_colours, Loader load) {
        ansilove_options options;
        if (ansilove_init(&ctx_, &options) != 0) {
            error_ = error_of(ctx_.error);
            return;
        }
        unloaded_ = ctx_.buffer;
        if (n == 0) {
            error_ = ENODATA;
            return;
        }
        // ansilove_init leaves the command's defaults (the 80x25 font, 8-pixel
        // cells); the drawing is 80 columns wide whatever the library's default.
        options.columns = screen_cols;
        options.icecolors = ice_colours;
        // The art is handed over as a loaded file would be; libansilove only
        // reads it (a loaded file is mapped read-only).
        ctx_.buffer = static_cast<std::uint8_t*>(const_cast<void*>(art));
        ctx_.length = n;
        if (load(&ctx_, &options) != 0) {
            error_ = error_of(ctx_.error);
            return;
        }
        // The PNG's header chunk comes first: width and height, big-endian.
        if (ctx_.png.length < 24 || std::memcmp(ctx_.png.buffer + 12, "IHDR", 4) != 0) {
            error_ = EIO;
            return;
        }
        width_ = big_endian(ctx_.png.buffer + 16);
        height_ = big_endian(ctx_.png.buffer + 20);
    }
    ~Drawn() {
        // The art is the caller's: clean up as after no file was loaded.
        ctx_.buffer = unloaded_;
        ctx_.maplen = ctx_.length = 0;
        ansilove_clean(&ctx_);
    }
    Drawn(const Drawn&) = delete;
    Drawn& operator=(const Drawn&) = delete;

    int error() const { return error_; }
    const std::uint8_t* png() const { return ctx_.png.buffer; }
    std::size_t png_bytes() const { return static_cast<std::size_t>(ctx_.png.length); }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    static int big_endian(const std::uint8_t* at) {
        return static_cast<int>(std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
                                at[3]);
    }

    ansilove_ctx ctx_{};
    std::uint8_t* unloaded_ = nullptr;
    int error_ = 0;
    int width_ = 0, height_ = 0;
};

// A line is 80 cells of video memory, as the binary format has them.
static_assert(sizeof(BufferLine) == screen_cols * 2);

std::size_t line_bytes(int count) { return count > 0 ? static_cast<std::size_t>(count) * sizeof(BufferLine) : 0; }

// Without iCE colours the blink bit shows nothing in a still picture, but
// libansilove's reader of video memory gives a blinking cell on black a dark
// grey background (it takes back the bit from backgrounds 9-15 only): the
// lines are drawn from a copy without it.
const BufferLine* as_drawn(const BufferLine* lines, int count, bool ice_colours, std::vector<BufferLine>& steady) {
    if (ice_colours || count <= 0) return lines;
    steady.assign(lines, lines + count);
    for (BufferLine& line : steady)
        for (Cell& c : line) c.attr &= static_cast<Attr>(~blink_bit);
    return steady.data();
}

int keep(const Drawn& drawn, std::vector<std::uint8_t>& png) {
    if (drawn.error() != 0) return drawn.error();
    png.assign(drawn.png(), drawn.png() + drawn.png_bytes());
    return 0;
}

Picture write_drawn(const Drawn& drawn, const char* target) {
    Picture picture;
    if (drawn.error() != 0) {
        picture.error = drawn.error();
        return picture;
    }
    picture.width = drawn.width();
    picture.height = drawn.height();
    Replacement file;
    // begin_replace refuses some targets without a reason of the system's
    // (an empty name, anything but a regular file, a file with no write
    // permission bit): errno stays 0 for those.
    errno = 0;
    if (!begin_replace(file, target)) {
        picture.error = errno != 0 ? errno : EACCES;
        return picture;
    }
    out_put(file.out, drawn.png(), drawn.png_bytes());
    // Putting the old content back after a failed write in place makes calls
    // of its own: the write's reason is the one to tell.
    const int write_error = file.out.failed ? errno : 0;
    errno = 0;
    if (!finish_replace(file)) {
        picture.error = write_error != 0 ? write_error : errno != 0 ? errno : EIO;
        if (file.backup_kept) std::strcpy(picture.old_content_kept, file.backup);
    }
    return picture;
}

}  // namespace

int draw_picture(const BufferLine* lines, int count, bool ice_colours, std::vector<std::uint8_t>& png) {
    std::vector<BufferLine> steady;
    return keep(Drawn(as_drawn(lines, count, ice_colours, steady), line_bytes(count), ice_colours, ansilove_binary), png);
}

Picture write_picture(const BufferLine* lines, int count, bool ice_colours, const char* target) {
    std::vector<BufferLine> steady;
    return write_drawn(Drawn(as_drawn(lines, count, ice_colours, steady), line_bytes(count), ice_colours, ansilove_binary),
                       target);
}

int draw_picture(const std::uint8_t* bytes, std::size_t n, bool ice_colours, std::vector<std::uint8_t>& png) {
    return keep(Drawn(bytes, n, ice_colours, ansilove_ansi), png);
}

Picture write_picture(const std::uint8_t* bytes, std::size_t n, bool ice_colours, const char* target) {
    return write_drawn(Drawn(bytes, n, ice_colours, ansilove_ansi), target);
}
