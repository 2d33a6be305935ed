#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ansi/picture_command.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "shell/app.h"
#include "shell/rescue.h"
#include "term/terminal.h"

namespace {

constexpr char usage[] =
    "Usage: glyphmere [--help | --version]\n"
    "       glyphmere --png FILE.ANS [OUT.png]\n"
    "\n"
    "Glyphmere draws ANSI art: the IBM PC's 80x25 colour text screen, all 256\n"
    "characters of code page 437, in this terminal (at least 80x24, showing UTF-8).\n"
    "Drawings are saved and loaded as ANSI files, with SGR colours or WWIV codes.\n"
    "It takes no other options: any other argument is ignored.\n"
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
    "  Alt-S, Alt-L  save and load an ANSI file (SCREEN.ANS to start with)\n"
    "\n"
    "The manual: man glyphmere.\n";

// What was asked for is the whole output, so a failed write is an error.
int print(const char* text) {
    std::fputs(text, stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "glyphmere: cannot write to standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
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
    // The drawing lives for the whole run; everything works on this one.
    static Drawing drawing;
    install_rescue(drawing);
    console_reset();
    if (!terminal_start()) return 1;
    set_frontend(&terminal_frontend());
    app_main(drawing);
}
