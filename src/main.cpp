#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "ansi/picture_command.h"
#include "disk/file_out.h"
#include "disk/name_case.h"
#include "disk/text_out.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "shell/app.h"
#include "shell/rescue.h"
#include "term/cp437.h"
#include "term/terminal.h"

namespace {

constexpr char usage[] =
    "Usage: glyphmere [--help | --version | FILE]\n"
    "       glyphmere --png FILE.ANS [OUT.png]\n"
    "\n"
    "Glyphmere draws ANSI art: the IBM PC's 80x25 colour text screen, all 256\n"
    "characters of code page 437, in this terminal (at least 80x24, showing UTF-8).\n"
    "Drawings are saved and loaded as ANSI files, with SGR colours or WWIV codes.\n"
    "Given FILE, it opens it in the editor at once, without the start-up pages\n"
    "(a FILE not there yet is a new drawing of that name). Other options are\n"
    "ignored, and so are the words after FILE.\n"
    "\n"
    "--png loads FILE.ANS as Alt-L does and writes its picture, as Alt-G does,\n"
    "to OUT.png, or beside it with .png for its extension; no terminal needed.\n"
    "\n"
    "Keys that matter:\n"
    "  Esc           on the menu bar: start drawing; while drawing: the menu bar\n"
    "  Left, Right   the menu bar's items; Enter chooses (File, Draw, Exit)\n"
    "  Alt-H         every key of the editor, on one page\n"
    "  F1-F8         the current character set's eight characters; F9, F10 the set\n"
    "  Alt-F, Alt-B  the foreground and background colour pickers\n"
    "  Alt-S, Alt-L  save, load an ANSI file (SCREEN.ANS, then the name last used)\n"
    "\n"
    "The manual: man glyphmere.\n";

// What was asked for is the whole output, so a failed write is an error.
int print(const char* text) {
    std::fputs(text, stdout);
    // Output to a file or pipe sits in a buffer, so fputs can succeed although the disk is full;
    // the flush forces the write and brings the failure out here.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "glyphmere: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}

// FILE: the first argument that is no option ("--" ends the options).
const char* file_argument(int argc, char** argv) {
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        if (options && std::strcmp(argv[i], "--") == 0)
            options = false;
        else if (!options || argv[i][0] != '-')
            return argv[i];
    }
    return nullptr;
}

// FILE as the name field holds names, code page 437 bytes that a save spells
// as the file system does: what could not be typed there (more than 70
// characters, one that code page 437 lacks, a control byte) cannot be the
// drawing's name, and is refused before the terminal is taken.
bool field_name(const char* file, char (&name)[file_name_chars + 1]) {
    const std::string_view utf8(file);
    std::size_t count = 0;
    bool fits = !utf8.empty();
    for (std::size_t i = 0; fits && i < utf8.size();) {
        const int byte = cp437_from_unicode(next_code_point(utf8, i));
        fits = byte > 0 && count < file_name_chars;
        if (fits) name[count++] = static_cast<char>(byte);
    }
    name[count] = 0;
    char spelt[path_bytes];
    if (fits && name_on_disk(name, spelt, sizeof spelt) && utf8 == spelt) return true;
    static char line[path_bytes + 160];
    TextOut t(line, sizeof line);
    t.add("glyphmere: ").add_escaped(file);
    t.add(": not a name the name field can hold (1 to 70 characters of code page 437, no control characters)\n");
    std::fputs(line, stderr);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // The first of the two that is given counts.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) return print(usage);
        if (std::strcmp(argv[i], "--version") == 0) return print("glyphmere " GLYPHMERE_VERSION "\n");
    }
    // --png FILE.ANS [OUT.png]: a converter, with no terminal.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--png") != 0) continue;
        const int files = argc - 1 - i;
        if (files < 1 || files > 2) {
            std::fputs("glyphmere: --png takes FILE.ANS and, after it, perhaps OUT.png\n", stderr);
            return 1;
        }
        console_reset();
        return png_command(argv[i + 1], files == 2 ? argv[i + 2] : nullptr);
    }
    const char* file = file_argument(argc, argv);
    static char file_name[file_name_chars + 1];
    if (file && !field_name(file, file_name)) return 2;
    // The drawing lives for the whole run; everything works on this one.
    static Drawing drawing;
    install_rescue(drawing);
    console_reset();
    if (!terminal_start()) return 1;
    set_frontend(&terminal_frontend());
    app_main(drawing, file ? file_name : nullptr);
}
