// The terminal front end itself on a pseudo-terminal of the test's own, read
// through a reference emulator: the child runs the console on it as the
// program does and draws what the front end hands over (mouse reports, what
// long work was told), or sets the BIOS state the front end shows.
#include <signal.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "keys.h"
#include "pty_run.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "term/terminal.h"

namespace {

using std::chrono::milliseconds;

// The console on the terminal, as the program starts it, then body; the
// terminal is given back at the end.
int front_end(const std::function<void()>& body) {
    if (!terminal_start()) return 2;
    set_frontend(&terminal_frontend());
    console_reset();
    body();
    end_program(0);
}

std::function<bool(const VtermScreen&)> shows(const std::string& text) {
    return [text](const VtermScreen& s) { return s.contains(text); };
}

// Each mouse report the front end hands over, numbered, as one line of text.
void show_mouse_reports() {
    bool page = false;
    gotoxy(1, 12);
    cputs("ready");
    for (int n = 1;; ) {
        // A whole page keeps its row 25 free: that is the row left out at 80x24.
        if (page) note_full_page_shown();
        const KeyCode k = read_key();
        if (key_char(k) == 'q') return;
        gotoxy(1, 12);
        if (key_char(k) == 'p') {
            page = true;
            cputs("a page                                   ");
        } else if (k == key::mouse) {
            const MouseEvent m = last_mouse_event();
            static const char* const actions[] = {"press", "release", "drag", "wheel_up", "wheel_down"};
            cprintf("mouse#%d %s %d %d %d,%d          ", n++, actions[static_cast<int>(m.action)], m.button,
                    m.modifiers, m.col, m.row);
        }
    }
}

// What the terminal reports, counted in its own cells, arrives counted in the
// screen's: at 80x24 the rows below the title line, which is left out, are a
// row lower on the screen, so the terminal's row 1 is the menu bar's; while
// a whole page is shown, whose row 25 is left out instead, one to one. A
// cell that shows no screen cell (beyond column 80 or row 25 of a larger
// terminal) is 0,0.
TEST(TerminalInputE2e, MouseReportsArriveAsTheScreenCellsTheyPointAt) {
    struct Report {
        const char* bytes;
        const char* shown;
    };
    struct Case {
        int cols, rows;
        std::vector<Report> reports;
    };
    const Case cases[] = {
        {80, 25,
         {{"\033[<0;5;1M", "press 0 0 5,1"},
          {"\033[<0;5;25m", "release 0 0 5,25"},
          {"\033[<34;80;3M", "drag 2 0 80,3"},
          {"\033[<81;40;12M", "wheel_down 0 4 40,12"},
          {"\033[<64;1;1M", "wheel_up 0 0 1,1"},
          {"\033[<12;2;2M", "press 0 3 2,2"}}},
        {80, 24,
         {{"\033[<0;5;1M", "press 0 0 5,2"},
          {"\033[<0;5;24m", "release 0 0 5,25"},
          {"p", "a page"},
          {"\033[<0;5;1M", "press 0 0 5,1"},
          {"\033[<1;6;24M", "press 1 0 6,24"}}},
        {100, 30,
         {{"\033[<0;80;25M", "press 0 0 80,25"},
          {"\033[<0;81;3M", "press 0 0 0,0"},
          {"\033[<0;3;26M", "press 0 0 0,0"},
          {"\033[<0;300;300M", "press 0 0 0,0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cols) + "x" + std::to_string(c.rows));
        PtyRun p(c.cols, c.rows);
        ASSERT_TRUE(p.start_function([] { return front_end(show_mouse_reports); }, "xterm-256color"));
        ASSERT_TRUE(p.read_until(shows("ready")));
        int n = 0;
        for (const Report& r : c.reports) {
            SCOPED_TRACE(r.bytes);
            p.type(r.bytes);
            const bool mouse = r.bytes[0] == '\033';
            const std::string want = mouse ? "mouse#" + std::to_string(++n) + " " + r.shown : r.shown;
            EXPECT_TRUE(p.read_until(shows(want))) << "row 12: " << p.screen().text(c.rows < 25 ? 10 : 11);
        }
        p.type("q");
        EXPECT_EQ(p.wait_exit(milliseconds(10000)), 0);
    }
}

// Long work as a load does it: asks between its blocks whether to stop, until
// told so (having asked 100 times, it says so in the terminal's title, where
// the test can read it without a frame); then says whether a stop signal is
// still pending, and shows each key the key waits give after it, in order.
constexpr char asked_100_times[] = "\033]2;asked 100 times\007";
void work_until_cancelled() {
    gotoxy(1, 12);
    cputs("ready");
    read_key();
    for (long asked = 0; !cancel_requested();)
        if (++asked == 100) say_now(asked_100_times);
    gotoxy(1, 12);
    cprintf("cancelled; stop pending: %s", stop_signal_pending() ? "yes" : "no");
    gotoxy(1, 13);
    cputs("keys:");
    for (;;) {
        const KeyCode k = read_key();
        if (key_char(k) == 'q') return;
        cprintf(" %04X", k);
    }
}

std::function<bool(const VtermScreen&)> asked_often(const PtyRun& p) {
    return [&p](const VtermScreen&) { return p.output().find(asked_100_times) != std::string::npos; };
}

bool signal_pending(pid_t pid, int sig) {
    std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!f) return false;
    char line[256];
    unsigned long long mask = 0, shared = 0;
    while (std::fgets(line, sizeof line, f)) {
        std::sscanf(line, "SigPnd: %llx", &mask);
        std::sscanf(line, "ShdPnd: %llx", &shared);
    }
    std::fclose(f);
    return ((mask | shared) >> (sig - 1)) & 1;
}

// Long work that asks whether to stop never waits for the terminal (it asks
// again and again while nothing is typed), stops at an Esc on its own or a Ctrl-C,
// and not at the ESC that begins a key's sequence, however the sequence is
// cut by the reads; the keys typed before or after the request reach the key
// waits after the work, in order, mouse reports among them.
TEST(TerminalInputE2e, LongWorkIsToldOfAnEscOrCtrlCTypedMeanwhileAndTheOtherKeysAreKept) {
    struct Case {
        const char* name;
        PtyRun::Env env;
        std::vector<std::string> during;  // typed while it works, each once the one before is read
        std::string after;                // typed once it has stopped
        std::string keys;                 // what the key waits then give
    };
    const Case cases[] = {
        {"an Esc between keys", {}, {"ab\033"}, "cd", "keys: 1E61 3062 2E63 2064"},
        {"Ctrl-C", {}, {"x\003"}, "", "keys: 2D78"},
        {"Esc, Alt-Ctrl-C and Ctrl-C at once, all one request", {}, {"\033\033\003\003"}, "y", "keys: 1579"},
        // A long escape delay, so that a cut sequence is joined whatever
        // the machine's speed; Ctrl-C then ends the work.
        {"keys that begin with ESC", {{"ESCDELAY", "10000"}}, {"\033[A\033x", "\033", "[B", "\003"}, "",
         "keys: 4800 2D00 5000"},
        {"a mouse report", {}, {"\033[<0;5;5M", "\003"}, "", "keys: FF00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyRun p;
        ASSERT_TRUE(p.start_function([] { return front_end(work_until_cancelled); }, "xterm-256color", c.env));
        ASSERT_TRUE(p.read_until(shows("ready")));
        p.type("g");
        // Nothing typed, and the question is answered again and again.
        ASSERT_TRUE(p.read_until(asked_often(p))) << "the question waits for the terminal";
        for (const std::string& bytes : c.during) {
            p.type(bytes);
            ASSERT_TRUE(p.read_until([&](const VtermScreen&) { return p.unread_input() == 0; }));
        }
        ASSERT_TRUE(p.read_until(shows("cancelled; stop pending: no")));
        p.type(c.after);
        EXPECT_TRUE(p.read_until(shows(c.keys))) << p.screen().text(12);
        p.type("q");
        EXPECT_EQ(p.wait_exit(milliseconds(10000)), 0);
        EXPECT_EQ(p.screen().text(12), c.keys);
    }
}

// Asking whether to stop leaves a stop signal alone: it is still pending
// when the work stops, and the next key wait ends the program with it.
TEST(TerminalInputE2e, AskingWhetherToStopLeavesAPendingStopSignalPending) {
    PtyRun p;
    ASSERT_TRUE(p.start_function([] { return front_end(work_until_cancelled); }, "xterm-256color"));
    ASSERT_TRUE(p.read_until(shows("ready")));
    p.type("g");
    ASSERT_TRUE(p.read_until(asked_often(p)));
    ASSERT_EQ(kill(p.pid(), SIGTERM), 0);
    ASSERT_TRUE(p.read_until([&](const VtermScreen&) { return signal_pending(p.pid(), SIGTERM); }));
    p.type("\003");
    EXPECT_EQ(p.wait_exit(milliseconds(10000)), 1);
    p.read_until([](const VtermScreen&) { return true; }, milliseconds(100));
    // Shown by the key wait that then ended the program (and gave the
    // terminal its own screen back).
    EXPECT_NE(p.output().find("stop pending: yes"), std::string::npos);
}

// The video card's blink turned off shows bit 7 as the bright background,
// steady; on again, the same cell blinks on its dark background. The BIOS
// cursor hidden is hidden on the terminal, and shown again; every way out
// leaves it shown.
TEST(TerminalInputE2e, TheVideoCardsBlinkAndCursorStateReachTheTerminal) {
    PtyRun p;
    ASSERT_TRUE(p.start_function(
        [] {
            return front_end([] {
                bios_set_blink(false);
                bios_show_cursor(false);
                textattr(0x9E);  // yellow on blue, bit 7 set
                cputs("iCE");
                read_key();
                bios_set_blink(true);
                bios_show_cursor(true);
                read_key();
                bios_show_cursor(false);
                read_key();
            });
        },
        "xterm"));
    ASSERT_TRUE(p.read_until(shows("iCE")));
    VtermCell c = p.screen().cell(0, 0);
    EXPECT_EQ(c.bg, 12) << "light blue, SGR 104";
    EXPECT_EQ(c.fg, 11) << "yellow, SGR 93";
    EXPECT_FALSE(c.blink);
    EXPECT_FALSE(p.screen().cursor_visible());
    p.type("x");
    ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.cell(0, 0).blink; }));
    c = p.screen().cell(0, 0);
    EXPECT_EQ(c.bg, 4) << "blue";
    EXPECT_TRUE(p.screen().cursor_visible());
    // Hidden again, then the way out.
    p.type("x");
    ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return !s.cursor_visible(); }));
    p.type("x");
    EXPECT_EQ(p.wait_exit(milliseconds(10000)), 0);
    p.read_until([](const VtermScreen&) { return true; }, milliseconds(100));
    EXPECT_TRUE(p.screen().cursor_visible());
}

}  // namespace
