// The real program in a real terminal: what it refuses to start on, how it
// leaves the terminal on every way out, and what it costs on the wire
// (terminals smaller than the screen: small_terminal_e2e_test.cpp).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files.h"
#include "tmux.h"

namespace {

bool blank(const Screen& s) {
    for (const ScreenCell& c : s.cells)
        if (c.ch != U' ') return false;
    return true;
}

// The 80x25 screens agree cell for cell, characters and colours.
bool same_screen(const Screen& a, const Screen& b) {
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            const ScreenCell &x = a.cell(col, row), &y = b.cell(col, row);
            if (x.ch != y.ch || x.attr() != y.attr()) return false;
        }
    return true;
}

// Waits for the program's first screen, which it shows at its first key wait.
Screen first_screen(const Tmux& t) {
    return t.wait_for([](const Screen& s) { return !blank(s); }, "the program's first screen");
}

Screen title_line(const Tmux& t) {
    return t.wait_for([](const Screen& s) { return s.text(1).starts_with("Tarnwick:Glyphmere"); },
                      "the title line");
}

// Start-up shows two pages, each waiting for a key; then the menu bar.
Screen to_menu_bar(const Tmux& t) {
    const Screen page0 = first_screen(t);
    t.keys({"Enter"});
    t.wait_for([&](const Screen& s) { return !same_screen(s, page0); }, "the second start-up page");
    t.keys({"Enter"});
    return title_line(t);
}

TEST(TerminalE2e, RefusesToStartWhereItCannotRunAndSaysWhyInOneLine) {
    struct Refusal {
        const char* how;
        const char* message;
    };
    const Refusal cases[] = {
        {"</dev/null", "glyphmere: standard input is not a terminal"},
        {">/dev/null", "glyphmere: standard output is not a terminal"},
        {"env -u TERM", "glyphmere: TERM is not set, so the type of this terminal is unknown"},
        {"TERM=dumb", "glyphmere: terminal type 'dumb' (TERM) cannot move the cursor"},
        {"TERM=tty33", "glyphmere: terminal type 'tty33' (TERM) is a hardcopy terminal"},
    };
    for (const Refusal& r : cases) {
        SCOPED_TRACE(r.how);
        Tmux t;
        const std::string how = r.how;
        ASSERT_TRUE(t.start(how[0] == '<' || how[0] == '>' ? Tmux::glyphmere() + " " + how
                                                           : how + " " + Tmux::glyphmere()));
        EXPECT_EQ(t.wait_exit(), 1);
        const Screen s = t.wait_for_text("[exit 1]");
        // The message is the only output: the shell's "[exit 1]" follows it.
        EXPECT_EQ(s.text(1), r.message) << s.dump();
        EXPECT_EQ(s.text(2), "[exit 1]") << s.dump();
        const TerminalState state = t.terminal_state();
        EXPECT_TRUE(state.restored()) << state.describe();
    }
}

// A TERM that terminfo has no entry for (a server reached over ssh from a
// newer terminal) gets the built-in description, which tmux, like every
// terminal here, understands; on the way out one line on standard error
// says so and how to install the real entry.
TEST(TerminalE2e, AnUnknownTermRunsOnTheBuiltInEntryAndSaysHowToGetTheRealOne) {
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    struct Case {
        const char* term;
        const char* install;  // the words about installing it
        bool to_file;         // standard error into a file (else the terminal)
    };
    const Case cases[] = {
        {"glyphmere-no-such-terminal", "install the real one by running `infocmp -x glyphmere-no-such-terminal | ssh ",
         true},
        {"foot-glyphmere-test", "install the real one with `sudo apt-get install foot-terminfo`, or by running "
                                "`infocmp -x foot-glyphmere-test | ssh ", true},
        {"glyphmere-on-screen", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        Tmux t;
        ASSERT_TRUE(t.start(std::string("TERM=") + c.term + " " + Tmux::glyphmere() + (c.to_file ? " 2>../err" : "")));
        Screen s = to_menu_bar(t);
        EXPECT_EQ(s.cell(1, 1).attr(), 0x1F) << "the title line in its colours\n" << s.dump();
        t.keys({"Escape"});
        t.wait_for_text("X:1 Y:1");
        t.type("drawn");
        s = t.wait_for_text("X:6 Y:1");
        EXPECT_EQ(s.text(3), "drawn");
        t.keys({"Escape"});
        t.wait_for([&t](const Screen&) { return t.format("#{cursor_x},#{cursor_y}") == "0,2"; },
                   "the menu bar's cursor");
        t.keys({"Left", "Enter"});
        t.wait_for_text("Exit anyway? (Y/N)");
        t.keys({"y"});
        EXPECT_EQ(t.wait_exit(), 0);
        s = t.wait_for_text("[exit 0]");
        const int farewell = s.find_row("Thankyou for supporting Tarnwick");
        EXPECT_GT(farewell, 0) << s.dump();
        if (!c.to_file) {
            // On a line of its own below the farewell.
            EXPECT_EQ(s.text(farewell), "Thankyou for supporting Tarnwick") << s.dump();
            EXPECT_TRUE(s.text(farewell + 1).starts_with("glyphmere: TERM=glyphmere-on-screen has no")) << s.dump();
            continue;
        }
        // One line.
        const std::string err = read_file(t.work_dir() + "/../err");
        const std::string start = std::string("glyphmere: TERM=") + c.term +
                                  " has no terminfo entry here, so the built-in xterm-256color description was "
                                  "used; " + c.install + host + " tic -x -` on the terminal's own machine\n";
        EXPECT_EQ(err, start);
        const TerminalState state = t.terminal_state();
        EXPECT_TRUE(state.restored()) << state.describe();
    }
}

// ESCDELAY, as curses programs take it: with a long one an Esc and a key
// typed apart still make one Alt key, and a lone Esc is still the Esc key
// once the wait is over.
TEST(TerminalE2e, EscdelaySetsTheWaitAfterALoneEsc) {
    Tmux t;
    ASSERT_TRUE(t.start("ESCDELAY=2000 " + Tmux::glyphmere()));
    to_menu_bar(t);
    t.keys({"Escape"});
    ASSERT_TRUE(t.wait_for_text("X:1 Y:1").matched) << "a lone Esc enters the editor";
    t.keys({"Escape"});
    t.keys({"s"});  // apart from the Esc, but well within its wait: Alt-S
    ASSERT_TRUE(t.wait_for_text("cursors position, save(Y/N)").matched);
    t.type("n");
    t.wait_for([&t](const Screen&) { return t.format("#{cursor_x},#{cursor_y}") == "0,2"; }, "the drawing's cursor");
    const Screen s = t.capture();
    EXPECT_EQ(s.text(3), "") << "nothing typed\n" << s.dump();
}

TEST(TerminalE2e, StopSignalsEndTheProgramWithTheTerminalRestored) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        Tmux t;
        ASSERT_TRUE(t.start(Tmux::glyphmere()));
        first_screen(t);
        const pid_t pid = t.command_pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(kill(pid, sig), 0);
        EXPECT_EQ(t.wait_exit(), 1);
        const TerminalState state = t.terminal_state();
        EXPECT_TRUE(state.restored()) << state.describe();
    }
}

TEST(TerminalE2e, ExitLeavesTheFarewellOnTheRestoredTerminal) {
    Tmux t;
    ASSERT_TRUE(t.start(Tmux::glyphmere()));
    Screen s = to_menu_bar(t);
    EXPECT_EQ(s.cell(1, 1).attr(), 0x1F) << "title line white on blue";
    t.keys({"Left", "Enter"});  // item 0 to "Exit"
    const int status = t.wait_exit();
    EXPECT_GE(status, 0);
    s = t.wait_for_text("[exit ");
    const int row = s.find_row("Thankyou for supporting Tarnwick");
    ASSERT_GT(row, 0) << s.dump();
    EXPECT_EQ(s.text(row), "Thankyou for supporting Tarnwick");
    EXPECT_EQ(s.text(row + 1), "[exit " + std::to_string(status) + "]") << s.dump();
    const TerminalState state = t.terminal_state();
    EXPECT_TRUE(state.restored()) << state.describe();
}

// Keys as other terminals send them reach the program as the same PC keys;
// a lone Esc is told from a sequence by the delay alone.
TEST(TerminalE2e, KeysInEveryTerminalsFormReachTheProgram) {
    Tmux t;
    ASSERT_TRUE(t.start(Tmux::glyphmere()));
    to_menu_bar(t);
    const auto highlighted = [](int col) {
        return [col](const Screen& s) { return s.cell(col, 2).pc_bg() == 4; };  // red
    };
    t.bytes("\033OC");  // Right in application cursor mode: "File" (column 32)
    t.wait_for(highlighted(32), "File highlighted");
    t.bytes("\033[C");  // Right in normal mode: "Edit" (column 41)
    t.wait_for(highlighted(41), "Edit highlighted");
    t.bytes("\033[1;5D");  // Ctrl-Left from xterm: back to "File"
    t.wait_for(highlighted(32), "File highlighted again");
    t.bytes("\033");  // a lone Esc on the menu bar enters the editor, whose status line is row 25
    const Screen s = t.wait_for([](const Screen& x) { return !x.text(25).empty(); }, "the editor's status line");
    EXPECT_TRUE(s.matched);
    t.type("\xC3\xA9");  // é, typed as UTF-8, is drawn as code page 437's byte 130
    t.wait_for([](const Screen& x) { return x.cell(1, 3).byte() == 130; }, "é at the top left of the drawing");
}

// Presenting sends only what changed, in the attributes that changed, with
// the cheapest cursor motions, and leaves the colours set between keys: a key
// costs the bytes of the cells it changed and the cursor's trips, where a
// repaint of the screen is over 2000.
TEST(TerminalE2e, AKeyCostsTheBytesOfWhatItChangedNotARepaint) {
    Tmux t;
    ASSERT_TRUE(t.start(Tmux::glyphmere()));
    to_menu_bar(t);
    struct Step {
        const char* key;
        const char* what;
        std::function<bool(const Screen&)> done;
        long at_most;
    };
    const Step steps[] = {
        // Two menu items (31 and 9 cells) change colour: their glyphs, a
        // background colour each (tmux-256color: from the 256-colour
        // palette, ESC[48;5;Nm, 11 bytes), the way there and back.
        {"Right", "File highlighted", [](const Screen& s) { return s.cell(32, 2).pc_bg() == 4; }, 66},
        // The status line on row 25, in its three colours: 17 changes of
        // foreground at 11 bytes each, the glyphs, the way there and back.
        {"Escape", "the editor", [](const Screen& s) { return s.contains("X:1 Y:1"); }, 275},
        // The cell (1), the cursor's place saved (ESC 7, 2), to the status
        // line's X (ESC[25;51H, 8), its digit (1), the place restored (2).
        {"x", "x drawn", [](const Screen& s) { return s.cell(1, 3).ch == U'x' && s.contains("X:2 Y:1"); }, 14},
        // A line feed (1), then the same trip to the status line's Y.
        {"Down", "the cursor a row down", [](const Screen& s) { return s.contains("X:2 Y:2"); }, 14},
    };
    int n = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        const std::string log = t.work_dir() + "/../output" + std::to_string(n++) + ".log";
        t.pipe_output(log);
        t.keys({step.key});
        ASSERT_TRUE(t.wait_for(step.done, step.what).matched);
        struct stat st {};
        t.wait_for([&](const Screen&) { return stat(log.c_str(), &st) == 0 && st.st_size > 0; }, "output logged");
        t.pipe_output("");
        EXPECT_LE(st.st_size, step.at_most);
    }
}

}  // namespace
