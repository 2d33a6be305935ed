// The converter behind `glyphmere --png FILE.ANS [OUT.png]`: an ANSI file's
// picture, written without a terminal.
#pragma once

#include "ansi/picture.h"
#include "disk/file_out.h"

// What converting a file came to.
struct Conversion {
    int read_error = 0;            // why the ANSI file could not be read (an errno value), else 0
    char output[path_bytes] = {};  // the picture's name: OUT, or else FILE's with .png
    Picture picture;               // what drawing and writing the picture came to, once read
};

// Reads the ANSI file `input` and writes its picture to `output`, or when
// that is null or empty, beside it under its name with .png for its
// extension (default_picture_name). Nothing is written when the file cannot
// be read.
Conversion convert_to_picture(const char* input, const char* output);

// The whole command: converts, and on failure says on standard error which
// file and why. Returns the exit status: 0 when the picture is written, else 1.
int png_command(const char* input, const char* output);
