// The narrow seam between the emulated PC screen and whatever shows it. The
// console owns video memory; a front end reads the cells and the cursor, and
// supplies key waits and the bell. Nothing above the console knows about it.
#pragma once

#include "types.h"

class Frontend {
public:
    virtual ~Frontend() = default;
    // Shows the current video memory, then blocks until a key arrives.
    virtual KeyCode wait_key() = 0;
    virtual void bell() = 0;
    // Puts the real terminal back as it was found. Safe to call more than once.
    virtual void shutdown() = 0;
    // Acts at once on a stop signal that arrived while the program was busy
    // away from a key wait (a long load); returns when none is pending.
    virtual void poll_stop() {}
    // Whether a stop signal is waiting to be acted on.
    virtual bool stop_pending() { return false; }
    // After wait_key gave key::mouse: the report it stands for.
    virtual MouseEvent mouse_event() { return MouseEvent{}; }
    // For long work between key waits (a load): whether the user has asked
    // to stop it (Esc or Ctrl-C typed since the work began). Never waits;
    // other keys typed meanwhile stay for the next key waits.
    virtual bool cancel_requested() { return false; }
};

void set_frontend(Frontend* fe);
Frontend* current_frontend();

// Read access for front ends (defined by the console, which owns them).
const ScreenImage& video_memory();
// The cursor in absolute screen coordinates, counted from 1. It may stand
// outside the screen (column 81 never happens, but BIOS calls can place it
// anywhere on the 80x25 grid).
int cursor_column();
int cursor_row();
// The video card's blink mode (false: bit 7 is the bright background) and
// whether the text cursor is shown.
bool bios_blink();
bool bios_cursor_shown();

// On a terminal one row short of the screen (80x24, the size most open at),
// the screen row, from 1, that can best be done without: the title line,
// which only repeats the name, except while a full-screen page is shown
// (from show_help_page until the key that the page waits for), whose pages
// keep their row 25 free of anything needed.
int spare_row();
// The help pages say when one of them has just been put on the screen.
void note_full_page_shown();
// The key wait that followed has ended.
void note_key_taken();

// Ends the program: the front end restores the terminal first. Every exit
// path of the program goes through here.
[[noreturn]] void end_program(int status);

// Ending before the user asked to (a stop signal, the help pages gone) must
// not cost an unsaved drawing, but the screen kit knows nothing of drawings:
// the program registers its rescue here. `keep` puts the drawing somewhere
// safe (once, however often it is called); `tell` says where, on the
// restored terminal. Either may be null.
struct RescueHooks {
    void (*keep)();
    void (*tell)();
};
void set_rescue_hooks(RescueHooks hooks);
// Keeps the drawing through the registered hook, if there is one.
void keep_for_rescue();
// Restores the terminal, says where the drawing went, writes `last_words`
// (unless null) on standard error and ends the program with `status`.
[[noreturn]] void end_after_rescue(int status, const char* last_words);
// SIGHUP and SIGTERM only set a flag; the front end's key wait passes the
// signal here: the drawing is kept and the program ends with status 1.
[[noreturn]] void handle_stop_signal(int signal);
// For long work between key waits: a pending stop signal ends the program
// here, as it would at the next key wait.
void poll_stop_signal();
// For work that would rather stop cleanly first: whether one is waiting.
bool stop_signal_pending();
// A crash (SIGSEGV and the like), after the front end has put the terminal
// back: keeps the drawing and says where, through the registered hooks,
// which therefore make only the calls a signal handler may make.
void rescue_after_crash();

// Writes text to standard error at once. A terminal that has stopped
// reading would hold a plain write for ever, so a terminal or pipe is
// written through a descriptor of its own that does not block (what it does
// not take is dropped); a file is written as it is, at its own offset. Only
// calls a signal handler may make.
void say_now(const char* text);

// A line for standard error once the terminal is restored, whichever way
// the program ends (kept in a fixed buffer; what does not fit is dropped).
void say_on_the_way_out(const char* line);

// For long work between key waits: whether the user asked to stop it.
bool cancel_requested();
