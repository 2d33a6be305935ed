/*
 * Runs a child on a new pseudo-terminal and drives it from the master side. type writes keys to
 * the master, and read_until drains the output into both output_ and the emulated screen_; between
 * those reads the child can fill the terminal and block, which the /proc calls make visible. start
 * or start_function has to succeed before the rest is of use. wait_exit and the destructor share
 * reaped_, so that the child is collected once.
 */
#include "pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

namespace {
// Both waiting loops check their deadline at about this step, so either can overrun it by some 10
// ms.
constexpr auto poll_interval = std::chrono::milliseconds(10);
}

PtyRun::PtyRun(int cols, int rows) : cols_(cols), rows_(rows), screen_(rows, cols) {}

// Once wait_exit has reaped the child, the system may give its pid to another process, so the kill
// must not happen then.
PtyRun::~PtyRun() {
    if (pid_ > 0 && !reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

// The chdir and the exec happen after the fork, so a bad directory shows as exit status 127 from
// wait_exit, not as false here.
bool PtyRun::start(const std::string& dir, const std::string& term, const Env& env) {
    const std::string binary = GLYPHMERE_BINARY_DIR "/glyphmere";
    return start_function(
        [&] {
            if (chdir(dir.c_str()) != 0) return 127;
            execl(binary.c_str(), binary.c_str(), static_cast<char*>(nullptr));
            return 127;
        },
        term, env);
}

bool PtyRun::start_function(const std::function<int()>& body, const std::string& term, const Env& env) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows_);
    ws.ws_col = static_cast<unsigned short>(cols_);
    // The size goes in with the fork, so the child finds it at its first query.
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        setenv("TERM", term.c_str(), 1);
        // Unset before env is applied, so that env can put any of them back.
        for (const char* v : {"STY", "TMUX", "COLORTERM", "ZUTTY_VERSION", "WINDOWID", "XTERM_VERSION"}) unsetenv(v);
        for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
        // The test's own signal settings are not the program's.
        sigset_t none;
        // A blocked signal stays blocked through both fork and exec, so the mask is emptied here.
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // _exit skips the exit handlers and the stdio buffers copied from the test process.
        _exit(body());
    }
    // The drain loop in read_until ends when a read would block; with a blocking descriptor it
    // would hang there.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // A second descriptor of the program's side, to see what it has not read.
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    return true;
}

// done is asked after each full drain, and at least once even with a zero deadline. A screen drawn
// and replaced within one drain goes unseen.
bool PtyRun::read_until(const std::function<bool(const VtermScreen&)>& done, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        char buf[4096];
        ssize_t n;
        while ((n = read(master_, buf, sizeof buf)) > 0) {
            output_.append(buf, static_cast<std::size_t>(n));
            screen_.feed(std::string_view(buf, static_cast<std::size_t>(n)));
        }
        if (done(screen_)) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        pollfd p{master_, POLLIN, 0};
        poll(&p, 1, static_cast<int>(poll_interval.count()));
    }
}

// A write may take only part of the bytes, hence the loop; when the terminal takes no more, the
// rest is dropped without a report.
void PtyRun::type(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n <= 0) return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

int PtyRun::unread_input() const {
    int n = 0;
    return slave_ >= 0 && ioctl(slave_, FIONREAD, &n) == 0 ? n : -1;
}

void PtyRun::resize(int cols, int rows) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
}

// The first word is the call's decimal number, or "running". A process blocked outside a system
// call shows -1, which parses to the same answer.
long PtyRun::current_syscall() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
    std::string first;
    if (!(in >> first) || first == "running") return -1;
    char* end = nullptr;
    const long n = std::strtol(first.c_str(), &end, 10);
    return end && *end == 0 ? n : -1;
}

std::vector<unsigned long> PtyRun::syscall_args() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/syscall");
    std::vector<unsigned long> args;
    std::string word;
    if (!(in >> word) || word == "running") return args;
    // Six arguments follow the number in hex; stopping there leaves out the stack pointer and
    // program counter behind them.
    for (int i = 0; i < 6 && in >> word; ++i) args.push_back(std::strtoul(word.c_str(), nullptr, 16));
    return args;
}

bool PtyRun::waiting_to_write() const {
    const long call = current_syscall();
    const std::vector<unsigned long> args = syscall_args();
    if (args.size() < 2) return false;
    if (call == SYS_write) return true;
    // poll and ppoll both start with the array's address and its entry count, so args[0] and
    // args[1] serve for either.
    if (call != SYS_ppoll && call != SYS_poll) return false;
    // The pollfd array, read from the program's memory.
    const int mem = open(("/proc/" + std::to_string(pid_) + "/mem").c_str(), O_RDONLY);
    if (mem < 0) return false;
    bool out = false;
    for (unsigned long i = 0; i < args[1] && i < 8; ++i) {
        pollfd p{};
        if (pread(mem, &p, sizeof p, static_cast<off_t>(args[0] + i * sizeof p)) != sizeof p) break;
        out = out || (p.events & POLLOUT);
    }
    close(mem);
    return out;
}

int PtyRun::wait_exit(std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        int status = 0;
        // Never blocks, so the deadline is kept; an error, such as a second call after the child
        // was reaped, gives -1 at once.
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            reaped_ = true;
            if (WIFSIGNALED(status)) end_signal_ = WTERMSIG(status);
            return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        }
        if (r < 0 || std::chrono::steady_clock::now() >= end) return -1;
        std::this_thread::sleep_for(poll_interval);
    }
}

bool pty_to_menu_bar(PtyRun& p) {
    const auto blank = [](const VtermScreen& s) {
        for (int r = 0; r < s.rows(); ++r)
            if (!s.text(r).empty()) return false;
        return true;
    };
    if (!p.read_until([&](const VtermScreen& s) { return !blank(s); })) return false;
    // The two pages differ in the rows the title and the quick start use.
    const std::string page0 = p.screen().text(12) + p.screen().text(5);
    // page0 has to be taken before this key: taken later it could already hold the second page,
    // and the wait would see no change.
    p.type("\r");
    if (!p.read_until([&](const VtermScreen& s) { return s.text(12) + s.text(5) != page0; })) return false;
    p.type("\r");
    return p.read_until([](const VtermScreen& s) { return s.contains("Tarnwick:Glyphmere"); });
}
