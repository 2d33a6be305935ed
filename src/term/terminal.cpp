#include "term/terminal.h"

// The function forms only: curses' macros (timeout, erase, move...) would
// rewrite ordinary names.
#define NCURSES_NOMACROS
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "term/cp437.h"
#include "term/keyboard.h"

// term.h names every terminfo capability as a macro (bell, lines, columns);
// only setupterm and del_curterm are wanted from it.
#include <term.h>
#undef bell
#undef lines
#undef columns

namespace {

// Long enough for the rest of an escape sequence to follow its ESC over a
// slow link, short enough that a lone Esc does not feel sluggish.
constexpr int escape_delay_ms = 40;
// PC colour number to ANSI colour number: the PC's bits are blue, green,
// red; ANSI's are red, green, blue.
constexpr char pc_to_ansi[] = "04261537";
// Bytes asked of the terminal at a time; the decoder's queue is sized for it.
constexpr std::size_t read_chunk = 64;

volatile std::sig_atomic_t stop_signal = 0;
volatile std::sig_atomic_t resized = 0;

extern "C" void note_stop(int sig) { stop_signal = sig; }
extern "C" void note_resize(int) { resized = 1; }

void fail(const std::string& why) { std::fprintf(stderr, "glyphmere: %s\n", why.c_str()); }

bool utf8_codeset() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// The glyphs are Unicode, so the locale must be UTF-8 whatever the
// environment says; a user in the C locale still has a UTF-8 terminal.
bool use_utf8_locale() {
    if (std::setlocale(LC_ALL, "") && utf8_codeset()) return true;
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"})
        if (std::setlocale(LC_ALL, name) && utf8_codeset()) return true;
    return false;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

enum class ColourMode { none, eight, sixteen };

class TerminalFrontend final : public Frontend {
public:
    bool start();
    KeyCode wait_key() override;
    void bell() override;
    void shutdown() override;

private:
    void setup_colours();
    int pair_number(int fg, int bg) const;
    void draw_cell(int index, Cell c);
    void present();
    void show_notice();
    void apply_resize();
    void show_cursor(bool visible);
    [[noreturn]] void stop(int sig);
    void leave_last_words();

    bool started_ = false, ended_ = false, stopped_by_signal_ = false;
    termios saved_termios_{};
    sigset_t wait_mask_{};
    KeyDecoder decoder_;
    ColourMode colours_ = ColourMode::none;
    bool grey_on_black_is_pair_0_ = false;
    ScreenImage shown_{};
    bool shown_valid_ = false;
    bool notice_shown_ = false;
    int cursor_visible_ = -1;
};

TerminalFrontend terminal;

bool TerminalFrontend::start() {
    if (started_) return true;
    if (!isatty(0)) return fail("standard input is not a terminal"), false;
    if (!isatty(1)) return fail("standard output is not a terminal"), false;
    if (!use_utf8_locale())
        return fail("no UTF-8 locale is available (tried the environment's, C.UTF-8 and en_US.UTF-8)"), false;
    const char* term = std::getenv("TERM");
    if (!term || !*term) return fail("TERM is not set, so the type of this terminal is unknown"), false;

    // Look the terminal up before ncurses takes it over, so that an unusable
    // one leaves the screen and the tty modes untouched.
    int err = 0;
    if (setupterm(term, 1, &err) != OK) {
        if (err == 0)
            fail(std::string("unknown terminal type '") + term + "' (TERM)");
        else if (err == 1)
            fail(std::string("terminal type '") + term + "' (TERM) is a hardcopy terminal");
        else
            fail("no terminfo database was found to look up TERM in");
        return false;
    }
    const char* cup = tigetstr("cup");
    const bool can_move = cup && cup != reinterpret_cast<char*>(-1);
    del_curterm(cur_term);
    if (!can_move) return fail(std::string("terminal type '") + term + "' (TERM) cannot move the cursor"), false;

    // Our own handlers first: ncurses installs its own SIGWINCH and SIGTERM
    // handlers only where it finds the default. They stay blocked except
    // while a key wait sleeps in ppoll, so a signal is always noticed there.
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = note_stop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sa.sa_handler = note_resize;
    sigaction(SIGWINCH, &sa, nullptr);
    sigset_t ours, original;
    sigemptyset(&ours);
    for (int s : {SIGTERM, SIGHUP, SIGWINCH}) sigaddset(&ours, s);
    sigprocmask(SIG_BLOCK, &ours, &original);
    wait_mask_ = original;
    for (int s : {SIGTERM, SIGHUP, SIGWINCH}) sigdelset(&wait_mask_, s);

    tcgetattr(0, &saved_termios_);
    if (!newterm(term, stdout, stdin)) {
        sigprocmask(SIG_SETMASK, &original, nullptr);
        return fail(std::string("cannot start terminal type '") + term + "'"), false;
    }
    raw();
    noecho();
    nonl();
    keypad(stdscr, FALSE);  // keys are decoded here, from the bytes themselves
    typeahead(-1);          // else ncurses cuts a refresh short when keys are waiting
    idlok(stdscr, TRUE);    // a scrolled drawing window costs a scroll, not a repaint
    scrollok(stdscr, FALSE);
    leaveok(stdscr, FALSE);

    // Every byte as typed: Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z are characters a
    // drawing may hold, CR stays CR, and the eighth bit stays.
    termios t{};
    if (tcgetattr(0, &t) == 0) {
        t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT | PARMRK | INPCK);
        t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
        t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
        t.c_cc[VMIN] = 1;
        t.c_cc[VTIME] = 0;
        tcsetattr(0, TCSANOW, &t);
        def_prog_mode();
    }
    setup_colours();
    started_ = true;
    std::atexit([] { terminal.shutdown(); });
    return true;
}

void TerminalFrontend::setup_colours() {
    if (!has_colors() || start_color() != OK) return;
    if (COLORS >= 16 && COLOR_PAIRS >= 16 * 8)
        colours_ = ColourMode::sixteen;
    else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8)
        colours_ = ColourMode::eight;
    else
        return;
    const int foregrounds = colours_ == ColourMode::sixteen ? 16 : 8;
    // Pair 0 is ncurses' white on black (painted as such, not as the
    // terminal's default colours, since use_default_colors is not called).
    // It stands in for grey on black only where the terminal has no pair to
    // spare: 8 colours and 64 pairs, as xterm and the Linux console.
    grey_on_black_is_pair_0_ = COLOR_PAIRS <= foregrounds * 8;
    for (int bg = 0; bg < 8; ++bg)
        for (int fg = 0; fg < foregrounds; ++fg)
            if (const int pair = pair_number(fg, bg); pair != 0)
                init_pair(static_cast<short>(pair), static_cast<short>(fg), static_cast<short>(bg));
}

// The pair of a terminal foreground and background colour.
int TerminalFrontend::pair_number(int fg, int bg) const {
    const int foregrounds = colours_ == ColourMode::sixteen ? 16 : 8;
    const int index = bg * foregrounds + fg;
    if (!grey_on_black_is_pair_0_) return index + 1;
    return index == 7 ? 0 : index < 7 ? index + 1 : index;
}

void TerminalFrontend::draw_cell(int index, Cell c) {
    const int fg = c.attr & 15, bg = (c.attr >> 4) & 7;
    attr_t attrs = (c.attr & 0x80) ? A_BLINK : A_NORMAL;
    int pair = 0;
    const int ansi_bg = pc_to_ansi[bg] - '0', ansi_fg = pc_to_ansi[fg & 7] - '0';
    switch (colours_) {
    case ColourMode::sixteen:
        pair = pair_number((fg & 8) ? ansi_fg + 8 : ansi_fg, ansi_bg);  // the terminal's bright colours
        break;
    case ColourMode::eight:
        if (fg & 8) attrs |= A_BOLD;
        pair = pair_number(ansi_fg, ansi_bg);
        break;
    case ColourMode::none:
        if (fg & 8) attrs |= A_BOLD;
        if (bg != 0) attrs |= A_REVERSE;
        break;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(cp437_glyph(c.ch)), 0};
    cchar_t cc;
    setcchar(&cc, text, attrs, static_cast<short>(pair), nullptr);
    // add_wchnstr neither moves the cursor nor wraps, so the last cell of the
    // screen needs no special care.
    mvwadd_wchnstr(stdscr, index / screen_cols, index % screen_cols, &cc, 1);
}

void TerminalFrontend::show_cursor(bool visible) {
    const int want = visible ? 1 : 0;
    if (cursor_visible_ == want) return;
    curs_set(want);
    cursor_visible_ = want;
}

void TerminalFrontend::present() {
    if (LINES < screen_rows || COLS < screen_cols) {
        show_notice();
        return;
    }
    if (notice_shown_) {
        werase(stdscr);
        notice_shown_ = false;
        shown_valid_ = false;
    }
    const ScreenImage& video = video_memory();
    for (int i = 0; i < screen_cols * screen_rows; ++i)
        if (!shown_valid_ || shown_[i] != video[i]) draw_cell(i, video[i]);
    shown_ = video;
    shown_valid_ = true;
    const int col = cursor_column(), row = cursor_row();
    const bool on_screen = col >= 1 && col <= screen_cols && row >= 1 && row <= screen_rows;
    show_cursor(on_screen);
    if (on_screen) wmove(stdscr, row - 1, col - 1);
    wrefresh(stdscr);
}

// Shown instead of a garbled screen; video memory is not touched, and the
// next present on a large enough terminal draws all of it again.
void TerminalFrontend::show_notice() {
    const std::string need = "Glyphmere needs a terminal of at least 80x25;";
    const std::string have = "this one is " + std::to_string(COLS) + "x" + std::to_string(LINES);
    // One line where it fits, else a line per clause, each word-wrapped.
    std::vector<std::string> lines;
    for (const std::string& clause : need.size() + 1 + have.size() <= static_cast<std::size_t>(COLS)
                                         ? std::vector<std::string>{need + " " + have}
                                         : std::vector<std::string>{need, have}) {
        std::string line;
        std::size_t pos = 0;
        while (pos < clause.size()) {
            std::size_t end = clause.find(' ', pos);
            if (end == std::string::npos) end = clause.size();
            const std::string word = clause.substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && line.size() + 1 + word.size() > static_cast<std::size_t>(COLS)) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        lines.push_back(line);
    }
    werase(stdscr);
    const int top = std::max(0, (LINES - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
        const int left = std::max(0, (COLS - static_cast<int>(lines[i].size())) / 2);
        mvwaddnstr(stdscr, top + static_cast<int>(i), left, lines[i].c_str(), COLS - left);
    }
    show_cursor(false);
    wrefresh(stdscr);
    notice_shown_ = true;
    shown_valid_ = false;
}

void TerminalFrontend::apply_resize() {
    winsize ws{};
    if ((ioctl(1, TIOCGWINSZ, &ws) == 0 || ioctl(0, TIOCGWINSZ, &ws) == 0) && ws.ws_row > 0 && ws.ws_col > 0 &&
        is_term_resized(ws.ws_row, ws.ws_col))
        resizeterm(ws.ws_row, ws.ws_col);
    // Terminals keep, move or drop what they showed as they resize; paint
    // everything afresh rather than trust it.
    clearok(curscr, TRUE);
    shown_valid_ = false;
}

void TerminalFrontend::stop(int sig) {
    stopped_by_signal_ = true;
    handle_stop_signal(sig);
}

KeyCode TerminalFrontend::wait_key() {
    if (!started_ || ended_) end_program(1);
    if (resized) {
        resized = 0;
        apply_resize();
    }
    present();
    for (;;) {
        if (stop_signal) stop(stop_signal);
        if (decoder_.has_key()) return decoder_.take_key();
        if (resized) {
            resized = 0;
            apply_resize();
            present();
            continue;
        }
        pollfd pfd{0, POLLIN, 0};
        const timespec delay{0, escape_delay_ms * 1'000'000L};
        const int r = ppoll(&pfd, 1, decoder_.waiting() ? &delay : nullptr, &wait_mask_);
        if (r < 0) {
            if (errno == EINTR) continue;
            stop(SIGHUP);
        }
        if (r == 0) {
            decoder_.delay_passed();
            continue;
        }
        if (pfd.revents & POLLIN) {
            std::uint8_t bytes[read_chunk];
            const ssize_t n = read(0, bytes, sizeof bytes);
            if (n > 0) {
                for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i]);
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        }
        // End of input or an error on it: the terminal has gone away.
        stop(SIGHUP);
    }
}

void TerminalFrontend::bell() {
    if (started_ && !ended_) beep();
}

// On the PC the screen outlives the program, so its last words (the
// farewell line) stay in view. The alternate screen is gone after endwin,
// so the rows down to the cursor are written again on the normal one.
void TerminalFrontend::leave_last_words() {
    const ScreenImage& video = video_memory();
    const int last_row = std::min(std::max(cursor_row(), 1), screen_rows);
    std::string out;
    std::size_t kept = 0;
    for (int row = 0; row < last_row; ++row) {
        std::string text;
        std::size_t visible = 0;
        for (int col = 0; col < screen_cols; ++col) {
            const std::uint8_t ch = video[row * screen_cols + col].ch;
            append_utf8(text, cp437_glyph(ch));
            if (ch != ' ' && ch != 0 && ch != 255) visible = text.size();
        }
        text.resize(visible);
        out += text + "\n";
        if (visible) kept = out.size();
    }
    out.resize(kept);
    for (std::size_t done = 0; done < out.size();) {
        const ssize_t n = write(1, out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

void TerminalFrontend::shutdown() {
    if (!started_ || ended_) return;
    ended_ = true;
    curs_set(1);
    endwin();
    tcsetattr(0, TCSADRAIN, &saved_termios_);
    if (!stopped_by_signal_) leave_last_words();
}

}  // namespace

bool terminal_start() { return terminal.start(); }
Frontend& terminal_frontend() { return terminal; }
