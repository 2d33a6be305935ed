// Pictures of ANSI art: the bytes of an ANSI file, as a save writes them
// (the art, then perhaps a Ctrl-Z and a SAUCE record), drawn by libansilove
// as a PNG.
//
// The picture is the one the `ansilove` command draws of the same file by
// default: code page 437 in the PC's 8x16 font, 80 columns of 8-pixel cells
// (640 pixels wide; the VGA's ninth pixel column is left out), 16 pixels a
// line for every line down to the last one anything is drawn on, the art
// read up to its Ctrl-Z (nothing of a trailer after it is drawn). Nothing
// is taken from a SAUCE record: the caller says how the colours are meant.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "disk/file_out.h"

// What writing a picture came to.
struct Picture {
    int error = 0;  // 0 once the picture is written, else an errno value (error_text says it)
    int width = 0, height = 0;  // its size in pixels, once drawn
    // Only after a failed write in place whose old content could not be put
    // back (see finish_replace): where that content is kept whole.
    char old_content_kept[path_bytes] = {};
};

// Draws the art into `png` (replacing what it held). iCE colours: the blink
// bit of a cell gives it the bright form of its background, as the video
// card shows it with blinking turned off; otherwise the bit shows nothing,
// as in a still picture of a blinking cell. Returns 0, or an errno
// value: ENODATA for no bytes at all, ENOMEM when there is no room for the
// picture.
int draw_picture(const std::uint8_t* bytes, std::size_t n, bool ice_colours, std::vector<std::uint8_t>& png);

// Draws the art and writes it to `target` as a save writes a drawing: whole
// or not at all (a hidden file beside the target renamed over it, or where a
// rename would change what the name is, written in place with the old
// content kept aside), the kernel following links only where it lets this
// process follow them, an old file's owner, group, permissions and extended
// attributes kept. On failure the target is as it was and nothing is left
// beside it.
Picture write_picture(const std::uint8_t* bytes, std::size_t n, bool ice_colours, const char* target);
