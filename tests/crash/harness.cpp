// The program's save or rescue, alone, for the crash-point check: draws a
// drawing, arms the preloaded shim (crash/shim.cpp), then saves it under
// SCREEN.ANS through save_ansi with scripted keys, or rescues it as a stop
// signal would, and ends the way the program ends. A crash signal (as the
// shim raises at a chosen call) keeps the drawing from the handler as the
// program's own handler does, then ends by that signal.
//
//   crash_harness save    a save (in place or by rename: the files decide)
//   crash_harness rescue  a rescue on a stop signal
//
// Run without the shim, it does the same without counting anything.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ansi/writer.h"
#include "editor/drawing.h"
#include "keys.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "shell/rescue.h"
#include "term/scripted.h"

extern "C" void glyphmere_shim_arm() __attribute__((weak));
extern "C" void glyphmere_shim_disarm() __attribute__((weak));

namespace {

Drawing d;

extern "C" void on_crash(int sig) {
    rescue_after_crash();
    std::signal(sig, SIG_DFL);
    raise(sig);
}

// What app_main leaves before the menu bar, then some 14 KB of drawing:
// a save writes it in several blocks.
void draw() {
    console_reset();
    textbackground(0);
    textcolor(15);
    clrscr();
    for (auto& line : d.text_buf) gettext(1, title_row, screen_cols, title_row, line.data());
    for (int row = first_view_row; row <= last_view_row; ++row)
        for (int col = 1; col <= screen_cols; ++col) {
            const Cell c{static_cast<std::uint8_t>('a' + (row * 3 + col) % 26), static_cast<Attr>((row * 11 + col) & 0xFF)};
            puttext(col, row, col, row, &c);
        }
    store_view(d);
    d.cur_y = view_rows;
}

}  // namespace

int main(int argc, char** argv) {
    const bool rescue = argc > 1 && std::strcmp(argv[1], "rescue") == 0;
    if (argc < 2 || (!rescue && std::strcmp(argv[1], "save") != 0)) {
        std::fprintf(stderr, "usage: crash_harness save|rescue\n");
        return 2;
    }
    if (std::getenv("GLYPHMERE_SHIM") && !glyphmere_shim_arm) {
        std::fprintf(stderr, "crash_harness: GLYPHMERE_SHIM is set but the shim is not preloaded\n");
        return 2;
    }
    install_rescue(d);
    for (const int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL}) std::signal(sig, on_crash);
    // Yes, the name as it stands (SCREEN.ANS), no WWIV codes, and a key for
    // the error box of a save that fails.
    ScriptedFrontend fe(std::vector<KeyCode>{'y', key::enter, 'n', key::enter});
    fe.on_exhausted = [] { end_program(0); };
    set_frontend(&fe);
    draw();
    if (glyphmere_shim_arm) glyphmere_shim_arm();
    if (rescue) handle_stop_signal(SIGTERM);
    save_ansi(d);
    if (glyphmere_shim_disarm) glyphmere_shim_disarm();
    end_program(0);
}
