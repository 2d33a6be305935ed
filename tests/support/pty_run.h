// The real program in a pseudo-terminal the test holds the other end of: the
// test reads what the program shows (through a reference terminal emulator)
// only when it chooses to, so it can play a terminal that stops reading.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vterm_screen.h"

class PtyRun {
public:
    PtyRun(int cols = 80, int rows = 25);
    ~PtyRun();
    PtyRun(const PtyRun&) = delete;
    PtyRun& operator=(const PtyRun&) = delete;

    // Starts the program in dir with TERM=term and the variables in env set
    // (STY, TMUX, COLORTERM, ZUTTY_VERSION, WINDOWID and XTERM_VERSION, which
    // change what the program sends, are unset unless env sets them); false
    // when it cannot.
    using Env = std::vector<std::pair<std::string, std::string>>;
    bool start(const std::string& dir, const std::string& term = "xterm", const Env& env = {});
    // The same, but the child runs body (a fork of the test, not the
    // program), whose value is its exit status: for tests of the terminal
    // front end itself.
    bool start_function(const std::function<int()>& body, const std::string& term = "xterm", const Env& env = {});
    pid_t pid() const { return pid_; }

    // Reads what the program has sent into the screen until done holds or
    // the deadline passes; true when it held.
    bool read_until(const std::function<bool(const VtermScreen&)>& done,
                    std::chrono::milliseconds deadline = std::chrono::milliseconds(10000));
    const VtermScreen& screen() const { return screen_; }
    // Everything read from the program so far.
    const std::string& output() const { return output_; }

    // Bytes as typed at the terminal.
    void type(std::string_view bytes);
    // Typed bytes the program has not read yet.
    int unread_input() const;
    // Changes the terminal's size (the program gets SIGWINCH).
    void resize(int cols, int rows);
    // The system call the program is in, from /proc; -1 when it is running
    // or the call cannot be seen.
    long current_syscall() const;
    // Its arguments, as /proc shows them; empty when it cannot be seen.
    std::vector<unsigned long> syscall_args() const;
    // The program is held up by a full terminal: blocked in a write to it, or
    // polling for room to write (a pollfd asking for POLLOUT).
    bool waiting_to_write() const;

    // Waits for the program to end; its exit status, -2 for a signal, -1 if
    // it is still running at the deadline.
    int wait_exit(std::chrono::milliseconds deadline);
    // The signal that ended it, once wait_exit has said -2.
    int end_signal() const { return end_signal_; }

private:
    int master_ = -1, slave_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int end_signal_ = 0;
    int cols_, rows_;
    VtermScreen screen_;
    std::string output_;
};

// Takes a freshly started program through the two start-up pages, a key
// each, to the menu bar; false when a screen does not come.
bool pty_to_menu_bar(PtyRun& p);
