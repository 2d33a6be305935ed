// Pictures of ANSI art, drawn by libansilove as PNGs, from either of two
// things:
//  - the drawing's own lines, cells as they are in video memory: every cell
//    is drawn as its glyph, whatever its byte;
//  - the bytes of an ANSI file, as a save writes them (the art, then perhaps
//    a Ctrl-Z and a SAUCE record). libansilove reads them as the scene's
//    viewers do, so five glyphs cannot stand in them: a tab (9), a line feed
//    (10) or carriage return (13) moves on, a Ctrl-Z (26) ends the art, an
//    ESC (27) starts a sequence. Trailing lines that draw nothing are not in
//    the picture.
//
// Either way the picture is drawn as the `ansilove` command draws it by
// default: code page 437 in the PC's 8x16 font, 80 columns of 8-pixel cells
// (640 pixels wide; the VGA's ninth pixel column is left out), 16 pixels a
// line. Nothing is taken from a SAUCE record: the caller says how the
// colours are meant. iCE colours: the blink bit gives a cell the bright form
// of its background, as the video card shows it with blinking turned off;
// otherwise the bit shows nothing, as in a still picture of a blinking cell.
//
// Drawing returns 0 or an errno value: ENODATA for nothing to draw, ENOMEM
// when there is no room for the picture.
//
// Writing draws the picture and writes it to `target` as a save writes a
// drawing: whole or not at all (a hidden file beside the target renamed over
// it, or where a rename would change what the name is, written in place with
// the old content kept aside), the kernel following links only where it
// lets this process follow them, an old file's owner, group, permissions and
// extended attributes kept. On failure the target is as it was and nothing
// is left beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "disk/file_out.h"
#include "types.h"

// What writing a picture came to.
struct Picture {
    int error = 0;  // 0 once the picture is written, else an errno value (error_text says it)
    int width = 0, height = 0;  // its size in pixels, once drawn
    // Only after a failed write in place whose old content could not be put
    // back (see finish_replace): where that content is kept whole.
    char old_content_kept[path_bytes] = {};
};

// `count` lines of the drawing, the first at the top.
int draw_picture(const BufferLine* lines, int count, bool ice_colours, std::vector<std::uint8_t>& png);
Picture write_picture(const BufferLine* lines, int count, bool ice_colours, const char* target);

// The `n` bytes of an ANSI file.
int draw_picture(const std::uint8_t* bytes, std::size_t n, bool ice_colours, std::vector<std::uint8_t>& png);
Picture write_picture(const std::uint8_t* bytes, std::size_t n, bool ice_colours, const char* target);
