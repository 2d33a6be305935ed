// The converter behind `glyphmere --png FILE.ANS [OUT.png]`: an ANSI file's
// picture, written without a terminal. The file is loaded as Alt-L loads
// it (art_file.h) and the picture is the drawing's, as Alt-G writes it
// (drawing_picture.h).
#pragma once

#include "ansi/picture.h"
#include "disk/file_out.h"

// What converting a file came to.
struct Conversion {
    const char* read_failure = nullptr;  // why the ANSI file could not be read to its end, else null
    int lines_left_out = 0;              // lines past the drawing's last that the file drew on
    char output[path_bytes] = {};        // the picture's name: OUT, or else FILE's with .png
    Picture picture;                     // what drawing and writing the picture came to, once read
};

// Loads the ANSI file `input` and writes its picture to `output`, or when
// that is null or empty, beside it under its name with .png for its
// extension (default_picture_name). Nothing is written when the file cannot
// be read to its end.
Conversion convert_to_picture(const char* input, const char* output);

// The whole command: converts, and on failure says on standard error which
// file and why; lines left out of the drawing are said there too. Returns
// the exit status: 0 when the picture is written, else 1. The console must
// have been reset: the load clears the drawing through it.
int png_command(const char* input, const char* output);
