// The terminal modes the program sets for its keys (the keypad's, xterm's
// metaSendsEscape) are set at start and put back at every way out, colours
// and blinking follow what the terminal shows, and the shell's screen is left
// clean: the real program in a pseudo-terminal of the test's own, read
// through a reference emulator.
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "files.h"
#include "pty_run.h"

namespace {

using std::chrono::milliseconds;


enum class Way { exit_item, sigterm, sighup };

// Ends the program at the menu bar and reads what it sent to the end.
int leave(PtyRun& p, Way way) {
    if (way == Way::exit_item)
        p.type("\033[D\r");  // Left to "Exit", Enter
    else
        kill(p.pid(), way == Way::sigterm ? SIGTERM : SIGHUP);
    int status = -1;
    const auto end = std::chrono::steady_clock::now() + milliseconds(10000);
    while (status == -1 && std::chrono::steady_clock::now() < end) {
        p.read_until([](const VtermScreen&) { return true; });
        status = p.wait_exit(milliseconds(20));
    }
    p.read_until([](const VtermScreen&) { return true; });
    return status;
}

TEST(TerminalModesE2e, KeypadAndAltModesAreSetAtStartAndPutBackAtEveryWayOut) {
    struct Case {
        const char* term;
        PtyRun::Env env;
        std::string on, back;  // what the start sends, what every way out sends
    };
    const std::string meta_on = "\033[?1036s\033[?1036h", meta_back = "\033[?1036r";
    const PtyRun::Env in_tmux = {{"TMUX", "/tmp/tmux-1000/default,4242,0"}};
    const Case cases[] = {
        // smkx/rmkx of the entry; metaSendsEscape for the xterm family and mlterm.
        {"xterm", {}, meta_on + "\033[?1049h\033[22;0;0t\033[?1h\033=", "\033[?1l\033>" + meta_back},
        {"xterm-256color", {}, meta_on, meta_back},
        {"mlterm", {}, meta_on, meta_back},
        // GNU screen hands the mode to the terminal it runs in.
        {"screen", {{"STY", "1234.pts-0.host"}}, "\033P" + meta_on + "\033\\", "\033P" + meta_back + "\033\\"},
        // So does tmux, with each ESC inside doubled, whatever TERM it sets.
        {"tmux-256color", in_tmux, "\033Ptmux;\033\033[?1036s\033\033[?1036h\033\\",
         "\033Ptmux;\033\033[?1036r\033\\"},
        {"screen", in_tmux, "\033Ptmux;\033\033[?1036s\033\033[?1036h\033\\", "\033Ptmux;\033\033[?1036r\033\\"},
        {"st-256color", {}, "\033[?1h\033=", "\033[?1l\033>"},
        {"rxvt-unicode-256color", {}, "\033=", "\033>"},
        // kitty sends Alt as ESC already and does not know the mode.
        {"xterm-kitty", {}, "\033[?1h", "\033[?1l"},
    };
    for (const Case& c : cases)
        for (Way way : {Way::exit_item, Way::sigterm}) {
            SCOPED_TRACE(std::string(c.term) + (c.env.empty() ? "" : " " + c.env[0].first) +
                         (way == Way::exit_item ? ", Exit" : ", SIGTERM"));
            const std::string dir = make_temp_dir("modes");
            PtyRun p;
            ASSERT_TRUE(p.start(dir, c.term, c.env));
            ASSERT_TRUE(pty_to_menu_bar(p));
            const std::size_t started = p.output().size();
            EXPECT_NE(p.output().find(c.on), std::string::npos);
            EXPECT_EQ(leave(p, way), way == Way::exit_item ? 0 : 1);
            EXPECT_NE(p.output().find(c.back, started), std::string::npos);
            if (c.on.find("1036") == std::string::npos) {
                EXPECT_EQ(p.output().find("1036"), std::string::npos) << "metaSendsEscape sent to " << c.term;
            }
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
}

// Mouse reports (buttons, and motion while one is held, in the SGR form)
// are asked for at start and turned off at every way out: Exit, a stop
// signal, a crash, the Esc that leaves the notice of a terminal too small.
// Not on the Linux console, nor where the entry knows no mouse.
TEST(TerminalModesE2e, MouseReportingIsOnWhileTheProgramRunsAndOffAtEveryWayOut) {
    enum class Out { exit_item, sigterm, sigsegv, notice_esc };
    struct Case {
        const char* term;
        bool reports;
    };
    const Case cases[] = {{"xterm-256color", true}, {"screen", true}, {"linux", false}, {"ansi", false}};
    for (const Case& c : cases)
        for (Out out : {Out::exit_item, Out::sigterm, Out::sigsegv, Out::notice_esc}) {
            const char* names[] = {"Exit", "SIGTERM", "SIGSEGV", "Esc at the notice"};
            SCOPED_TRACE(std::string(c.term) + ", " + names[static_cast<int>(out)]);
            const std::string dir = make_temp_dir("mouse");
            PtyRun p;
            ASSERT_TRUE(p.start(dir, c.term));
            ASSERT_TRUE(pty_to_menu_bar(p));
            EXPECT_EQ(p.screen().mouse_mode(), c.reports ? 2 : 0) << "buttons and drags";
            EXPECT_EQ(p.output().find("\033[?1006h") != std::string::npos, c.reports) << "in the SGR form";
            const std::size_t started = p.output().size();
            if (out == Out::sigsegv) {
                const rlimit no_core{0, 0};
                ASSERT_EQ(prlimit(p.pid(), RLIMIT_CORE, &no_core, nullptr), 0);
                ASSERT_EQ(kill(p.pid(), SIGSEGV), 0);
                EXPECT_EQ(p.wait_exit(milliseconds(10000)), -2);
                p.read_until([](const VtermScreen&) { return true; }, milliseconds(100));
            } else if (out == Out::notice_esc) {
                p.resize(60, 20);
                ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.contains("Glyphmere needs"); }));
                p.type("\033");
                EXPECT_EQ(p.wait_exit(milliseconds(10000)), 1);
                p.read_until([](const VtermScreen&) { return true; }, milliseconds(100));
            } else {
                EXPECT_EQ(leave(p, out == Out::exit_item ? Way::exit_item : Way::sigterm),
                          out == Out::exit_item ? 0 : 1);
            }
            EXPECT_EQ(p.screen().mouse_mode(), 0) << "reporting left on";
            EXPECT_EQ(p.output().find("\033[?1006l\033[?1002l", started) != std::string::npos, c.reports);
            if (!c.reports) {
                EXPECT_EQ(p.output().find("\033[?100"), std::string::npos) << "mouse modes sent to " << c.term;
            }
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
}

// Where the terminal says it shows direct colour, the PC's colours go as RGB
// (the title line: bright white on blue); GNU screen drops such colours, so
// not inside it (STY and a TERM of screen's), whatever the outer terminal
// says. zutty says it by its environment alone.
TEST(TerminalModesE2e, ThePcsExactColoursWhereTheTerminalShowsDirectColour) {
    struct Case {
        const char* term;
        PtyRun::Env env;
        bool rgb;
    };
    const Case cases[] = {
        {"xterm-256color", {{"COLORTERM", "truecolor"}}, true},
        {"xterm-kitty", {{"COLORTERM", "24bit"}}, true},
        {"xterm-256color", {}, false},
        {"xterm-256color", {{"COLORTERM", "yes"}}, false},
        {"screen", {{"COLORTERM", "truecolor"}, {"STY", "1234.pts-0.host"}}, false},
        // A terminal opened from inside a screen session inherits STY, but
        // its TERM is its own: it is not inside screen.
        {"xterm-256color", {{"COLORTERM", "truecolor"}, {"STY", "1234.pts-0.host"}}, true},
        // zutty shows direct colour and says so only by ZUTTY_VERSION.
        {"xterm-256color", {{"ZUTTY_VERSION", "0.14"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + (c.env.empty() ? "" : " " + c.env[0].second));
        const std::string dir = make_temp_dir("colour");
        PtyRun p;
        ASSERT_TRUE(p.start(dir, c.term, c.env));
        ASSERT_TRUE(pty_to_menu_bar(p));
        const bool title_rgb = p.output().find("38;2;255;255;255") != std::string::npos &&
                               p.output().find("48;2;0;0;170") != std::string::npos;
        EXPECT_EQ(title_rgb, c.rgb);
        EXPECT_EQ(p.output().find(";2;") != std::string::npos, c.rgb);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

// kitty cannot blink, and alacritty, rxvt-unicode, zutty and PuTTY do not
// though their entries say they can: the program blinks such cells itself, waking
// its key wait at each turn, and only while such a cell is on screen; with
// none, the key wait sleeps without a timeout. Where the terminal blinks
// (xterm), the cell is sent once with SGR 5.
TEST(TerminalModesE2e, BlinkingIsDoneByHandWhereTheTerminalCannotAndOnlyWhileACellBlinks) {
    struct Case {
        const char* term;
        PtyRun::Env env;
        bool by_hand;
    };
    const Case cases[] = {
        {"xterm-kitty", {}, true},
        {"alacritty", {}, true},
        {"rxvt-unicode-256color", {}, true},
        {"xterm-256color", {{"ZUTTY_VERSION", "0.14"}}, true},
        {"putty", {}, true},
        // PuTTY's pterm, which says only TERM=xterm and WINDOWID.
        {"xterm", {{"WINDOWID", "2097438"}}, true},
        {"xterm", {{"WINDOWID", "4194316"}, {"XTERM_VERSION", "XTerm(379)"}}, false},
        {"xterm-256color", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + (c.env.empty() ? "" : " " + c.env[0].first));
        const bool by_hand = c.by_hand;
        const std::string dir = make_temp_dir("blink");
        PtyRun p;
        ASSERT_TRUE(p.start(dir, c.term, c.env));
        ASSERT_TRUE(pty_to_menu_bar(p));
        p.type("\033");
        ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.contains("X:1 Y:1"); }));
        // Nothing blinks: the key wait has no timeout (ppoll's third argument).
        const auto sleeps_for_good = [&](const VtermScreen&) {
            const std::vector<unsigned long> args = p.syscall_args();
            return p.current_syscall() == SYS_ppoll && args.size() >= 3 && args[2] == 0;
        };
        EXPECT_TRUE(p.read_until(sleeps_for_good)) << "the key wait wakes with nothing blinking";
        // Foreground picker, Up for the blinking colours, a key to close it, B drawn.
        p.type("\033f");
        ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.contains("Foreground Color"); }));
        p.type("\033[A");
        ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.contains("color:143"); }));
        p.type("x");
        ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return !s.contains("Foreground Color"); }));
        p.type("B");
        ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.contains("X:2 Y:1"); }));
        const auto b_shown = [](const VtermScreen& s) { return s.cell(2, 0).ch == U'B'; };
        if (by_hand) {
            // Hidden and shown again with no key pressed.
            EXPECT_TRUE(p.read_until([&](const VtermScreen& s) { return !b_shown(s); })) << "never hidden";
            EXPECT_TRUE(p.read_until(b_shown)) << "never shown again";
            EXPECT_FALSE(p.screen().cell(2, 0).blink);
        } else {
            EXPECT_TRUE(b_shown(p.screen()));
            EXPECT_TRUE(p.screen().cell(2, 0).blink);
            EXPECT_TRUE(p.read_until(sleeps_for_good)) << "the key wait wakes though the terminal blinks";
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

// The Linux console and GNU screen (by default) have no alternate screen:
// the last frame is cleared, and only the farewell line is left after Exit.
TEST(TerminalModesE2e, WithoutAnAlternateScreenTheLastFrameIsClearedOnTheWayOut) {
    for (Way way : {Way::exit_item, Way::sigterm, Way::sighup}) {
        SCOPED_TRACE(way == Way::exit_item ? "Exit" : way == Way::sigterm ? "SIGTERM" : "SIGHUP");
        const std::string dir = make_temp_dir("no-altscreen");
        PtyRun p;
        ASSERT_TRUE(p.start(dir, "linux"));
        ASSERT_TRUE(pty_to_menu_bar(p));
        leave(p, way);
        const VtermScreen& s = p.screen();
        for (int r = 0; r < s.rows(); ++r) {
            const std::string want = way == Way::exit_item && r == 0 ? "Thankyou for supporting Tarnwick" : "";
            EXPECT_EQ(s.text(r), want) << "row " << r + 1;
        }
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

// Terminals reflow the shell's screen as they resize, and kitty 0.26 then
// puts back a cursor that stands on the shell's last lines, which the
// farewell overwrote. After a resize, even one undone, what follows the
// program starts on a fresh line at the bottom, below all the shell's lines;
// without one, right where the terminal put the cursor back.
TEST(TerminalModesE2e, AfterAResizeTheFarewellGoesBelowAllOfTheShellsScreen) {
    for (bool resized : {false, true}) {
        SCOPED_TRACE(resized ? "resized and back" : "never resized");
        const std::string dir = make_temp_dir("resize");
        PtyRun p;
        ASSERT_TRUE(p.start(dir, "xterm-256color"));
        ASSERT_TRUE(pty_to_menu_bar(p));
        if (resized)
            for (const auto& [cols, rows] : {std::pair{100, 30}, std::pair{80, 25}}) {
                const std::size_t before = p.output().size();
                p.resize(cols, rows);
                // Painted afresh at the new size.
                ASSERT_TRUE(p.read_until([&](const VtermScreen&) {
                    return p.output().find("\033[H\033[2J", before) != std::string::npos &&
                           p.output().find("Exit", before) != std::string::npos;
                }));
            }
        EXPECT_EQ(leave(p, Way::exit_item), 0);
        const std::string& out = p.output();
        const std::string rmcup = "\033[?1049l\033[23;0;0t";  // the entry's, its title put back too
        const std::size_t left = out.rfind(rmcup);
        ASSERT_NE(left, std::string::npos);
        const std::string after = out.substr(left + rmcup.size());
        EXPECT_EQ(after.rfind("\033[25;1H\n", 0) == 0, resized) << after;
        const int farewell_row = resized ? 23 : 0;  // on the bottom line, then one line up with its line feed
        const VtermScreen& s = p.screen();
        for (int r = 0; r < s.rows(); ++r)
            EXPECT_EQ(s.text(r), r == farewell_row ? "Thankyou for supporting Tarnwick" : "") << "row " << r + 1;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

}  // namespace
