#include "term/terminal.h"

// The terminal is driven from its terminfo entry (ncurses' terminfo layer:
// setupterm, tigetstr, tiparm, tputs), and the screen is updated here rather
// than by curses' doupdate. What doupdate cannot be talked out of is what a
// key cost on the wire: it ends every refresh by returning the terminal to
// the normal attribute (about 24 bytes, and the colours set again at the next
// refresh), and it sends foreground and background, each through tiparm, at
// every change of colour pair. This front end keeps its own copy of what the
// terminal shows, sends only the cells that differ, leaves the colours as they
// are between refreshes, sets only the part of an attribute that changes (in
// one SGR where the terminal's sequences allow), and picks the cheapest cursor
// motion the terminal offers, so that a typed character costs the character,
// the cursor's place saved, the trip to the status line and the place
// restored: 14 bytes. Not loading the curses layer itself (nor any locale)
// also makes start-up cheaper.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "term/cp437.h"
#include "term/keyboard.h"

// The function forms only: curses' macros would rewrite ordinary names, and
// term.h names every terminfo capability as a macro (bell, lines, columns).
#define NCURSES_NOMACROS
#include <curses.h>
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
// The no_color_video bits of the attributes this front end uses.
constexpr int ncv_reverse = 4, ncv_blink = 8, ncv_bold = 32;

// Signals that end the program: each rescues the drawing and restores the
// terminal first. SIGXFSZ is left at its default (the tests ignore it to
// see a file size limit at work).
constexpr int stop_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU};
// Once the program is ending on a stop signal, how long the terminal gets to
// take the bytes that restore it: a terminal that has stopped reading must
// not keep the program from ending.
constexpr long stop_grace_ms = 300;

volatile std::sig_atomic_t stop_signal = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t suspend_asked = 0;

extern "C" void note_stop(int sig) { stop_signal = sig; }
extern "C" void note_resize(int) { resized = 1; }
extern "C" void note_suspend(int) { suspend_asked = 1; }

void fail(const std::string& why) { std::fprintf(stderr, "glyphmere: %s\n", why.c_str()); }

// A description of its own, non-blocking, of the terminal that fd stands
// for, or -1. Non-blocking on the shared descriptor would reach the shell
// too; this one is the program's alone, so a full terminal makes a write
// wait where a signal can end the wait.
int open_nonblocking(int fd) {
    const char* name = isatty(fd) ? ttyname(fd) : nullptr;
    if (!name) return -1;
    const int own = open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat a {}, b {};
    if (own >= 0 && (fstat(own, &a) != 0 || fstat(fd, &b) != 0 || a.st_rdev != b.st_rdev)) {
        close(own);
        return -1;
    }
    return own;
}

timespec now_monotonic() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t;
}

long ms_between(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1000 + (b.tv_nsec - a.tv_nsec) / 1'000'000;
}

// tputs hands its bytes to a plain function; they land in this string.
std::string* tputs_sink = nullptr;
int to_sink(int c) {
    *tputs_sink += static_cast<char>(c);
    return c;
}

// A terminfo string as the terminal wants it sent (padding included).
std::string render(const char* cap) {
    std::string s;
    if (!cap) return s;
    tputs_sink = &s;
    tputs(cap, 1, to_sink);
    tputs_sink = nullptr;
    return s;
}

const char* string_cap(const char* name) {
    char* s = tigetstr(name);
    return s == nullptr || s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

// Adjacent "ESC [ parameters m" sequences become one: "\e[97m\e[44m" is
// "\e[97;44m" to every terminal that speaks them. Anything else is kept as
// it stands.
std::string merge_sgr(const std::string& s) {
    std::string out, params;
    bool open = false;
    const auto close = [&] {
        if (open) out += "\033[" + params + "m";
        open = false;
        params.clear();
    };
    for (std::size_t i = 0; i < s.size();) {
        std::size_t j = i;
        if (s[i] == '\033' && i + 1 < s.size() && s[i + 1] == '[') {
            j = i + 2;
            while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
        }
        if (j > i && j < s.size() && s[j] == 'm') {
            const std::string p = s.substr(i + 2, j - i - 2);
            if (open) params += ";";
            params += p.empty() ? "0" : p;
            open = true;
            i = j + 1;
        } else {
            close();
            out += s[i++];
        }
    }
    close();
    return out;
}

// A parameterised terminfo string as sent, worked out once per value (or
// pair of values): cursor motions are priced many times over in a frame.
class ParamString {
public:
    void set(const char* cap, int firsts, int seconds = 1) {
        cap_ = cap;
        seconds_ = seconds;
        made_.assign(cap ? static_cast<std::size_t>(firsts * seconds) : 0, std::string());
    }
    explicit operator bool() const { return cap_ != nullptr; }
    // A string of one parameter ignores the second.
    const std::string& operator()(int a, int b = 0) const {
        const std::size_t i = static_cast<std::size_t>(a * seconds_ + b);
        if (a < 0 || b < 0 || b >= seconds_ || i >= made_.size()) return scratch_ = render(tiparm(cap_, a, b));
        if (made_[i].empty()) made_[i] = render(tiparm(cap_, a, b));
        return made_[i];
    }

private:
    const char* cap_ = nullptr;
    int seconds_ = 1;
    mutable std::vector<std::string> made_;
    mutable std::string scratch_;
};

// Running inside GNU screen (tmux sets no STY).
bool in_gnu_screen(const char* term) {
    const char* sty = std::getenv("STY");
    return std::string(term).rfind("screen", 0) == 0 && sty && *sty;
}

// xterm sends Alt-letters as 8-bit meta by default, and a typed character
// beyond ASCII is the same bytes, so Alt can only be told apart by turning
// metaSendsEscape on (its old value saved with XTSAVE and put back with
// XTRESTORE). Sent to the xterm family, which knows the mode; GNU screen
// passes it on to the terminal it runs in through its DCS passthrough.
struct MetaStrings {
    std::string on, back;
};
MetaStrings meta_strings(const char* term) {
    const std::string on = "\033[?1036s\033[?1036h", back = "\033[?1036r";
    if (in_gnu_screen(term)) return {"\033P" + on + "\033\\", "\033P" + back + "\033\\"};
    if (std::string(term).rfind("xterm", 0) == 0) return {on, back};
    return {};
}

enum class ColourMode { none, eight, sixteen };

// How an attribute looks on this terminal.
struct Look {
    bool bold = false, blink = false, reverse = false;
    int fg = -1, bg = -1;  // terminal colour numbers; -1 the terminal's default
};

class TerminalFrontend final : public Frontend {
public:
    bool start();
    KeyCode wait_key() override;
    void bell() override;
    void shutdown() override;
    void poll_stop() override;

private:
    bool load_terminal(const char* term);
    void enter_screen();
    void leave_screen();
    bool take_input(bool block);
    void read_size();
    void present();
    void show_notice();
    void suspend();
    [[noreturn]] void stop(int sig);
    void begin_stopping();
    void leave_last_words();
    void write_all(const std::string& bytes);
    bool wait_writable();
    void set_modes(const termios& modes);

    Look look_of(Attr a) const;
    void set_attr(Attr a);
    void reset_attr();
    void move_to(int row, int col);
    std::string motion(int row, int col) const;
    void put_cell(int row, int col, Cell c);
    void scroll_moved_rows();
    void paint_row(int row);
    void show_cursor(bool visible);
    void note_final_cursor();
    void step_to_final_cursor_first();

    void flush();

    bool started_ = false, ended_ = false, stopped_by_signal_ = false;
    // Output goes through a non-blocking descriptor of the terminal where
    // one can be had. On the way out after a stop signal, writes wait for the
    // terminal only until stop_deadline_; a write cut off mid-way leaves the
    // terminal inside a sequence, which CAN ends before anything else is sent.
    int out_fd_ = 1;
    bool stopping_ = false, cut_short_ = false;
    timespec stop_deadline_{};
    termios saved_termios_{}, raw_termios_{};
    sigset_t wait_mask_{};
    KeyDecoder decoder_;

    // Terminfo: the strings as sent, the parameterised ones through tiparm.
    ParamString cup_, cuf_, cub_, cuu_, cud_, hpa_, vpa_, csr_;
    std::string cuf1_, cub1_, cuu1_, cud1_, cr_, home_, el_, ind_, ri_, clear_, sgr0_, op_, bold_, blink_, rev_;
    std::string civis_, cnorm_, smcup_, rmcup_, bel_, rmam_, smam_, sc_, rc_, smkx_, rmkx_;
    // xterm's metaSendsEscape: saved and on while the program runs, so that
    // Alt-S arrives as ESC s and not as the bytes of a typed character.
    std::string meta_on_, meta_back_;
    // No alternate screen: terminfo has none, or GNU screen, whose entry has
    // one that screen ignores unless told "altscreen on".
    bool clear_on_leaving_ = false;
    bool am_ = false, xenl_ = false, bce_ = false;
    int ncv_ = 0;
    ColourMode colours_ = ColourMode::none;
    std::string fg_[16], bg_[8];
    std::unordered_map<int, std::string> sgr_made_;  // by attribute in force and attribute wanted

    int rows_ = screen_rows, cols_ = screen_cols;  // the terminal's size

    // What the terminal shows, as far as it is known.
    ScreenImage shown_{};
    bool shown_valid_ = false;
    std::array<bool, screen_rows> row_unknown_{};
    bool notice_shown_ = false;
    int attr_ = -1;  // the attribute in force: -1 unknown, -2 the terminal's normal one
    int row_ = -1, col_ = -1;  // the cursor, -1 when unknown
    int cursor_visible_ = -1;
    // Where the cursor goes at the end of a present, and where in the output
    // it was passed (to be saved there), with the attribute then in force.
    int final_row_ = -1, final_col_ = -1;
    std::size_t save_at_ = std::string::npos;
    int save_attr_ = -1;
    std::string out_;
};

TerminalFrontend terminal;

bool TerminalFrontend::load_terminal(const char* term) {
    // Looked up before anything is sent or the tty modes are touched, so an
    // unusable terminal is left as it was.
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
    cup_.set(string_cap("cup"), screen_rows, screen_cols);
    if (!cup_) {
        del_curterm(cur_term);
        return fail(std::string("terminal type '") + term + "' (TERM) cannot move the cursor"), false;
    }
    cuf_.set(string_cap("cuf"), screen_cols), cub_.set(string_cap("cub"), screen_cols);
    cuu_.set(string_cap("cuu"), screen_rows), cud_.set(string_cap("cud"), screen_rows);
    hpa_.set(string_cap("hpa"), screen_cols), vpa_.set(string_cap("vpa"), screen_rows);
    cuf1_ = render(string_cap("cuf1")), cub1_ = render(string_cap("cub1"));
    cuu1_ = render(string_cap("cuu1")), cud1_ = render(string_cap("cud1"));
    cr_ = render(string_cap("cr")), home_ = render(string_cap("home"));
    el_ = render(string_cap("el")), clear_ = render(string_cap("clear"));
    // Scrolling a region needs the region and a way to scroll it each way.
    ind_ = render(string_cap("ind")), ri_ = render(string_cap("ri"));
    if (!ind_.empty() && !ri_.empty()) csr_.set(string_cap("csr"), 0);
    sgr0_ = render(string_cap("sgr0")), op_ = render(string_cap("op"));
    bold_ = render(string_cap("bold")), blink_ = render(string_cap("blink")), rev_ = render(string_cap("rev"));
    civis_ = render(string_cap("civis")), cnorm_ = render(string_cap("cnorm"));
    smcup_ = render(string_cap("smcup")), rmcup_ = render(string_cap("rmcup"));
    bel_ = render(string_cap("bel"));
    rmam_ = render(string_cap("rmam")), smam_ = render(string_cap("smam"));
    sc_ = render(string_cap("sc")), rc_ = render(string_cap("rc"));
    // The keypad's own mode, as terminal programs set it: st sends Insert and
    // Delete as ESC [ 4 h and ESC [ P without it.
    smkx_ = render(string_cap("smkx")), rmkx_ = render(string_cap("rmkx"));
    const MetaStrings meta = meta_strings(term);
    meta_on_ = meta.on, meta_back_ = meta.back;
    clear_on_leaving_ = smcup_.empty() || in_gnu_screen(term);
    am_ = tigetflag("am") > 0, xenl_ = tigetflag("xenl") > 0, bce_ = tigetflag("bce") > 0;
    ncv_ = std::max(0, tigetnum("ncv"));
    // Without a way back to the normal attribute nothing can be switched off.
    if (sgr0_.empty()) bold_.clear(), blink_.clear(), rev_.clear();

    // Colours: setaf/setab take ANSI numbers, the older setf/setb the PC's own.
    const int colours = tigetnum("colors");
    const char* setaf = string_cap("setaf");
    const char* setab = string_cap("setab");
    const bool ansi = setaf && setab;
    const char* setf = ansi ? setaf : string_cap("setf");
    const char* setb = ansi ? setab : string_cap("setb");
    if (setf && setb && colours >= 8 && !sgr0_.empty()) {
        colours_ = colours >= 16 ? ColourMode::sixteen : ColourMode::eight;
        const auto number = [&](int ansi_colour) {
            const int base = ansi_colour & 7;
            const int pc = static_cast<int>(std::strchr(pc_to_ansi, '0' + base) - pc_to_ansi);
            return (ansi ? base : pc) + (ansi_colour & 8);
        };
        for (int c = 0; c < (colours_ == ColourMode::sixteen ? 16 : 8); ++c)
            fg_[c] = render(tiparm(setf, number(c)));
        for (int c = 0; c < 8; ++c) bg_[c] = render(tiparm(setb, number(c)));
    }
    return true;
}

bool TerminalFrontend::start() {
    if (started_) return true;
    if (!isatty(0)) return fail("standard input is not a terminal"), false;
    if (!isatty(1)) return fail("standard output is not a terminal"), false;
    // No locale is needed: the glyphs are turned into UTF-8 here and typed
    // UTF-8 is decoded by the key decoder, whatever the environment says.
    const char* term = std::getenv("TERM");
    if (!term || !*term) return fail("TERM is not set, so the type of this terminal is unknown"), false;
    if (!load_terminal(term)) return false;

    // The handlers only set flags. The signals stay blocked except while a key
    // wait sleeps in ppoll, so each is noticed there, between two keys.
    // The same mask is let in while a write waits for a full terminal, and
    // long work between key waits asks for a pending stop (poll_stop). No
    // SA_RESTART: a signal ends the wait it arrives in.
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = note_stop;
    for (int s : stop_signals) sigaction(s, &sa, nullptr);
    sa.sa_handler = note_resize;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = note_suspend;
    sigaction(SIGTSTP, &sa, nullptr);
    sigset_t ours, original;
    sigemptyset(&ours);
    for (int s : stop_signals) sigaddset(&ours, s);
    for (int s : {SIGWINCH, SIGTSTP}) sigaddset(&ours, s);
    sigprocmask(SIG_BLOCK, &ours, &original);
    wait_mask_ = original;
    for (int s : stop_signals) sigdelset(&wait_mask_, s);
    for (int s : {SIGWINCH, SIGTSTP}) sigdelset(&wait_mask_, s);
    const int own = open_nonblocking(1);
    if (own >= 0) out_fd_ = own;

    // Every byte as typed: Ctrl-C, Ctrl-S, Ctrl-Q, Ctrl-Z are characters a
    // drawing may hold, CR stays CR, and the eighth bit stays. On output a
    // line feed is only a line feed, so it can move the cursor down.
    tcgetattr(0, &saved_termios_);
    raw_termios_ = saved_termios_;
    termios& t = raw_termios_;
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT | PARMRK | INPCK);
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_oflag &= ~static_cast<tcflag_t>(ONLCR | OCRNL | ONLRET);
    t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    read_size();
    enter_screen();
    started_ = true;
    std::atexit([] { terminal.shutdown(); });
    return true;
}

void TerminalFrontend::enter_screen() {
    set_modes(raw_termios_);
    out_ += meta_on_;  // these go with the first screen
    out_ += smcup_;
    out_ += smkx_;
    shown_valid_ = false;
    notice_shown_ = false;
    attr_ = -1;
    row_ = col_ = -1;
    cursor_visible_ = -1;
}

// The terminal as it was found: normal attribute, visible cursor at the
// bottom left, the keypad and Alt modes, the normal screen, the tty modes.
// Where there is no alternate screen, the last frame would stay on the
// user's screen: it is cleared (before rmcup, so that where the alternate
// screen works after all only that one is cleared).
void TerminalFrontend::leave_screen() {
    if (cut_short_) out_.insert(0, "\x18");
    cut_short_ = false;
    reset_attr();
    out_ += cnorm_;
    out_ += cup_(rows_ - 1, 0);
    out_ += rmkx_;
    out_ += meta_back_;
    if (clear_on_leaving_) out_ += clear_;
    out_ += rmcup_;
    flush();
    set_modes(saved_termios_);
}

// Waiting for the output to drain (TCSADRAIN) lets a stop signal in, which
// ends the wait; on the way out after one, nothing waits for the terminal.
void TerminalFrontend::set_modes(const termios& modes) {
    if (!stopping_) {
        sigset_t held;
        sigprocmask(SIG_SETMASK, &wait_mask_, &held);
        const int r = stop_signal ? -1 : tcsetattr(0, TCSADRAIN, &modes);
        sigprocmask(SIG_SETMASK, &held, nullptr);
        if (r == 0) return;
    }
    tcsetattr(0, TCSANOW, &modes);
}

void TerminalFrontend::write_all(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(out_fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN && wait_writable()) {
            continue;
        } else {
            // The terminal has gone (the key wait finds out), or is not
            // reading and the program is on its way out.
            cut_short_ = cut_short_ || done > 0;
            return;
        }
    }
}

// A full terminal: waits until it takes bytes again. A stop signal ends the
// wait: before the program is ending it ends the program; after, the rest of
// the way out waits no longer than the grace.
bool TerminalFrontend::wait_writable() {
    pollfd p{out_fd_, POLLOUT, 0};
    if (!stopping_) {
        if (ppoll(&p, 1, nullptr, &wait_mask_) >= 0 || errno != EINTR || !stop_signal) return true;
        if (!ended_) stop(stop_signal);
        begin_stopping();
    }
    const long left = ms_between(now_monotonic(), stop_deadline_);
    if (left <= 0) return false;
    const timespec wait{left / 1000, (left % 1000) * 1'000'000L};
    return ppoll(&p, 1, &wait, nullptr) > 0;
}

// From here on nothing waits for the terminal for long: what is left of a
// frame is dropped, and standard error (the rescue's message) gets a
// non-blocking description of its own where it is a terminal.
void TerminalFrontend::begin_stopping() {
    if (stopping_) return;
    stopping_ = true;
    stop_deadline_ = now_monotonic();
    stop_deadline_.tv_nsec += stop_grace_ms * 1'000'000L;
    stop_deadline_.tv_sec += stop_deadline_.tv_nsec / 1'000'000'000L;
    stop_deadline_.tv_nsec %= 1'000'000'000L;
    out_.clear();
    const int err = open_nonblocking(2);
    if (err >= 0) {
        dup2(err, 2);
        close(err);
    }
}

void TerminalFrontend::read_size() {
    winsize ws{};
    if ((ioctl(1, TIOCGWINSZ, &ws) == 0 || ioctl(0, TIOCGWINSZ, &ws) == 0) && ws.ws_row > 0 && ws.ws_col > 0) {
        rows_ = ws.ws_row;
        cols_ = ws.ws_col;
    } else {
        rows_ = std::max(1, tigetnum("lines"));
        cols_ = std::max(1, tigetnum("cols"));
    }
}

Look TerminalFrontend::look_of(Attr a) const {
    Look l;
    const int fg = a & 15, bg = (a >> 4) & 7;
    const bool colour = colours_ != ColourMode::none;
    const auto usable = [&](int bit) { return !colour || !(ncv_ & bit); };
    l.blink = (a & 0x80) && !blink_.empty() && usable(ncv_blink);
    switch (colours_) {
    case ColourMode::sixteen:
        l.fg = pc_to_ansi[fg & 7] - '0' + (fg & 8);  // the terminal's bright colours
        l.bg = pc_to_ansi[bg] - '0';
        break;
    case ColourMode::eight:
        l.fg = pc_to_ansi[fg & 7] - '0';
        l.bg = pc_to_ansi[bg] - '0';
        l.bold = (fg & 8) && !bold_.empty() && usable(ncv_bold);
        break;
    case ColourMode::none:
        l.bold = (fg & 8) && !bold_.empty();
        l.reverse = bg != 0 && !rev_.empty() && usable(ncv_reverse);
        break;
    }
    return l;
}

// The terminal's normal attribute and colours, as before the program.
void TerminalFrontend::reset_attr() {
    out_ += op_;
    out_ += sgr0_;
    attr_ = -2;
}

// Sends only what differs from the attribute in force; an attribute that
// must go off (blink, bold, reverse) costs a return to normal first.
void TerminalFrontend::set_attr(Attr a) {
    if (attr_ == a) return;
    // A frame uses few of the 258 x 256 changes; each is worked out once.
    std::string& made = sgr_made_[(attr_ + 2) << 8 | a];
    if (made.empty()) {
        const Look want = look_of(a);
        Look have = attr_ >= 0 ? look_of(static_cast<Attr>(attr_)) : Look{};
        std::string s;
        if (attr_ == -1 || (have.bold && !want.bold) || (have.blink && !want.blink) ||
            (have.reverse && !want.reverse)) {
            s += sgr0_;
            have = Look{};
        }
        if (want.bold && !have.bold) s += bold_;
        if (want.blink && !have.blink) s += blink_;
        if (want.reverse && !have.reverse) s += rev_;
        if (want.fg != have.fg && want.fg >= 0) s += fg_[want.fg];
        if (want.bg != have.bg && want.bg >= 0) s += bg_[want.bg];
        made = merge_sgr(s);
    }
    out_ += made;
    attr_ = a;
}

// The cheapest way the terminal has from the cursor to (row, col): an
// absolute move, or relative steps (possibly after a carriage return or
// home), or writing over cells that already show what they should.
std::string TerminalFrontend::motion(int row, int col) const {
    std::string best = cup_(row, col);
    if (row_ < 0 || col_ < 0) return best;
    const auto repeat = [](const std::string& s, int n) {
        std::string r;
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    const auto keep = [&](const std::string& s) {
        if (s.size() < best.size()) best = s;
    };
    // An option that cannot be taken is a string too long to be the cheapest.
    const std::string none(64, '\x7f');
    const auto vertical = [&](int from, int to) {
        if (from == to) return std::string();
        std::string v = none;
        const auto take = [&](const std::string& s) {
            if (s.size() < v.size()) v = s;
        };
        const int n = std::abs(to - from);
        const std::string& step = to > from ? cud1_ : cuu1_;
        const ParamString& many = to > from ? cud_ : cuu_;
        if (!step.empty() && n <= 4) take(repeat(step, n));
        if (many) take(many(n));
        if (vpa_) take(vpa_(to));
        return v;
    };
    const auto horizontal = [&](int from, int to, bool over) {
        if (from == to) return std::string();
        std::string h = none;
        const auto take = [&](const std::string& s) {
            if (s.size() < h.size()) h = s;
        };
        const int n = std::abs(to - from);
        const std::string& step = to > from ? cuf1_ : cub1_;
        const ParamString& many = to > from ? cuf_ : cub_;
        if (!step.empty() && n <= 8) take(repeat(step, n));
        if (many) take(many(n));
        if (hpa_) take(hpa_(to));
        // Writing the cells in between again costs their glyphs, when they
        // are known and in the attribute in force.
        if (over && to > from && n <= 8 && row < screen_rows && to <= screen_cols && !row_unknown_[row]) {
            std::string w;
            const ScreenImage& video = video_memory();
            for (int c = from; c < to; ++c) {
                const Cell cell = shown_[row * screen_cols + c];
                if (!(cell == video[row * screen_cols + c]) || cell.attr != attr_) {
                    w = none;
                    break;
                }
                append_utf8(w, cp437_glyph(cell.ch));
            }
            take(w);
        }
        return h;
    };
    const std::string down = vertical(row_, row), across = horizontal(0, col, true);
    keep(down + horizontal(col_, col, true));
    if (!cr_.empty()) keep(cr_ + down + across);
    if (!home_.empty()) keep(home_ + vertical(0, row) + across);
    return best;
}

void TerminalFrontend::flush() {
    // Taken out first: a stop signal may end the program inside the write.
    std::string bytes;
    bytes.swap(out_);
    write_all(bytes);
}

void TerminalFrontend::move_to(int row, int col) {
    if (row == row_ && col == col_) return;
    out_ += motion(row, col);
    row_ = row;
    col_ = col;
}

void TerminalFrontend::put_cell(int row, int col, Cell c) {
    const bool last_cell = row == rows_ - 1 && col == cols_ - 1;
    // Where writing the bottom right cell would scroll the screen, automatic
    // margins are turned off for it; a terminal that cannot goes without it.
    if (last_cell && am_ && !xenl_ && (rmam_.empty() || smam_.empty())) return;
    move_to(row, col);
    set_attr(c.attr);
    if (last_cell && am_ && !xenl_) out_ += rmam_;
    append_utf8(out_, cp437_glyph(c.ch));
    if (last_cell && am_ && !xenl_) out_ += smam_;
    shown_[row * screen_cols + col] = c;
    // At the right margin the cursor is left in the margin, or wrapped, or
    // waiting to wrap, by terminal; it is found again by an absolute move.
    if (++col_ >= cols_) row_ = col_ = -1;
    note_final_cursor();
}

// Rows that moved up or down by one (the drawing window scrolled, a line
// inserted or deleted) are moved on the terminal too, by scrolling a region,
// instead of being written again.
void TerminalFrontend::scroll_moved_rows() {
    if (!csr_ || !shown_valid_) return;
    const ScreenImage& video = video_memory();
    const auto same = [&](int video_row, int shown_row) {
        return !row_unknown_[shown_row] &&
               std::equal(video.begin() + video_row * screen_cols, video.begin() + (video_row + 1) * screen_cols,
                          shown_.begin() + shown_row * screen_cols);
    };
    // Runs of rows that each show what the row below (up) or above (down)
    // shows now; the run that saves writing the most rows wins.
    int best_saved = 0, best_len = 0, best_top = 0, best_dir = 0;
    for (int dir : {1, -1}) {
        int run = 0, saved = 0;
        for (int r = 0; r <= screen_rows; ++r) {
            const int from = r + dir;
            if (r < screen_rows && from >= 0 && from < screen_rows && same(r, from)) {
                ++run;
                saved += !same(r, r);
                continue;
            }
            if (saved > best_saved) best_saved = saved, best_len = run, best_top = r - run, best_dir = dir;
            run = saved = 0;
        }
    }
    // Scrolling costs two region settings and a move; one row is not worth it.
    if (best_saved < 2) return;
    // Up: rows top+1..bottom come to top..bottom-1 and row bottom is new.
    const int top = best_dir > 0 ? best_top : best_top - 1;
    const int bottom = top + best_len;
    out_ += csr_(top, bottom);
    row_ = col_ = -1;  // setting the region may move the cursor
    move_to(best_dir > 0 ? bottom : top, 0);
    out_ += best_dir > 0 ? ind_ : ri_;
    out_ += csr_(0, rows_ - 1);
    row_ = col_ = -1;
    const auto row_begin = [&](int r) { return shown_.begin() + r * screen_cols; };
    if (best_dir > 0) {
        std::copy(row_begin(top + 1), row_begin(bottom + 1), row_begin(top));
        row_unknown_[bottom] = true;
    } else {
        std::copy_backward(row_begin(top), row_begin(bottom), row_begin(bottom + 1));
        row_unknown_[top] = true;
    }
}

void TerminalFrontend::paint_row(int row) {
    const ScreenImage& video = video_memory();
    const Cell* want = &video[row * screen_cols];
    const Cell* have = &shown_[row * screen_cols];
    const bool unknown = row_unknown_[row];
    const auto changed = [&](int col) { return unknown || !(want[col] == have[col]); };

    // Blanks in one attribute to the end of the row are cleared with el where
    // the terminal erases in the background colour and the row ends at the
    // terminal's edge (beyond it el would colour the terminal's own cells).
    int tail = screen_cols;
    const Cell last = want[screen_cols - 1];
    const auto blank = [](Cell c) { return c.ch == ' ' || c.ch == 0; };
    if (bce_ && colours_ != ColourMode::none && !el_.empty() && cols_ == screen_cols && blank(last)) {
        while (tail > 0 && blank(want[tail - 1]) && want[tail - 1].attr == last.attr) --tail;
        int changes = 0;
        for (int col = tail; col < screen_cols; ++col) changes += changed(col);
        if (changes <= static_cast<int>(el_.size()) + 1) tail = screen_cols;
    }
    for (int col = 0; col < tail; ++col)
        if (changed(col)) put_cell(row, col, want[col]);
    if (tail < screen_cols) {
        move_to(row, tail);
        set_attr(last.attr);
        out_ += el_;
        note_final_cursor();
        std::copy(want + tail, want + screen_cols, shown_.begin() + row * screen_cols + tail);
    }
    row_unknown_[row] = false;
}

void TerminalFrontend::show_cursor(bool visible) {
    const int want = visible ? 1 : 0;
    if (cursor_visible_ == want) return;
    out_ += visible ? cnorm_ : civis_;
    cursor_visible_ = want;
}

void TerminalFrontend::present() {
    if (rows_ < screen_rows || cols_ < screen_cols) {
        if (!notice_shown_) show_notice();
        return;
    }
    if (!shown_valid_) {
        // Start afresh: whatever the terminal showed (the notice, a resize,
        // the shell before the program) is cleared in its normal colours.
        reset_attr();
        out_ += clear_;
        row_ = col_ = clear_.empty() ? -1 : 0;
        row_unknown_.fill(true);
        notice_shown_ = false;
    }
    scroll_moved_rows();
    const int col = cursor_column(), row = cursor_row();
    const bool on_screen = col >= 1 && col <= screen_cols && row >= 1 && row <= screen_rows;
    final_row_ = on_screen ? row - 1 : -1;
    final_col_ = on_screen ? col - 1 : -1;
    save_at_ = std::string::npos;
    if (on_screen && !sc_.empty() && !rc_.empty()) {
        note_final_cursor();
        if (save_at_ == std::string::npos) step_to_final_cursor_first();
    }
    for (int r = 0; r < screen_rows; ++r) paint_row(r);
    shown_valid_ = true;
    if (on_screen) {
        const std::string back = motion(final_row_, final_col_);
        // Restoring the cursor restores the attribute saved with it; only
        // where that is the one in force anyway is the saving a saving.
        if (save_at_ != std::string::npos && save_attr_ == attr_ && sc_.size() + rc_.size() < back.size()) {
            out_.insert(save_at_, sc_);
            out_ += rc_;
        } else {
            out_ += back;
        }
        row_ = final_row_;
        col_ = final_col_;
    }
    show_cursor(on_screen);
    flush();
}

// The cursor's place at the end of a present is often passed on the way (a
// typed character leaves it just right of the cell written) while the
// changes end elsewhere (the status line). Saving it there (sc) and
// restoring it at the end (rc) costs 4 bytes on most terminals, where the
// way back is an absolute move of 6 or 7. The last time it is passed counts.
void TerminalFrontend::note_final_cursor() {
    if (row_ == final_row_ && col_ == final_col_ && row_ >= 0) {
        save_at_ = out_.size();
        save_attr_ = attr_;
    }
}

// When the cursor only steps (a cursor key) and the changes are elsewhere,
// taking that step first and saving the place is cheaper than the way back
// from the last change.
void TerminalFrontend::step_to_final_cursor_first() {
    if (row_ < 0 || col_ < 0) return;
    const ScreenImage& video = video_memory();
    const auto changed = [&](int i) { return row_unknown_[i / screen_cols] || !(shown_[i] == video[i]); };
    int last = screen_cols * screen_rows - 1;
    while (last >= 0 && !changed(last)) --last;
    const int target = final_row_ * screen_cols + final_col_;
    // Nothing to paint, or the painting passes the place anyway, or ends in
    // another attribute than the one that would be saved.
    if (last < 0 || (final_col_ > 0 && changed(target - 1)) || video[last].attr != attr_) return;
    const std::string step = motion(final_row_, final_col_);
    const int row = row_, col = col_;
    row_ = last / screen_cols;
    col_ = last % screen_cols + 1;
    if (col_ >= cols_) row_ = col_ = -1;
    const std::size_t back = motion(final_row_, final_col_).size();
    row_ = row;
    col_ = col;
    if (step.size() + sc_.size() + rc_.size() >= back) return;
    move_to(final_row_, final_col_);
    note_final_cursor();
}

// Shown instead of a garbled screen; video memory is not touched, and the
// next present on a large enough terminal draws all of it again.
void TerminalFrontend::show_notice() {
    const std::string need = "Glyphmere needs a terminal of at least 80x25;";
    const std::string have = "this one is " + std::to_string(cols_) + "x" + std::to_string(rows_);
    // One line where it fits, else a line per clause, each word-wrapped.
    std::vector<std::string> lines;
    for (const std::string& clause : need.size() + 1 + have.size() <= static_cast<std::size_t>(cols_)
                                         ? std::vector<std::string>{need + " " + have}
                                         : std::vector<std::string>{need, have}) {
        std::string line;
        std::size_t pos = 0;
        while (pos < clause.size()) {
            std::size_t end = clause.find(' ', pos);
            if (end == std::string::npos) end = clause.size();
            const std::string word = clause.substr(pos, end - pos);
            pos = end + 1;
            if (!line.empty() && line.size() + 1 + word.size() > static_cast<std::size_t>(cols_)) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word;
        }
        lines.push_back(line);
    }
    reset_attr();
    out_ += clear_;
    const int top = std::max(0, (rows_ - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < rows_; ++i) {
        const int left = std::max(0, (cols_ - static_cast<int>(lines[i].size())) / 2);
        out_ += cup_(top + static_cast<int>(i), left);
        out_ += lines[i].substr(0, static_cast<std::size_t>(cols_ - left));
    }
    row_ = col_ = -1;
    show_cursor(false);
    flush();
    notice_shown_ = true;
    shown_valid_ = false;
}

void TerminalFrontend::stop(int sig) {
    stopped_by_signal_ = true;
    begin_stopping();
    handle_stop_signal(sig);
}

// Called between blocks of long work: the stop signals are blocked there, so
// a pending one is taken here and acted on as at a key wait.
void TerminalFrontend::poll_stop() {
    if (!started_ || ended_) return;
    if (!stop_signal) {
        sigset_t pending;
        if (sigpending(&pending) != 0) return;
        for (int s : stop_signals) {
            if (!sigismember(&pending, s)) continue;
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, s);
            const timespec none{0, 0};
            if (sigtimedwait(&one, nullptr, &none) == s) stop_signal = s;
            break;
        }
    }
    if (stop_signal) stop(stop_signal);
}

// Ctrl-Z cannot stop the program (it is a character of the drawing), but a
// SIGTSTP from elsewhere can: the terminal is handed back while stopped and
// taken again, painted afresh, when the program is continued.
void TerminalFrontend::suspend() {
    leave_screen();
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    signal(SIGTSTP, SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
    raise(SIGTSTP);
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = note_suspend;
    sigaction(SIGTSTP, &sa, nullptr);
    tcgetattr(0, &saved_termios_);
    read_size();
    enter_screen();
}

// Reads what the terminal has sent: with block, waits for it (and for the
// escape delay, when the decoder holds bytes back); else takes only what is
// already there. False when the terminal has gone away.
bool TerminalFrontend::take_input(bool block) {
    pollfd pfd{0, POLLIN, 0};
    const timespec now{0, 0}, delay{0, escape_delay_ms * 1'000'000L};
    const timespec* wait = !block ? &now : decoder_.waiting() ? &delay : nullptr;
    const int r = ppoll(&pfd, 1, wait, block ? &wait_mask_ : nullptr);
    if (r < 0) return errno == EINTR;
    if (r == 0) {
        if (block) decoder_.delay_passed();
        return true;
    }
    if (pfd.revents & POLLIN) {
        std::uint8_t bytes[read_chunk];
        const ssize_t n = read(0, bytes, sizeof bytes);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i]);
            return true;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    }
    return false;  // end of input or an error on it
}

KeyCode TerminalFrontend::wait_key() {
    if (!started_ || ended_) end_program(1);
    for (;;) {
        if (stop_signal) stop(stop_signal);
        if (suspend_asked) {
            suspend_asked = 0;
            suspend();
        }
        if (resized) {
            resized = 0;
            read_size();
            // Terminals keep, move or drop what they showed as they resize;
            // paint everything afresh rather than trust it.
            shown_valid_ = false;
            notice_shown_ = false;
        }
        if (decoder_.has_key()) return decoder_.take_key();
        // Keys already typed are taken before the screen is shown, so that a
        // burst of them (a paste, a held key) costs one present, not one each.
        pollfd pfd{0, POLLIN, 0};
        const bool typed_ahead = poll(&pfd, 1, 0) > 0;
        if (!typed_ahead) present();
        if (!take_input(!typed_ahead)) stop(SIGHUP);
    }
}

void TerminalFrontend::bell() {
    if (!started_ || ended_) return;
    out_ += bel_;
    flush();
}

// On the PC the screen outlives the program, so its last words (the
// farewell line) stay in view. The alternate screen is gone once the
// terminal is handed back, so the rows down to the cursor are written again
// on the normal one.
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
    write_all(out);
}

void TerminalFrontend::shutdown() {
    if (!started_ || ended_) return;
    ended_ = true;
    leave_screen();
    if (!stopped_by_signal_) leave_last_words();
}

}  // namespace

bool terminal_start() { return terminal.start(); }
Frontend& terminal_frontend() { return terminal; }
