// The real program in a pseudo-terminal, measured the way a person feels it:
// how soon the first screen is up, how much memory the process takes, how many
// bytes each key sends down the wire (what a slow remote link pays), and how
// long a large file takes to load end to end. Beside it runs minimal_ncurses,
// the least an ncursesw program does to fill the screen, as the floor.
//
// When is a screen "done"? Both programs present what they drew and then block
// reading the terminal. The driver samples the child's kernel state every
// ~20 us: /proc/PID/stat says whether it sleeps, and /proc/PID/syscall names
// the system call it sleeps in. A sleep in read(0, ...), or in poll, ppoll,
// select or pselect6 without a timeout, is a wait for a key; ppoll with a
// timeout is glyphmere's escape delay (a lone Esc being told from Alt), not
// yet a wait. This needs no cooperation from the program, no timeout to
// guess, and is not fooled by a pause in the output: a program that is
// still computing, or blocked writing to a full terminal, is not reading it.
// After a key is sent the wait also needs the child to have slept again
// (voluntary_ctxt_switches in /proc/PID/status grew), since right after the
// write it still sleeps in the very wait the key is about to end.
//
// The bytes a key costs are the growth of wchar in /proc/PID/io, everything
// the program passed to write(2); the driver drains the terminal meanwhile,
// and checks that what arrived on the master side is the same amount.
//
//   pty_driver [--runs=N] [--dump] [--program=PATH] [--term=TERM] [--direct-colour]
//   pty_driver --colour-modes [--runs=N] [--program=PATH]
//
// `make bench` runs it as it stands: 20 runs of each program, TERM
// xterm-256color (the PC's colours through the 256-colour palette), then
// again with --direct-colour, then --colour-modes. --dump shows what the
// first run sent at each step, --program measures another build of
// glyphmere, --term another terminal, --direct-colour a terminal that says
// it shows direct colour (COLORTERM=truecolor: the PC's colours go as RGB);
// without it COLORTERM is unset. --colour-modes measures only what the way
// colours are sent changes, the bytes of the first frame, a typed character
// and Alt-H, side by side for the terminal's sixteen colours (TERM=xterm),
// the 256-colour palette (xterm-256color) and RGB.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifdef GLYPHMERE_HAVE_VTERM
#include <vterm.h>
#endif

#include "term/cp437.h"
#include "types.h"

namespace fs = std::filesystem;

namespace {

const char* terminal_type = "xterm-256color";
bool direct_colour = false;
constexpr char utf8_locale[] = "C.UTF-8";
constexpr std::size_t big_file_bytes = 8u << 20;
// A step of the program that takes longer than this has hung.
constexpr double step_limit_s = 30.0;

long long now_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}

[[noreturn]] void die(const std::string& why) {
    std::fprintf(stderr, "pty_driver: %s\n", why.c_str());
    std::exit(2);
}

// Control bytes shown as escapes, for --dump.
std::string visible(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == 27)
            out += "\\e";
        else if (c < 32 || c == 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

long long field_after(const std::string& text, std::string_view key) {
    const std::size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + key.size());
}

// One program running in a pseudo-terminal of its own.
class PtyChild {
public:
    PtyChild(const std::string& program, const std::string& cwd) {
        int stamp[2];
        if (pipe2(stamp, O_CLOEXEC) != 0) die("pipe failed");
        winsize ws{};
        ws.ws_row = screen_rows;
        ws.ws_col = screen_cols;
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ < 0) die("forkpty failed: " + std::string(std::strerror(errno)));
        if (pid_ == 0) {
            if (chdir(cwd.c_str()) != 0) _exit(126);
            setenv("TERM", terminal_type, 1);
            setenv("LANG", utf8_locale, 1);
            for (const char* v : {"LC_ALL", "LC_CTYPE", "LC_MESSAGES", "TERMINFO", "TERMINFO_DIRS", "TMUX", "STY",
                                  "COLORTERM"})
                unsetenv(v);
            if (direct_colour) setenv("COLORTERM", "truecolor", 1);
            // The clock starts at the exec itself, not at the fork.
            const long long t = now_ns();
            if (write(stamp[1], &t, sizeof t) != sizeof t) _exit(126);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(stamp[1]);
        if (read(stamp[0], &exec_ns_, sizeof exec_ns_) != sizeof exec_ns_) die("no start time from the child");
        close(stamp[0]);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        const std::string proc = "/proc/" + std::to_string(pid_) + "/";
        stat_fd_ = open((proc + "stat").c_str(), O_RDONLY | O_CLOEXEC);
        syscall_fd_ = open((proc + "syscall").c_str(), O_RDONLY | O_CLOEXEC);
        status_fd_ = open((proc + "status").c_str(), O_RDONLY | O_CLOEXEC);
        io_fd_ = open((proc + "io").c_str(), O_RDONLY | O_CLOEXEC);
        if (stat_fd_ < 0 || syscall_fd_ < 0 || status_fd_ < 0 || io_fd_ < 0)
            die("cannot open " + proc + "{stat,syscall,status,io}");
    }
    ~PtyChild() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        for (int fd : {master_, stat_fd_, syscall_fd_, status_fd_, io_fd_})
            if (fd >= 0) close(fd);
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    long long exec_ns() const { return exec_ns_; }
    const std::string& output() const { return output_; }

    // Sends bytes as typed; the next wait_for_key wants the child to have
    // woken and slept again since.
    void send(std::string_view bytes) {
        sleeps_at_send_ = sleeps();
        for (std::size_t done = 0; done < bytes.size();) {
            const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                die("cannot write to the terminal");
            drain();
        }
    }

    // Until the child sleeps waiting for a key; the time it was seen so.
    long long wait_for_key(const char* what) {
        const long long limit = now_ns() + static_cast<long long>(step_limit_s * 1e9);
        const timespec nap{0, 20'000};
        for (;;) {
            drain();
            if (waiting_for_key() && sleeps() > sleeps_at_send_) {
                const long long t = now_ns();
                sleeps_at_send_ = -1;
                return t;
            }
            if (now_ns() > limit) die(std::string("the program never waited for a key after ") + what);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                die(std::string("the program ended during ") + what);
            }
            nanosleep(&nap, nullptr);
        }
    }

    // Everything the child has written so far (wchar), and the master side
    // caught up with it.
    long long written() {
        const std::string io = read_proc(io_fd_);
        // Less the start time the child wrote before its exec.
        const long long w = field_after(io, "wchar:") - static_cast<long long>(sizeof exec_ns_);
        const long long limit = now_ns() + 2'000'000'000LL;
        while (static_cast<long long>(output_.size()) < w && now_ns() < limit) {
            pollfd p{master_, POLLIN, 0};
            poll(&p, 1, 10);
            drain();
        }
        // Output the line discipline changed (none expected) would show here.
        if (static_cast<long long>(output_.size()) != w)
            std::fprintf(stderr, "pty_driver: %lld bytes written but %zu arrived\n", w, output_.size());
        return w;
    }

    long vm_hwm_kb() { return static_cast<long>(field_after(read_proc(status_fd_), "VmHWM:")); }

    // Waits for the end, draining the terminal, and gives the peak memory.
    long finish_max_rss_kb() {
        const long long limit = now_ns() + static_cast<long long>(step_limit_s * 1e9);
        for (;;) {
            drain();
            rusage ru{};
            int status = 0;
            const pid_t r = wait4(pid_, &status, WNOHANG, &ru);
            if (r == pid_) {
                reaped_ = true;
                return ru.ru_maxrss;
            }
            if (now_ns() > limit) die("the program did not end");
            const timespec nap{0, 200'000};
            nanosleep(&nap, nullptr);
        }
    }

private:
    std::string read_proc(int fd) const {
        char buf[4096];
        const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }

    long long sleeps() const { return field_after(read_proc(status_fd_), "voluntary_ctxt_switches:"); }

    bool waiting_for_key() const {
        char buf[512];
        ssize_t n = pread(stat_fd_, buf, sizeof buf - 1, 0);
        if (n <= 0) return false;
        buf[n] = 0;
        // The command name in parentheses may hold anything; the state follows
        // the last parenthesis.
        const char* p = std::strrchr(buf, ')');
        if (!p || p[1] != ' ' || p[2] != 'S') return false;
        n = pread(syscall_fd_, buf, sizeof buf - 1, 0);
        if (n < 0 && errno != ESRCH) die("cannot read /proc/PID/syscall: " + std::string(std::strerror(errno)));
        if (n <= 0) return false;
        buf[n] = 0;
        long nr = -1;
        unsigned long a[6] = {};
        if (std::sscanf(buf, "%ld %lx %lx %lx %lx %lx %lx", &nr, &a[0], &a[1], &a[2], &a[3], &a[4], &a[5]) < 4)
            return false;
        switch (nr) {
        case SYS_read: return a[0] == 0;
        case SYS_poll: return static_cast<int>(a[2]) < 0;
        case SYS_ppoll: return a[2] == 0;
        case SYS_select:
        case SYS_pselect6: return a[4] == 0;
        default: return false;
        }
    }

    void drain() {
        char buf[65536];
        for (;;) {
            const ssize_t n = read(master_, buf, sizeof buf);
            if (n > 0) {
                output_.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            return;  // EAGAIN, or EIO once the child has closed the terminal
        }
    }

    pid_t pid_ = -1;
    int master_ = -1, stat_fd_ = -1, syscall_fd_ = -1, status_fd_ = -1, io_fd_ = -1;
    long long exec_ns_ = 0;
    long long sleeps_at_send_ = -1;
    bool reaped_ = false;
    std::string output_;
};

// What one key (or a few keys that make one action) cost.
struct Step {
    long long bytes = 0;
    double ms = 0;
    std::string out;
};

class Session {
public:
    Session(const std::string& program, const std::string& cwd) : child_(program, cwd) {}
    PtyChild& child() { return child_; }

    // Sends the keys, waits until the program waits for the next one.
    Step key(std::string_view keys, const char* what) {
        const long long before = child_.written();
        const std::size_t shown = child_.output().size();
        const long long t0 = now_ns();
        child_.send(keys);
        const long long t1 = child_.wait_for_key(what);
        Step s;
        s.bytes = child_.written() - before;
        s.ms = static_cast<double>(t1 - t0) / 1e6;
        s.out = child_.output().substr(shown);
        return s;
    }

private:
    PtyChild child_;
};

// The same bytes as the large file, parsed and carried out by libvterm into
// its 80x25 screen: CPU time in-process, so it is the floor for what a
// terminal emulator of this kind pays; nothing where libvterm is missing.
std::optional<double> libvterm_load_ms(const std::string& bytes) {
#ifdef GLYPHMERE_HAVE_VTERM
    VTerm* vt = vterm_new(screen_rows, screen_cols);
    vterm_set_utf8(vt, 0);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    timespec a{}, b{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
    // In reads of the size the program itself reads a file in, as a
    // terminal takes its input from a pty; libvterm 0.1.4 crashes on all 8
    // MB at once.
    for (std::size_t at = 0; at < bytes.size(); at += 64 * 1024)
        vterm_input_write(vt, bytes.data() + at, std::min<std::size_t>(64 * 1024, bytes.size() - at));
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
    vterm_free(vt);
    return static_cast<double>(b.tv_sec - a.tv_sec) * 1e3 + static_cast<double>(b.tv_nsec - a.tv_nsec) / 1e6;
#else
    (void)bytes;
    return std::nullopt;
#endif
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The figures of one run, by name.
using Figures = std::map<std::string, double>;

struct Dump {
    bool on = false;
    void operator()(const std::string& what, const Step& s) const {
        if (on) std::fprintf(stderr, "--- %s: %lld bytes\n%s\n", what.c_str(), s.bytes, visible(s.out).c_str());
    }
};

std::vector<fs::path> sample_files(const fs::path& dir) {
    std::vector<fs::path> paths;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string backspaces(10, '\x7f');

// The name prompt of Alt-L: the prefilled SCREEN.ANS rubbed out, the name
// typed, then Enter.
Step load_file(Session& s, const std::string& name, Figures& f, const std::string& label, const Dump& dump) {
    const Step open = s.key("\033l", "Alt-L");
    const Step typed = s.key(backspaces + name, "typing the file name");
    const Step enter = s.key("\r", "loading the file");
    f[label + "_bytes"] = static_cast<double>(open.bytes + typed.bytes + enter.bytes);
    f[label + "_ms"] = enter.ms;
    dump(label + " (Alt-L)", open);
    dump(label + " (name)", typed);
    dump(label + " (Enter)", enter);
    return enter;
}

Figures run_glyphmere(const std::string& program, const std::string& dir, bool have_samples, const Dump& dump) {
    Figures f;
    Session s(program, dir);
    PtyChild& c = s.child();
    const long long shown = c.wait_for_key("start-up");
    f["first_frame_ms"] = static_cast<double>(shown - c.exec_ns()) / 1e6;
    f["first_frame_bytes"] = static_cast<double>(c.written());
    f["first_frame_hwm_kb"] = static_cast<double>(c.vm_hwm_kb());
    dump("first frame", Step{static_cast<long long>(c.output().size()), 0, c.output()});

    s.key("\r", "the first start-up page");
    dump("menu bar", s.key("\r", "the second start-up page"));
    dump("editor", s.key("\033", "Esc on the menu bar"));

    // A typed character: the cell, the status line's X and the cursor.
    std::vector<double> typed, right, down;
    for (char ch : std::string("abcdefgh")) {
        const Step st = s.key(std::string(1, ch), "a typed character");
        typed.push_back(static_cast<double>(st.bytes));
        if (ch == 'a') dump("typed character", st);
    }
    for (int i = 0; i < 4; ++i) {
        const Step st = s.key("\033[C", "Right");
        right.push_back(static_cast<double>(st.bytes));
        if (i == 0) dump("cursor right", st);
    }
    for (int i = 0; i < 4; ++i) {
        const Step st = s.key("\033[B", "Down");
        down.push_back(static_cast<double>(st.bytes));
        if (i == 0) dump("cursor down", st);
    }
    f["typed_bytes"] = median(typed);
    f["right_bytes"] = median(right);
    f["down_bytes"] = median(down);

    const Step help = s.key("\033h", "Alt-H");
    const Step help_key = s.key(" ", "the key that closes help");
    f["help_open_bytes"] = static_cast<double>(help.bytes);
    f["help_close_bytes"] = static_cast<double>(help_key.bytes);
    dump("Alt-H", help);
    dump("the key after Alt-H", help_key);

    if (have_samples) {
        load_file(s, "SAMPLE.ANS", f, "sample_load", dump);
        // The view ends at the file's end; Up to the top row, then each Up
        // scrolls the drawing down by a line with the file's art coming in.
        for (int i = 0; i < 22; ++i) s.key("\033[A", "Up");
        std::vector<double> scroll;
        for (int i = 0; i < 3; ++i) {
            const Step st = s.key("\033[A", "Up at the top row");
            scroll.push_back(static_cast<double>(st.bytes));
            if (i == 0) dump("scroll by a line", st);
        }
        f["scroll_bytes"] = median(scroll);
    }

    // The About box over the drawing, and the drawing back.
    s.key("\033", "Esc in the editor");
    const Step about = s.key("\r", "the About box");
    const Step about_key = s.key("\r", "the key that closes the About box");
    f["about_open_bytes"] = static_cast<double>(about.bytes);
    f["about_close_bytes"] = static_cast<double>(about_key.bytes);
    dump("About box", about);
    dump("About box closed", about_key);
    s.key("\033", "Esc on the menu bar");

    if (have_samples) load_file(s, "BIG.ANS", f, "big_load", dump);

    s.key("\033", "Esc in the editor");
    s.key("\033[D", "Left to Exit");
    // Without a load since the typing, the typing is in no file: Exit asks.
    if (!have_samples) s.key("\r", "Exit, which asks first");
    // The kernel's two counts of the peak differ a little; the larger stands.
    const long hwm = c.vm_hwm_kb();
    c.send(have_samples ? "\r" : "y");
    f["peak_kb"] = static_cast<double>(std::max(hwm, c.finish_max_rss_kb()));
    return f;
}

Figures run_minimal(const std::string& program, const std::string& dir) {
    Figures f;
    PtyChild c(program, dir);
    const long long shown = c.wait_for_key("start-up");
    f["first_frame_ms"] = static_cast<double>(shown - c.exec_ns()) / 1e6;
    f["first_frame_bytes"] = static_cast<double>(c.written());
    f["first_frame_hwm_kb"] = static_cast<double>(c.vm_hwm_kb());
    const long hwm = c.vm_hwm_kb();
    c.send("q");
    f["peak_kb"] = static_cast<double>(std::max(hwm, c.finish_max_rss_kb()));
    return f;
}

// The page as a plain encoding would send it: a cursor move to the start of
// every row, one SGR at each change of attribute (foreground and background,
// with blink turned on or off when it changes), and the glyphs as UTF-8.
std::optional<std::size_t> plain_encoding_bytes(const fs::path& help_dat, int page) {
    const std::string data = slurp(help_dat);
    const std::size_t at = static_cast<std::size_t>(page) * sizeof(ScreenImage);
    if (data.size() < at + sizeof(ScreenImage)) return std::nullopt;
    std::string out;
    int last = -1;
    for (int row = 0; row < screen_rows; ++row) {
        out += "\033[" + std::to_string(row + 1) + ";1H";
        for (int col = 0; col < screen_cols; ++col) {
            const std::size_t i = at + 2 * static_cast<std::size_t>(row * screen_cols + col);
            const auto ch = static_cast<std::uint8_t>(data[i]);
            const int attr = static_cast<std::uint8_t>(data[i + 1]);
            if (attr != last) {
                const int fg = attr & 15, bg = (attr >> 4) & 7;
                std::string sgr = "\033[";
                if (last < 0 ? (attr & 0x80) != 0 : ((attr ^ last) & 0x80) != 0)
                    sgr += (attr & 0x80) ? "5;" : "25;";
                sgr += std::to_string((fg & 8 ? 90 : 30) + ansi_digit(fg)) + ";" +
                       std::to_string(40 + ansi_digit(bg)) + "m";
                out += sgr;
                last = attr;
            }
            const char32_t g = cp437_glyph(ch);
            if (g < 0x80)
                out += static_cast<char>(g);
            else if (g < 0x800)
                out += {static_cast<char>(0xC0 | (g >> 6)), static_cast<char>(0x80 | (g & 0x3F))};
            else
                out += {static_cast<char>(0xE0 | (g >> 12)), static_cast<char>(0x80 | ((g >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (g & 0x3F))};
        }
    }
    return out.size();
}

struct Row {
    std::string what;
    std::string value, floor;
    std::string target;
    std::optional<bool> pass;
};

std::string fmt(const char* f, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, f, v);
    return buf;
}

void print(const std::vector<Row>& rows) {
    std::printf("%-44s %12s %12s  %-16s %s\n", "", "glyphmere", "ncursesw", "target", "");
    for (const Row& r : rows)
        std::printf("%-44s %12s %12s  %-16s %s\n", r.what.c_str(), r.value.c_str(), r.floor.c_str(),
                    r.target.c_str(), !r.pass ? "" : *r.pass ? "PASS" : "MISS");
}

// The bytes the way of sending colours changes, for each way side by side.
void print_colour_modes(const std::string& glyphmere, const fs::path& work, int runs) {
    struct Mode {
        const char* name;
        const char* term;
        bool direct;
    };
    const Mode modes[] = {{"16 colours", "xterm", false},
                          {"256 colours", "xterm-256color", false},
                          {"RGB", "xterm-256color", true}};
    std::vector<std::map<std::string, double>> medians;
    for (const Mode& mode : modes) {
        terminal_type = mode.term;
        direct_colour = mode.direct;
        std::map<std::string, std::vector<double>> g;
        for (int i = 0; i < runs; ++i)
            for (auto& [k, v] : run_glyphmere(glyphmere, work, false, Dump{})) g[k].push_back(v);
        std::map<std::string, double> m;
        for (const auto& [k, v] : g) m[k] = median(v);
        medians.push_back(m);
    }
    std::printf("Glyphmere in a pseudo-terminal, 80x25, LANG=%s: bytes by the way colours are sent; medians of %d runs\n\n",
                utf8_locale, runs);
    std::printf("%-34s", "");
    for (const Mode& mode : modes) std::printf(" %16s", mode.name);
    std::printf("\n%-34s", "");
    for (const Mode& mode : modes) std::printf(" %16s", mode.direct ? "+COLORTERM" : mode.term);
    std::printf("\n");
    const std::pair<const char*, const char*> rows[] = {{"bytes: first frame", "first_frame_bytes"},
                                                        {"bytes: one typed character", "typed_bytes"},
                                                        {"bytes: Alt-H (help page)", "help_open_bytes"}};
    for (const auto& [what, key] : rows) {
        std::printf("%-34s", what);
        for (const auto& m : medians) std::printf(" %16.0f", m.at(key));
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 20;
    Dump dump;
    std::string program;
    bool colour_modes = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--dump")
            dump.on = true;
        else if (a.starts_with("--runs="))
            runs = std::max(1, std::atoi(argv[i] + 7));
        else if (a.starts_with("--program="))
            program = argv[i] + 10;
        else if (a.starts_with("--term="))
            terminal_type = argv[i] + 7;
        else if (a == "--direct-colour")
            direct_colour = true;
        else if (a == "--colour-modes")
            colour_modes = true;
        else
            die("usage: pty_driver [--runs=N] [--dump] [--program=PATH] [--term=TERM] [--direct-colour]\n"
                "       pty_driver --colour-modes [--runs=N] [--program=PATH]");
    }
    // Finer sleeps between samples of the child's state.
    prctl(PR_SET_TIMERSLACK, 1000UL);
    signal(SIGPIPE, SIG_IGN);

    const fs::path bin = GLYPHMERE_BINARY_DIR;
    // --program: another build of glyphmere (it finds help.dat beside itself).
    const std::string glyphmere = program.empty() ? std::string(bin / "glyphmere") : program;
    const std::string minimal = bin / "minimal_ncurses";
    for (const std::string& p : {glyphmere, minimal})
        if (access(p.c_str(), X_OK) != 0) die(p + " is not built");

    char tmpl[] = "/tmp/glyphmere-bench-XXXXXX";
    if (!mkdtemp(tmpl)) die("cannot make a working directory");
    const fs::path work = tmpl;
    if (colour_modes) {
        print_colour_modes(glyphmere, work, runs);
        std::error_code ec;
        fs::remove_all(work, ec);
        return 0;
    }

    // The sample: the largest of the sample files, long enough to scroll.
    // The large file: all of them back to back, over and over, to 8 MB.
    const std::vector<fs::path> samples = sample_files(GLYPHMERE_SAMPLES_DIR);
    const bool have_samples = !samples.empty();
    if (have_samples) {
        const fs::path largest = *std::max_element(samples.begin(), samples.end(), [](const auto& a, const auto& b) {
            return fs::file_size(a) < fs::file_size(b);
        });
        fs::copy_file(largest, work / "SAMPLE.ANS");
        std::string all;
        for (const fs::path& p : samples) all += slurp(p);
        std::string big;
        big.reserve(big_file_bytes + all.size());
        while (big.size() < big_file_bytes) big += all;
        big.resize(big_file_bytes);
        std::ofstream(work / "BIG.ANS", std::ios::binary).write(big.data(), static_cast<std::streamsize>(big.size()));
    } else {
        std::fprintf(stderr, "pty_driver: no sample files in %s; the load figures are left out\n",
                     GLYPHMERE_SAMPLES_DIR);
    }

    std::map<std::string, std::vector<double>> g, m;
    for (int i = 0; i < runs; ++i) {
        // Alternated, so that whatever else the machine does falls on both.
        for (auto& [k, v] : run_minimal(minimal, work)) m[k].push_back(v);
        Dump first = dump;
        first.on = dump.on && i == 0;
        for (auto& [k, v] : run_glyphmere(glyphmere, work, have_samples, first)) g[k].push_back(v);
    }
    // libvterm on the same bytes, after the programs have run: a child forked
    // while the driver holds 8 MB would count them in its peak memory.
    std::vector<double> vterm_ms;
    if (have_samples) {
        const std::string big = slurp(work / "BIG.ANS");
        for (int i = 0; i < runs; ++i)
            if (const std::optional<double> t = libvterm_load_ms(big)) vterm_ms.push_back(*t);
    }
    std::error_code ec;
    fs::remove_all(work, ec);

    const auto G = [&](const std::string& k) { return median(g[k]); };
    const auto M = [&](const std::string& k) { return median(m[k]); };
    const std::optional<std::size_t> plain = plain_encoding_bytes(bin / "help.dat", 1);

    std::printf("Glyphmere in a pseudo-terminal: 80x25, TERM=%s, LANG=%s%s; medians of %d runs\n\n", terminal_type,
                utf8_locale, direct_colour ? ", COLORTERM=truecolor" : "", runs);
    std::vector<Row> rows;
    const double ratio = G("first_frame_ms") / M("first_frame_ms");
    rows.push_back({"first frame, exec to first key wait (ms)", fmt("%.2f", G("first_frame_ms")),
                    fmt("%.2f", M("first_frame_ms")), "", {}});
    rows.push_back({"  ratio to the minimal ncursesw program", fmt("%.2f", ratio), "", "<= 1.20", ratio <= 1.2});
    rows.push_back({"peak memory, the whole run (KB)", fmt("%.0f", G("peak_kb")), fmt("%.0f", M("peak_kb")), "<= 4096",
                    G("peak_kb") <= 4096});
    rows.push_back({"  at the first frame (KB)", fmt("%.0f", G("first_frame_hwm_kb")),
                    fmt("%.0f", M("first_frame_hwm_kb")), "", {}});
    rows.push_back({"bytes: first frame", fmt("%.0f", G("first_frame_bytes")), fmt("%.0f", M("first_frame_bytes")),
                    "", {}});
    rows.push_back({"bytes: one typed character", fmt("%.0f", G("typed_bytes")), "", "<= 16", G("typed_bytes") <= 16});
    rows.push_back({"bytes: one cursor move (Right)", fmt("%.0f", G("right_bytes")), "", "<= 8", G("right_bytes") <= 8});
    rows.push_back({"bytes: one cursor move (Down)", fmt("%.0f", G("down_bytes")), "", "<= 8", G("down_bytes") <= 8});
    if (have_samples)
        rows.push_back({"bytes: scroll of the drawing by a line", fmt("%.0f", G("scroll_bytes")), "", "", {}});
    rows.push_back({"bytes: About box opened", fmt("%.0f", G("about_open_bytes")), "", "", {}});
    rows.push_back({"bytes: About box closed", fmt("%.0f", G("about_close_bytes")), "", "", {}});
    rows.push_back({"bytes: Alt-H (help page)", fmt("%.0f", G("help_open_bytes")), "", "", {}});
    if (plain) {
        const double r = G("help_open_bytes") / static_cast<double>(*plain);
        rows.push_back({"  plain encoding of the page", fmt("%.0f", static_cast<double>(*plain)), "", "", {}});
        rows.push_back({"  ratio to the plain encoding", fmt("%.2f", r), "", "<= 1.10", r <= 1.1});
    }
    rows.push_back({"bytes: the key after Alt-H (drawing back)", fmt("%.0f", G("help_close_bytes")), "", "", {}});
    if (have_samples) {
        rows.push_back({"bytes: loading a sample file (Alt-L to Enter)", fmt("%.0f", G("sample_load_bytes")), "", "",
                        {}});
        rows.push_back({"8 MB file load, Enter to next key wait (ms)", fmt("%.1f", G("big_load_ms")), "", "", {}});
        const double mb = static_cast<double>(big_file_bytes) / 1e6;
        const double rate = mb / (G("big_load_ms") / 1000);
        rows.push_back({"  load speed, whole program (MB/s)", fmt("%.0f", rate), "", ">= 250", rate >= 250});
        if (!vterm_ms.empty()) {
            const double vt = mb / (median(vterm_ms) / 1000);
            rows.push_back({"  the same bytes into libvterm's screen, in-process (MB/s)", fmt("%.0f", vt), "", "", {}});
            rows.push_back({"  ratio to libvterm", fmt("%.1f", rate / vt), "", "", {}});
        }
    }
    print(rows);
    std::printf("\nA cursor move also rewrites the status line's X or Y: the cursor's place saved (ESC 7),\n"
                "the way there (ESC[25;51H), the digit and the place restored (ESC 8) are 13 bytes,\n"
                "on top of the step itself (1 to 3).\n");
    return 0;
}
