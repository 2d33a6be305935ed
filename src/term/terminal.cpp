#include "term/terminal.h"

// The tty session: the terminal's modes and the signals, reading keys, and
// writing what the renderer makes of video memory. The terminal is driven
// from its terminfo entry (term/capabilities) and the screen is updated by
// this program's own renderer (term/renderer) rather than curses' doupdate,
// which cannot be talked out of what a key costs on the wire: it ends every
// refresh by returning the terminal to the normal attribute and sets both
// colours at every change of colour pair. Not loading the curses layer
// itself (nor any locale) also makes start-up cheaper.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "keys.h"
#include "term/capabilities.h"
#include "term/cp437.h"
#include "term/keyboard.h"
#include "term/quirks.h"
#include "term/renderer.h"

namespace {

// Bytes asked of the terminal at a time; the decoder's queue is sized for it.
constexpr std::size_t read_chunk = 64;
// Ctrl-C as the keyboard gives it (the C key's scan code, byte 3): in raw
// mode it is a key like any other.
constexpr KeyCode ctrl_c = make_key(ascii_scan['c'], 3);

// Signals that end the program: each rescues the drawing and restores the
// terminal first, at the next key wait or between blocks of long work. The
// real-time signals, SIGRTMIN to SIGRTMAX, join them at run time. SIGXFSZ is
// ignored instead: a write past a file size limit then fails with EFBIG,
// and the save says so and keeps the old file.
constexpr int stop_signals[] = {SIGTERM, SIGHUP,   SIGINT, SIGQUIT, SIGPIPE,  SIGUSR1, SIGUSR2, SIGALRM,
                                SIGVTALRM, SIGXCPU, SIGPWR, SIGIO,   SIGPROF, SIGSYS,  SIGTRAP};
// Signals of a crash: the program cannot go on, and the handler itself puts
// the terminal back and keeps the drawing, then the signal's default action
// ends the program (a core dump where the system keeps them).
constexpr int crash_signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL};

sigset_t stop_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : stop_signals) sigaddset(&set, s);
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
    return set;
}
// Once the program is ending on a stop signal, how long the terminal gets to
// take the bytes that restore it: a terminal that has stopped reading must
// not keep the program from ending.
constexpr long stop_grace_ms = 300;

volatile std::sig_atomic_t stop_signal = 0;
volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t suspend_asked = 0;

extern "C" void note_stop(int sig) { stop_signal = sig; }

// What a crash needs to give the terminal back, made ahead of time: the
// handler may not build strings. Armed while the program has the terminal.
struct CrashRestore {
    volatile std::sig_atomic_t armed = 0;
    int fd = 1;
    char bytes[2048];
    std::size_t len = 0;
    termios modes{};
};
CrashRestore crash_restore;
// A crash may come from a stack that has no room left.
alignas(16) char crash_stack[64 * 1024];

extern "C" void on_crash(int sig) {
    static volatile std::sig_atomic_t crashed = 0;
    if (!crashed) {
        crashed = 1;
        if (crash_restore.armed) {
            if (write(crash_restore.fd, crash_restore.bytes, crash_restore.len) < 0) {
                // Nothing more can be done for a terminal that does not take them.
            }
            tcsetattr(0, TCSANOW, &crash_restore.modes);
        }
        rescue_after_crash();
    }
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
    raise(sig);
}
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

long now_ms() {
    const timespec t = now_monotonic();
    return t.tv_sec * 1000 + t.tv_nsec / 1'000'000;
}

// The phase of the blinking the renderer does itself, from the clock.
bool blink_shown() { return now_ms() / blink_half_period_ms % 2 == 0; }

// The bytes that hand a control string to the terminal a multiplexer runs
// in: GNU screen's DCS passthrough, or tmux's (every ESC inside doubled).
std::string screen_passthrough(const std::string& s) { return "\033P" + s + "\033\\"; }
std::string tmux_passthrough(const std::string& s) {
    std::string doubled;
    for (char c : s) doubled += c == '\033' ? "\033\033" : std::string(1, c);
    return "\033Ptmux;" + doubled + "\033\\";
}

// xterm and mlterm send Alt-letters as 8-bit meta by default, and a typed
// character beyond ASCII is the same bytes, so Alt can only be told apart by
// turning metaSendsEscape on (its old value saved with XTSAVE and put back
// with XTRESTORE). Through a multiplexer it reaches the terminal that runs
// the multiplexer, which is not known; one without the mode ignores it.
struct MetaStrings {
    std::string on, back;
};
MetaStrings meta_strings(MetaRequest how) {
    const std::string on = "\033[?1036s\033[?1036h", back = "\033[?1036r";
    switch (how) {
    case MetaRequest::none: return {};
    case MetaRequest::direct: return {on, back};
    case MetaRequest::through_tmux: return {tmux_passthrough(on), tmux_passthrough(back)};
    case MetaRequest::through_screen: return {screen_passthrough(on), screen_passthrough(back)};
    }
    return {};
}

// Button events, with motion while a button is held (1002; motion without
// one, 1003, is not wanted), in the SGR form (1006), which has no limit on
// the coordinates and tells which button was let go.
constexpr char mouse_on[] = "\033[?1002h\033[?1006h", mouse_off[] = "\033[?1006l\033[?1002l";

class TerminalFrontend final : public Frontend {
public:
    bool start();
    KeyCode wait_key() override;
    void bell() override;
    void shutdown() override;
    void poll_stop() override;
    bool stop_pending() override;
    MouseEvent mouse_event() override { return mouse_; }
    bool cancel_requested() override;

private:
    void enter_screen();
    void leave_screen();
    std::string restore_bytes() const;
    void arm_crash_restore();
    bool take_input(bool block);
    ssize_t read_into_decoder();
    void read_size();
    void present();
    void suspend();
    [[noreturn]] void stop(int sig);
    [[noreturn]] void leave_from_notice();
    void begin_stopping();
    void leave_last_words();
    void say_which_entry();
    void flush();
    void write_all(const std::string& bytes);
    bool wait_writable();
    void set_modes(const termios& modes);

    bool started_ = false, ended_ = false, stopped_by_signal_ = false;
    // A BEL waits for the next frame, which rings it once.
    bool bell_pending_ = false;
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
    // When bytes last came from the terminal: long work, which does not wait
    // for the escape delay, settles an ESC held back once it has passed.
    long last_input_ms_ = 0;
    // The report behind the key::mouse that wait_key gave last, on the screen.
    MouseEvent mouse_{};

    Capabilities caps_;
    // xterm's metaSendsEscape: saved and on while the program runs, so that
    // Alt-S arrives as ESC s and not as the bytes of a typed character.
    std::string meta_on_, meta_back_;
    // No alternate screen: terminfo has none, or GNU screen, whose entry has
    // one that screen ignores unless told "altscreen on".
    bool clear_on_leaving_ = false;
    // The terminal was resized since the program took it over. Terminals
    // reflow the shell's screen as they resize and not all of them move the
    // cursor they saved for it along (kitty 0.26 does not), so the cursor
    // they put back may stand on the shell's last lines.
    bool resized_since_entered_ = false;
    TerminalView view_;
    std::string out_;
    int escape_delay_ms_ = default_escape_delay_ms;
    // The TERM that terminfo had no entry for, described by the built-in
    // entry; empty where its own entry is used.
    std::string builtin_for_;
};

TerminalFrontend terminal;

bool TerminalFrontend::start() {
    if (started_) return true;
    if (!isatty(0)) return fail("standard input is not a terminal"), false;
    if (!isatty(1)) return fail("standard output is not a terminal"), false;
    // No locale is needed: the glyphs are turned into UTF-8 here and typed
    // UTF-8 is decoded by the key decoder, whatever the environment says.
    const char* term = std::getenv("TERM");
    if (!term || !*term) return fail("TERM is not set, so the type of this terminal is unknown"), false;
    // Looked up before anything is sent or the tty modes are touched, so an
    // unusable terminal is left as it was.
    std::string why;
    const Quirks quirks = quirks_for(term, environ);
    switch (read_capabilities(term, quirks, caps_, why)) {
    case Entry::found:
        break;
    case Entry::missing:
        // Over ssh the server rarely has the entry of the terminal on the
        // other end; the sequences every terminal here understands will do,
        // and the user is told afterwards how to get the real entry.
        builtin_capabilities(quirks, caps_);
        builtin_for_ = term;
        break;
    case Entry::unusable:
        return fail(why), false;
    }
    escape_delay_ms_ = escape_delay_from(std::getenv("ESCDELAY"));
    const MetaStrings meta = meta_strings(quirks.meta);
    meta_on_ = meta.on, meta_back_ = meta.back;
    clear_on_leaving_ = caps_.smcup.empty() || quirks.clear_on_leaving;

    // The handlers only set flags. The signals stay blocked except while a key
    // wait sleeps in ppoll, so each is noticed there, between two keys.
    // The same mask is let in while a write waits for a full terminal, and
    // long work between key waits asks for a pending stop (poll_stop). No
    // SA_RESTART: a signal ends the wait it arrives in.
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    const sigset_t stops = stop_set();
    sa.sa_handler = note_stop;
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&stops, s) == 1) sigaction(s, &sa, nullptr);
    signal(SIGXFSZ, SIG_IGN);
    sa.sa_handler = note_resize;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = note_suspend;
    sigaction(SIGTSTP, &sa, nullptr);
    sigset_t ours = stops, original;
    for (int s : {SIGWINCH, SIGTSTP}) sigaddset(&ours, s);
    sigprocmask(SIG_BLOCK, &ours, &original);
    wait_mask_ = original;
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&ours, s) == 1) sigdelset(&wait_mask_, s);
    // The crash handlers run on a stack of their own, never blocked.
    const stack_t alt{crash_stack, 0, sizeof crash_stack};
    sigaltstack(&alt, nullptr);
    struct sigaction crash {};
    sigemptyset(&crash.sa_mask);
    crash.sa_handler = on_crash;
    crash.sa_flags = SA_ONSTACK;
    for (int s : crash_signals) sigaction(s, &crash, nullptr);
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
    arm_crash_restore();
    std::atexit([] { terminal.shutdown(); });
    return true;
}

void TerminalFrontend::enter_screen() {
    set_modes(raw_termios_);
    out_ += meta_on_;  // these go with the first screen
    out_ += caps_.smcup;
    out_ += caps_.smkx;
    if (caps_.mouse) out_ += mouse_on;
    view_.forget_all();
    resized_since_entered_ = false;
}

// The terminal as it was found: normal attribute, visible cursor at the
// bottom left, the keypad and Alt modes, no mouse reports, the normal
// screen, the tty modes.
// Where there is no alternate screen, the last frame would stay on the
// user's screen: it is cleared (before rmcup, so that where the alternate
// screen works after all only that one is cleared). After a resize the
// cursor the terminal puts back is not trusted: whatever follows (the last
// words, the shell) starts on a fresh line at the bottom, below all that the
// shell's screen holds.
void TerminalFrontend::leave_screen() {
    crash_restore.armed = 0;
    if (cut_short_) out_.insert(0, "\x18");
    cut_short_ = false;
    out_ += restore_bytes();
    if ((resized_since_entered_ || resized) && !clear_on_leaving_) {
        out_ += caps_.cup(view_.rows - 1, 0);
        out_ += caps_.ind.empty() ? "\n" : caps_.ind;
    }
    flush();
    set_modes(saved_termios_);
}

std::string TerminalFrontend::restore_bytes() const {
    std::string out = caps_.op + caps_.sgr0 + caps_.cnorm + caps_.cup(view_.rows - 1, 0) + caps_.rmkx + meta_back_;
    if (caps_.mouse) out += mouse_off;
    if (clear_on_leaving_) out += caps_.clear;
    return out + caps_.rmcup;
}

// The bytes that end whatever sequence a crash cut off (CAN), then give the
// terminal back; again whenever what they say changes (the size, the modes
// found after a suspension).
void TerminalFrontend::arm_crash_restore() {
    crash_restore.armed = 0;
    const std::string bytes = "\x18" + restore_bytes();
    if (bytes.size() > sizeof crash_restore.bytes) return;
    std::memcpy(crash_restore.bytes, bytes.data(), bytes.size());
    crash_restore.len = bytes.size();
    crash_restore.fd = out_fd_;
    crash_restore.modes = saved_termios_;
    crash_restore.armed = 1;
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
// frame is dropped. (The rescue's message on standard error takes care of a
// terminal that does not read by itself.)
void TerminalFrontend::begin_stopping() {
    if (stopping_) return;
    stopping_ = true;
    stop_deadline_ = now_monotonic();
    stop_deadline_.tv_nsec += stop_grace_ms * 1'000'000L;
    stop_deadline_.tv_sec += stop_deadline_.tv_nsec / 1'000'000'000L;
    stop_deadline_.tv_nsec %= 1'000'000'000L;
    out_.clear();
}

void TerminalFrontend::read_size() {
    winsize ws{};
    if ((ioctl(1, TIOCGWINSZ, &ws) == 0 || ioctl(0, TIOCGWINSZ, &ws) == 0) && ws.ws_row > 0 && ws.ws_col > 0) {
        view_.rows = ws.ws_row;
        view_.cols = ws.ws_col;
    } else {
        view_.rows = caps_.lines;
        view_.cols = caps_.cols;
    }
}

void TerminalFrontend::flush() {
    // Taken out first: a stop signal may end the program inside the write.
    std::string bytes;
    bytes.swap(out_);
    write_all(bytes);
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
        const sigset_t stops = stop_set();
        const timespec none{0, 0};
        if (const int s = sigtimedwait(&stops, nullptr, &none); s > 0) stop_signal = s;
    }
    if (stop_signal) stop(stop_signal);
}

bool TerminalFrontend::stop_pending() {
    if (stop_signal) return true;
    sigset_t pending;
    if (!started_ || ended_ || sigpending(&pending) != 0) return false;
    const sigset_t stops = stop_set();
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&pending, s) == 1 && sigismember(&stops, s) == 1) return true;
    return false;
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
    arm_crash_restore();
}

// Reads what the terminal has sent: with block, waits for it (and for the
// escape delay, when the decoder holds bytes back); else takes only what is
// already there. False when the terminal has gone away.
bool TerminalFrontend::take_input(bool block) {
    pollfd pfd{0, POLLIN, 0};
    const timespec now{0, 0}, delay{escape_delay_ms_ / 1000, escape_delay_ms_ % 1000 * 1'000'000L};
    // Blinking done here wakes the wait at each turn of the blink, and only
    // while such cells are on screen.
    timespec turn{0, 0};
    const bool blinking = blinks_by_hand(video_memory(), bios_blink(), caps_);
    if (blinking) {
        const long left = blink_half_period_ms - now_ms() % blink_half_period_ms;
        turn.tv_nsec = left * 1'000'000L;
    }
    const timespec* wait = !block ? &now : decoder_.waiting() ? &delay : blinking ? &turn : nullptr;
    const int r = ppoll(&pfd, 1, wait, block ? &wait_mask_ : nullptr);
    if (r < 0) return errno == EINTR;
    if (r == 0) {
        if (block && decoder_.waiting()) decoder_.delay_passed();
        return true;
    }
    if (pfd.revents & POLLIN) {
        const ssize_t n = read_into_decoder();
        if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN))) return true;
    }
    return false;  // end of input or an error on it
}

// One read of what the terminal sent, fed to the decoder: the read's result.
ssize_t TerminalFrontend::read_into_decoder() {
    std::uint8_t bytes[read_chunk];
    const ssize_t n = read(0, bytes, sizeof bytes);
    if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i]);
        last_input_ms_ = now_ms();
    }
    return n;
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
            const int rows = view_.rows, cols = view_.cols;
            read_size();
            if (view_.rows != rows || view_.cols != cols) resized_since_entered_ = true;
            // Terminals keep, move or drop what they showed as they resize;
            // paint everything afresh rather than trust it.
            view_.forget_screen();
            arm_crash_restore();
        }
        if (decoder_.has_key()) {
            const KeyCode k = decoder_.take_key();
            if (k == key::mouse) {
                // Where the terminal's cell is on the screen as it was shown.
                const MouseEvent m = decoder_.mouse_report();
                const ScreenPlace at = screen_place(view_, m.col, m.row);
                mouse_ = m;
                mouse_.col = at.col, mouse_.row = at.row;
            }
            if (!too_small(view_)) return k;
            // Typed at the notice, where nothing they do can be seen: not
            // kept to act later, except the way out.
            if (k == key::esc || k == ctrl_c) leave_from_notice();
            continue;
        }
        // Keys already typed are taken before the screen is shown, so that a
        // burst of them (a paste, a held key) costs one present, not one each.
        pollfd pfd{0, POLLIN, 0};
        const bool typed_ahead = poll(&pfd, 1, 0) > 0;
        if (!typed_ahead) present();
        if (!take_input(!typed_ahead)) stop(SIGHUP);
    }
}

// Asked between blocks of long work (a load): reads what was typed
// meanwhile without waiting, and takes an Esc on its own or a Ctrl-C among
// it as the request to stop; every other key stays, in order, for the key
// waits after the work. An ESC that may begin a key's sequence counts as
// Esc once the escape delay has passed since the last byte came. Input
// beyond what the decoder has room for stays unread until keys are taken;
// pending stop signals are left to poll_stop and the key wait.
bool TerminalFrontend::cancel_requested() {
    if (!started_ || ended_) return false;
    pollfd pfd{0, POLLIN, 0};
    while (decoder_.has_room_for(read_chunk) && poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN))
        if (read_into_decoder() <= 0) break;  // a terminal gone is found out at the next key wait
    if (decoder_.waiting() && now_ms() - last_input_ms_ >= escape_delay_ms_) decoder_.delay_passed();
    return decoder_.take_out(key::esc, ctrl_c);
}

// Esc or Ctrl-C at the too-small notice: the program ends as on a hang-up,
// the drawing kept, with a line that says why.
void TerminalFrontend::leave_from_notice() {
    static char why[96];
    std::snprintf(why, sizeof why, "glyphmere: left at the notice that %dx%d is too small\n", view_.cols,
                  view_.rows);
    stopped_by_signal_ = true;
    begin_stopping();
    keep_for_rescue();
    end_after_rescue(1, why);
}

// Rung with the next frame, once however many BEL bytes came before it: a
// file of them would otherwise ring a million times.
void TerminalFrontend::bell() {
    if (started_ && !ended_) bell_pending_ = true;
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

// Where the built-in entry stood in for a missing one, the way to the real
// one, in one line on standard error once the terminal is the user's again.
void TerminalFrontend::say_which_entry() {
    if (builtin_for_.empty()) return;
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) != 0 || !*host) std::strcpy(host, "this-machine");
    const std::string copy = "`infocmp -x " + builtin_for_ + " | ssh " + host + " tic -x -`";
    std::string line = "glyphmere: TERM=" + builtin_for_ +
                       " has no terminfo entry here, so the built-in " + builtin_entry_name +
                       " description was used; install the real one ";
    if (const char* package = terminfo_package(builtin_for_.c_str()))
        line += std::string("with `sudo apt-get install ") + package + "`, or ";
    line += "by running " + copy + " on the terminal's own machine";
    line += "\n";
    say_now(line.c_str());
}

void TerminalFrontend::shutdown() {
    if (!started_ || ended_) return;
    ended_ = true;
    leave_screen();
    if (!stopped_by_signal_) leave_last_words();
    say_which_entry();
}

void TerminalFrontend::present() {
    const PcScreen screen{video_memory(), cursor_column(), cursor_row(), bios_cursor_shown(), bios_blink(), spare_row()};
    out_ += render_frame(view_, screen, blink_shown(), caps_);
    if (bell_pending_) out_ += caps_.bel;
    bell_pending_ = false;
    flush();
}

}  // namespace

// The ncurses convention: ESCDELAY, in milliseconds.
int escape_delay_from(const char* value) {
    if (!value || !*value) return default_escape_delay_ms;
    long ms = 0;
    for (const char* p = value; *p; ++p) {
        if (*p < '0' || *p > '9') return default_escape_delay_ms;
        ms = ms * 10 + (*p - '0');
        if (ms > longest_escape_delay_ms) return longest_escape_delay_ms;
    }
    return static_cast<int>(ms);
}

bool terminal_start() { return terminal.start(); }
Frontend& terminal_frontend() { return terminal; }
