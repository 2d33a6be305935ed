// Drives the real program in a real terminal: a private tmux server per
// Tmux object, one session running a command, keys sent with send-keys and
// the screen read back with capture-pane and parsed into cells with colours.
//
//   Tmux t;                                     // 80x25
//   t.start(Tmux::glyphmere());                 // in the build directory
//   Screen s = t.wait_for([](const Screen& s) { return s.text(1).starts_with("Tarnwick"); },
//                         "the title line");
//   ASSERT_TRUE(s.matched);
//   EXPECT_EQ(s.cell(1, 1).attr(), 0x1F);
//   t.keys({"Right", "Enter"});
//
// Waits poll the screen until a condition holds or a deadline passes, never
// for a fixed time; a wait that runs out records a test failure that shows
// the last screen seen. The pane keeps tmux's own TERM (tmux-256color).
//
// Wait for the effect of an Escape before sending the next key: ESC with
// another key close behind it (within the program's escape delay) is that
// key with Alt, which is how terminals send Alt.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "types.h"

// One character cell as the terminal shows it.
struct ScreenCell {
    char32_t ch = U' ';
    int fg = -1, bg = -1;  // terminal colour numbers (0-255); -1 the terminal's default, 256 direct colour
    bool bold = false, blink = false, reverse = false;
    int fg_rgb = -1, bg_rgb = -1;  // a direct colour as 0xRRGGBB, else -1

    // The code page 437 byte whose glyph this is; -1 for none.
    int byte() const;
    // The PC colours the terminal colours stand for: ANSI 0-7 through
    // "04261537", bright (8-15) or bold foregrounds as 8-15. The default
    // colours count as light grey on black; other colours give -1.
    int pc_fg() const;
    int pc_bg() const;
    Attr attr() const;  // pc_fg | pc_bg << 4 | blink << 7
};

struct Screen {
    int width = 0, height = 0;
    std::vector<ScreenCell> cells;  // row by row
    std::string raw;                // the capture as tmux gave it
    bool matched = true;            // false when the wait that returned it ran out

    // Columns and rows count from 1.
    const ScreenCell& cell(int col, int row) const;
    // The row as UTF-8, trailing blanks dropped.
    std::string text(int row) const;
    // len cells from col, as UTF-8, blanks kept.
    std::string text(int row, int col, int len) const;
    // The row as code page 437 bytes, one per column ('?' where none fits).
    std::string bytes(int row) const;
    bool contains(std::string_view utf8) const;
    // First row whose text contains the string; 0 when none does.
    int find_row(std::string_view utf8) const;
    // Every row numbered, for failure messages.
    std::string dump() const;
};

// Parses `capture-pane -p -e -N` output. Colours carry over from line to
// line as tmux writes them; each code point takes one column.
Screen parse_capture(std::string_view captured, int width, int height);

// What the terminal was left like after the command ended.
struct TerminalState {
    std::string stty_before, stty_after;  // `stty -a` before and after the command
    bool alternate_screen = true;         // #{alternate_on}
    bool cursor_visible = false;          // #{cursor_flag}
    bool application_cursor = true;       // #{keypad_cursor_flag}
    bool application_keypad = true;       // #{keypad_flag}
    bool mouse = true;                    // #{mouse_any_flag}

    // The tty settings are as they were (size aside), canonical with echo,
    // and the screen is the normal one with a visible cursor and no modes.
    bool restored() const;
    bool stty_unchanged() const;
    bool canonical_with_echo() const;
    std::string describe() const;
};

class Tmux {
public:
    static constexpr std::chrono::milliseconds default_wait{10000};

    explicit Tmux(int width = 80, int height = 25);
    ~Tmux();
    Tmux(const Tmux&) = delete;
    Tmux& operator=(const Tmux&) = delete;

    // The program under test, quoted for the shell.
    static std::string glyphmere();
    static std::string quote(std::string_view word);

    // Runs a shell command line in a new session of the given size, in cwd
    // (by default work_dir()). After it ends the pane shows "[exit N]" and
    // stays open for inspection.
    bool start(const std::string& command, const std::string& cwd = {});
    // An empty directory of this object's own, removed with it: files the
    // program writes land here. The program finds help.dat beside itself.
    const std::string& work_dir() const { return work_; }

    // tmux key names: "Enter", "Escape", "Left", "F1", "Home", "M-s", "C-c", "x".
    void keys(std::initializer_list<std::string_view> names) const;
    // Literal text, typed as it stands.
    void type(std::string_view text) const;
    // Exact bytes, for sequences of other terminals (send-keys -H).
    void bytes(std::string_view raw) const;

    void resize(int width, int height);
    // Appends everything the program writes to the terminal to a file from
    // now on (pipe-pane -O); an empty name stops it.
    void pipe_output(const std::string& file) const;
    Screen capture() const;
    Screen wait_for(const std::function<bool(const Screen&)>& ready, std::string_view what,
                    std::chrono::milliseconds limit = default_wait) const;
    Screen wait_for_text(std::string_view utf8, std::chrono::milliseconds limit = default_wait) const;

    // The command's exit status once it has ended (128 + n after signal n).
    std::optional<int> exit_status() const;
    // Waits for the end; -1 (and a failure) when it does not come in time.
    int wait_exit(std::chrono::milliseconds limit = default_wait) const;
    // The process the command runs as, while it runs; -1 (and a failure) if none.
    pid_t command_pid(std::chrono::milliseconds limit = default_wait) const;
    // The terminal after the command ended; call after wait_exit.
    TerminalState terminal_state() const;
    // A tmux format of the pane (display-message -p), e.g. "#{cursor_x}".
    std::string format(std::string_view fmt) const;

private:
    std::pair<int, std::string> tmux(std::vector<std::string> args) const;
    void start_watchdog();

    std::string socket_;
    std::string socket_path_;  // tmux leaves the socket file behind when killed
    std::string dir_;   // private files: tty settings and exit status
    std::string work_;  // dir_/work
    int width_, height_;
    bool started_ = false;
    pid_t watchdog_ = -1;
};

// Starts the real program in `cwd` (by default the driver's work directory)
// and takes it through the two start-up pages, a key each, to the menu bar.
// Returns false (with a failure recorded) when a screen does not come.
bool start_to_menu_bar(Tmux& t, const std::string& cwd = {});
// The same, then Esc on the menu bar into the editor.
bool start_in_editor(Tmux& t, const std::string& cwd = {});
// Alt-S in the editor, answered yes, with the default name and no WWIV
// codes, waiting for each question. False when a question does not come.
bool save_with_default_name(Tmux& t);
