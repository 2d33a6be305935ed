/*
 * Runs a command in a tmux server private to one object, sends it input and reads its screen back
 * as cells. Requests run the tmux client through one spawning helper, and a capture is parsed into
 * cells whose terminal colours can be turned into PC attributes. A shell script around the command
 * leaves tty settings and the exit status as files in a private directory, where the later queries
 * find them. The session must be started before anything is sent or captured. The destructor
 * cleans up, or a background shell does if the test process dies first.
 */
#include "tmux.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "files.h"
#include "term/capabilities.h"
#include "term/cp437.h"
#include "tmux_capture.h"

extern char** environ;

namespace {

constexpr auto poll_interval = std::chrono::milliseconds(20);
// The name can be the same for all objects, because their servers listen on different sockets.
constexpr const char* session = "main";

// A capture's colour as the terminal colour number it is: 0-255, -1 the
// terminal's default, 256 for direct colour (which no PC colour comes as).
int colour_number(const CaptureColour& c) { return c.kind == CaptureColour::direct ? 256 : c.index; }
// Red 0x12, green 0x34 and blue 0x56 pack to 0x123456.
int direct_rgb(const CaptureColour& c) { return c.kind == CaptureColour::direct ? c.r << 16 | c.g << 8 | c.b : -1; }

// Compares whole words because stty writes a setting that is off with a minus in front: "-echo"
// must not count as "echo", nor must "echoe".
bool has_word(const std::string& text, std::string_view word) {
    std::istringstream in(text);
    std::string w;
    while (in >> w)
        if (w == word) return true;
    return false;
}

// `stty -a` without the line that gives the window size.
std::string settings_only(const std::string& stty) {
    // A resize during the test changes the size line without the program having touched the tty,
    // so that line is dropped whole, along with whatever else stty prints on it.
    std::istringstream in(stty);
    std::string line, out;
    while (std::getline(in, line))
        if (line.find("rows") == std::string::npos) out += line + "\n";
    return out;
}

// An entry of the 256-colour palette as the PC colour the program shows
// through it where the terminal has 256 colours; -1 for any other.
int pc_of_fixed256(int colour) {
    // Searches the forward mapping for its inverse; if two PC colours shared an entry, the lower
    // one would be returned.
    for (int pc = 0; pc < 16; ++pc)
        if (nearest_fixed256(pc) == colour) return pc;
    return -1;
}

}  // namespace

int ScreenCell::byte() const { return cp437_from_unicode(ch); }

int ScreenCell::pc_fg() const {
    // Reverse video swaps the two colours on the glass, so the glyph is drawn in bg. Bold
    // brightens fg, which is then the background, and so is ignored here. Without reverse, red
    // comes out as 12 either way: bold colour 1 is 4 + 8, and colour 9 is the digit for 1 plus 8.
    const int colour = reverse ? bg : fg;
    const bool bright = bold && !reverse;
    if (colour < 0) return reverse ? 0 : (bright ? 15 : 7);
    if (colour < 8) return ansi_digit(colour) + (bright ? 8 : 0);
    if (colour < 16) return ansi_digit(colour - 8) + 8;
    return pc_of_fixed256(colour);
}

int ScreenCell::pc_bg() const {
    const int colour = reverse ? fg : bg;
    // The defaults swap under reverse too: light grey becomes the background, and pc_fg gives
    // black for the glyph.
    if (colour < 0) return reverse ? 7 : 0;
    if (colour < 8) return ansi_digit(colour);
    if (colour < 16) return ansi_digit(colour - 8) + 8;
    return pc_of_fixed256(colour);
}

Attr ScreenCell::attr() const {
    // White on blue without blink is 15 | 1 << 4 = 0x1F. The masks turn a -1 into 15 or 7 and a
    // bright background into its dark form, so a test that cares about those must ask pc_fg and
    // pc_bg.
    return static_cast<Attr>((pc_fg() & 15) | ((pc_bg() & 7) << 4) | (blink ? 0x80 : 0));
}

const ScreenCell& Screen::cell(int col, int row) const {
    // Static, so that the returned reference stays valid. Positions off the screen read as a blank
    // in default colours, which lets text() run past the right edge.
    static const ScreenCell outside{};
    if (col < 1 || row < 1 || col > width || row > height) return outside;
    // On an 80-column screen, column 3 of row 2 is index 80 + 2 = 82.
    return cells[static_cast<std::size_t>((row - 1) * width + (col - 1))];
}

std::string Screen::text(int row, int col, int len) const {
    std::string out;
    for (int c = col; c < col + len; ++c) append_utf8(out, cell(c, row).ch);
    return out;
}

std::string Screen::text(int row) const {
    std::string out = text(row, 1, width);
    // An all-blank row finds no such character and becomes the empty string.
    const auto end = out.find_last_not_of(' ');
    out.resize(end == std::string::npos ? 0 : end + 1);
    return out;
}

std::string Screen::bytes(int row) const {
    std::string out;
    for (int c = 1; c <= width; ++c) {
        const int b = cell(c, row).byte();
        out += static_cast<char>(b < 0 ? '?' : b);
    }
    return out;
}

bool Screen::contains(std::string_view utf8) const { return find_row(utf8) != 0; }

int Screen::find_row(std::string_view utf8) const {
    // Rows are searched one at a time with trailing blanks already dropped, so a string that wraps
    // onto the next row, or ends in blanks at the end of a row's text, is not found.
    for (int r = 1; r <= height; ++r)
        if (text(r).find(utf8) != std::string::npos) return r;
    return 0;
}

std::string Screen::dump() const {
    std::ostringstream out;
    out << width << "x" << height << " screen:\n";
    for (int r = 1; r <= height; ++r) {
        char number[8];
        std::snprintf(number, sizeof number, "%2d|", r);
        out << number << text(r) << "\n";
    }
    return out.str();
}

Screen parse_capture(std::string_view captured, int width, int height) {
    Screen s;
    s.width = width, s.height = height;
    s.raw = std::string(captured);
    // Starting from blanks means that a short or empty capture still gives a full grid.
    s.cells.assign(static_cast<std::size_t>(width * height), ScreenCell{});
    int row = 0, col = 0;
    // The first callback stores a character and the second moves to the next line. Characters
    // beyond the width are counted but not stored, or they would land in the next row. The second
    // answers false once row equals height, as there are no cells left to fill.
    walk_capture(
        captured,
        [&](const CapturePen& pen, char32_t ch) {
            if (col < width)
                s.cells[static_cast<std::size_t>(row * width + col)] =
                    ScreenCell{ch,        colour_number(pen.fg), colour_number(pen.bg), pen.bold,
                               pen.blink, pen.reverse,           direct_rgb(pen.fg),    direct_rgb(pen.bg)};
            ++col;
            return true;
        },
        [&] {
            ++row, col = 0;
            return row < height;
        });
    return s;
}

bool TerminalState::stty_unchanged() const {
    // Without the first check, two missing recordings would compare equal and pass as unchanged.
    return !stty_before.empty() && settings_only(stty_before) == settings_only(stty_after);
}

bool TerminalState::canonical_with_echo() const {
    return has_word(stty_after, "icanon") && has_word(stty_after, "echo") && has_word(stty_after, "isig");
}

bool TerminalState::restored() const {
    return stty_unchanged() && canonical_with_echo() && !alternate_screen && cursor_visible && !application_cursor &&
           !application_keypad && !mouse;
}

std::string TerminalState::describe() const {
    std::ostringstream out;
    out << "alternate screen " << alternate_screen << ", cursor visible " << cursor_visible
        << ", application cursor keys " << application_cursor << ", application keypad " << application_keypad
        << ", mouse " << mouse << "\n"
        << "tty settings " << (stty_unchanged() ? "unchanged" : "CHANGED") << "\nbefore:\n"
        << stty_before << "after:\n"
        << stty_after;
    return out.str();
}

Tmux::Tmux(int width, int height) : width_(width), height_(height) {
    static std::atomic<int> counter{0};
    // The process id separates test processes running side by side, and the counter separates
    // objects within one process.
    socket_ = "glyphmere-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/glyphmere-tmux-XXXXXX";
    // mkdtemp writes the final name over the X's in place. If it fails, dir_ stays empty and the
    // destructor removes nothing.
    if (mkdtemp(templ.data())) {
        dir_ = templ;
        work_ = dir_ + "/work";
        std::filesystem::create_directory(work_);
    }
}

Tmux::~Tmux() {
    // The server goes first, which ends the program before its directory is deleted. The watchdog
    // is stopped only after that, so the server is covered until it has been told to end.
    if (started_) tmux({"kill-server"});
    if (!socket_path_.empty()) unlink(socket_path_.c_str());
    // The test matters: kill with -1 would signal every process this user may signal. The waitpid
    // keeps the watchdog from staying behind as a zombie.
    if (watchdog_ > 0) {
        kill(watchdog_, SIGTERM);
        waitpid(watchdog_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

std::string Tmux::glyphmere() { return quote(GLYPHMERE_BINARY_DIR "/glyphmere"); }

std::string Tmux::quote(std::string_view word) {
    std::string out = "'";
    // A single quote cannot be escaped inside single quotes, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Returns the client's exit status with its standard output and error as one string. The status is
// -1 when the pipe or the spawn fails or a signal ends the client.
std::pair<int, std::string> Tmux::tmux(std::vector<std::string> args) const {
    // -u: the capture keeps its UTF-8 whatever this process's locale says.
    std::vector<std::string> full = {"tmux", "-L", socket_, "-f", "/dev/null", "-u"};
    full.insert(full.end(), args.begin(), args.end());
    // These pointers lead into the strings of `full`, which must not change again before the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : full) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Outside any tmux the test may itself run in.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMUX=", 5) != 0) env.push_back(*e);
    env.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) return {-1, "pipe failed"};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The pipe is copied onto output and error before its own descriptors are closed; the other
    // order would leave nothing to copy.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "tmux", &actions, nullptr, argv.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write end, the read loop below would never see the end of the
    // data.
    close(out[1]);
    std::string text;
    char buf[4096];
    // Reading to the end comes before waitpid, since a client with more output than the pipe holds
    // would otherwise block for good.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    if (spawned != 0) return {-1, "cannot run tmux: " + std::string(std::strerror(spawned))};
    int status = 0;
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

bool Tmux::start(const std::string& command, const std::string& cwd) {
    const std::string d = quote(dir_);
    // The shell around the command records the tty settings on both sides
    // of it and its exit status, then keeps the pane open to be looked at.
    const std::string script = "stty -a >" + d + "/stty.before 2>&1\n" + command +
                               "\n"
                               "s=$?\n"
                               "stty -a >" + d + "/stty.after 2>&1\n"
                               "printf '[exit %d]\\n' \"$s\"\n"
                               "echo \"$s\" >" + d + "/exit.tmp && mv " + d + "/exit.tmp " + d + "/exit\n"
                               "exec sleep 600\n";
    // The options go before new-session in the same call so that the new pane is created under
    // them. With the status line off, the pane gets the full height: 25 rows rather than 24.
    const auto [status, out] = tmux({"set-option", "-g", "default-shell", "/bin/sh", ";",
                                     "set-option", "-g", "default-terminal", "tmux-256color", ";",
                                     "set-option", "-g", "status", "off", ";",
                                     "set-option", "-g", "remain-on-exit", "on", ";",
                                     "new-session", "-d", "-s", session, "-x", std::to_string(width_), "-y",
                                     std::to_string(height_), "-c", cwd.empty() ? work_ : cwd, script});
    // Set before the status is checked, because a failed call may still have left a server for the
    // destructor to end.
    started_ = true;
    if (status != 0) {
        ADD_FAILURE() << "tmux would not start the session: " << out;
        return false;
    }
    // Must be known before the watchdog starts, whose script has the path written into it.
    socket_path_ = format("#{socket_path}");
    start_watchdog();
    return true;
}

// A test process that is killed (a timeout) runs no destructors, and its
// server would live on with the program waiting for a key. The watchdog, in
// a session of its own so that it outlives this process's group, ends the
// server once this process is gone.
void Tmux::start_watchdog() {
    // Signal 0 delivers nothing and only tests whether the process exists, so the loop ends within
    // about a second of this process going away.
    const std::string script = "while kill -0 " + std::to_string(getpid()) + " 2>/dev/null; do sleep 1; done\n"
                               "tmux -L " + quote(socket_) + " -f /dev/null kill-server 2>/dev/null\n"
                               "rm -rf " + quote(dir_) + " " + quote(socket_path_) + "\n";
    std::vector<std::string> args = {"/bin/sh", "-c", script};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Not even ctest's output pipe: ctest waits for everyone holding it.
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    // On failure the destructor finds -1 and skips the kill.
    if (posix_spawn(&watchdog_, "/bin/sh", &actions, &attr, argv.data(), environ) != 0) watchdog_ = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
}

void Tmux::keys(std::initializer_list<std::string_view> names) const {
    // Without -l, tmux looks the arguments up as key names: "Enter" is the key, not five letters.
    std::vector<std::string> args = {"send-keys", "-t", session};
    for (auto n : names) args.emplace_back(n);
    const auto [status, out] = tmux(args);
    if (status != 0) ADD_FAILURE() << "send-keys failed: " << out;
}

void Tmux::type(std::string_view text) const {
    // The -l turns off the key-name lookup, so "Enter" would arrive as five letters.
    const auto [status, out] = tmux({"send-keys", "-t", session, "-l", std::string(text)});
    if (status != 0) ADD_FAILURE() << "send-keys -l failed: " << out;
}

void Tmux::bytes(std::string_view raw) const {
    std::vector<std::string> args = {"send-keys", "-t", session, "-H"};
    // The unsigned type keeps a byte such as 0xE9 at two digits, "e9"; a negative char would print
    // as eight and be cut short. The sequence ESC [ A goes out as 1b 5b 41.
    for (unsigned char c : raw) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", c);
        args.emplace_back(hex);
    }
    const auto [status, out] = tmux(args);
    if (status != 0) ADD_FAILURE() << "send-keys -H failed: " << out;
}

void Tmux::resize(int width, int height) {
    const auto [status, out] =
        tmux({"resize-window", "-t", session, "-x", std::to_string(width), "-y", std::to_string(height)});
    if (status != 0) ADD_FAILURE() << "resize-window failed: " << out;
    // Kept as the size capture() falls back on when tmux does not report one.
    width_ = width, height_ = height;
}

void Tmux::pipe_output(const std::string& file) const {
    // With no command after it, pipe-pane closes the pipe that is open, which is how an empty name
    // stops the recording.
    std::vector<std::string> args = {"pipe-pane", "-O", "-t", session};
    if (!file.empty()) args.push_back("exec cat >>" + quote(file));
    const auto [status, out] = tmux(args);
    if (status != 0) ADD_FAILURE() << "pipe-pane failed: " << out;
}

Screen Tmux::capture() const {
    // The size and the picture in one go, so they belong together.
    const auto [status, out] = tmux({"display-message", "-p", "-t", session, "#{pane_width} #{pane_height}", ";",
                                     "capture-pane", "-p", "-e", "-N", "-t", session});
    int width = width_, height = height_;
    const auto eol = out.find('\n');
    // The first line reads like "80 25" and the picture follows it. If that fails, the result is a
    // blank screen with tmux's message in raw, so a waiting caller simply polls again.
    if (status != 0 || eol == std::string::npos || std::sscanf(out.c_str(), "%d %d", &width, &height) != 2) {
        Screen s = parse_capture("", width_, height_);
        s.raw = out;
        return s;
    }
    return parse_capture(std::string_view(out).substr(eol + 1), width, height);
}

Screen Tmux::wait_for(const std::function<bool(const Screen&)>& ready, std::string_view what,
                      std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The screen is checked before the clock, so the condition is tried at least once even
        // with a limit of zero.
        Screen s = capture();
        if (ready(s)) return s;
        if (std::chrono::steady_clock::now() >= deadline) {
            // ADD_FAILURE does not stop the test, so the caller has to look at matched before
            // going on.
            s.matched = false;
            ADD_FAILURE() << "waited " << limit.count() << " ms for " << what << "; the last screen was\n"
                          << s.dump();
            return s;
        }
        std::this_thread::sleep_for(poll_interval);
    }
}

Screen Tmux::wait_for_text(std::string_view utf8, std::chrono::milliseconds limit) const {
    const std::string want(utf8);
    return wait_for([&](const Screen& s) { return s.contains(want); }, "\"" + want + "\" on the screen", limit);
}

std::optional<int> Tmux::exit_status() const {
    std::ifstream in(dir_ + "/exit");
    int status = 0;
    // Until the script has renamed the file into place the read fails, and the command counts as
    // still running.
    if (in >> status) return status;
    return std::nullopt;
}

int Tmux::wait_exit(std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (auto s = exit_status()) return *s;
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "the command did not end within " << limit.count() << " ms; the screen was\n"
                          << capture().dump();
            return -1;
        }
        std::this_thread::sleep_for(poll_interval);
    }
}

pid_t Tmux::command_pid(std::chrono::milliseconds limit) const {
    const pid_t shell = static_cast<pid_t>(std::atoi(format("#{pane_pid}").c_str()));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The shell's one child that is not one of its own helpers.
        if (DIR* proc = opendir("/proc")) {
            pid_t found = -1;
            while (dirent* e = readdir(proc)) {
                // Names that are not numbers, such as "self", convert to 0 and are skipped.
                const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
                if (pid <= 0) continue;
                const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
                // The command name stands in parentheses and may itself contain spaces or
                // parentheses, so the fields are read after the last one. From "42 (my (x)) S 7"
                // come the name "my (x)", state S and parent 7.
                const auto paren = stat.rfind(')');
                const auto open = stat.find('(');
                if (paren == std::string::npos || open == std::string::npos) continue;
                const std::string comm = stat.substr(open + 1, paren - open - 1);
                char state = 0;
                int ppid = 0;
                if (std::sscanf(stat.c_str() + paren + 1, " %c %d", &state, &ppid) != 2) continue;
                // A zombie has already ended and is only waiting for the shell to collect it, so
                // it is not a running command.
                if (ppid == shell && comm != "stty" && comm != "sleep" && comm != "mv" && state != 'Z') found = pid;
            }
            closedir(proc);
            if (found > 0) return found;
        }
        // Once the exit status exists the command is over, and waiting out the limit would gain
        // nothing.
        if (exit_status() || std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "no running command found under the pane's shell " << shell;
            return -1;
        }
        std::this_thread::sleep_for(poll_interval);
    }
}

std::string Tmux::format(std::string_view fmt) const {
    auto [status, out] = tmux({"display-message", "-p", "-t", session, std::string(fmt)});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TerminalState Tmux::terminal_state() const {
    TerminalState t;
    t.stty_before = read_file(dir_ + "/stty.before");
    t.stty_after = read_file(dir_ + "/stty.after");
    const std::string flags =
        format("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag} #{mouse_any_flag}");
    // Preset to the values that restored() rejects, so a reply that cannot be parsed does not pass
    // as a restored terminal. A restored one answers "0 1 0 0 0".
    int alt = 1, cursor = 0, app_cursor = 1, app_keypad = 1, mouse = 1;
    std::sscanf(flags.c_str(), "%d %d %d %d %d", &alt, &cursor, &app_cursor, &app_keypad, &mouse);
    t.alternate_screen = alt, t.cursor_visible = cursor, t.application_cursor = app_cursor;
    t.application_keypad = app_keypad, t.mouse = mouse;
    return t;
}

namespace {
bool blank_screen(const Screen& s) {
    // Looks at characters only; a screen of coloured blanks still counts as blank.
    for (const ScreenCell& c : s.cells)
        if (c.ch != U' ') return false;
    return true;
}
}  // namespace

bool start_to_menu_bar(Tmux& t, const std::string& cwd) {
    if (!t.start(Tmux::glyphmere(), cwd)) return false;
    // Waiting for a page before sending its key keeps the key from arriving early.
    const Screen page0 = t.wait_for([](const Screen& s) { return !blank_screen(s); }, "the first start-up page");
    if (!page0.matched) return false;
    t.keys({"Enter"});
    // The raw captures are compared, so a change of colour alone is enough to count as the next
    // page.
    if (!t.wait_for([&](const Screen& s) { return s.raw != page0.raw; }, "the second start-up page").matched)
        return false;
    t.keys({"Enter"});
    return t.wait_for([](const Screen& s) { return s.text(1).starts_with("Tarnwick:Glyphmere"); }, "the menu bar")
        .matched;
}

bool start_in_editor(Tmux& t, const std::string& cwd) {
    if (!start_to_menu_bar(t, cwd)) return false;
    t.keys({"Escape"});
    // The wait also separates the Escape from the caller's next key, which could otherwise be
    // taken as Alt with that key.
    return t.wait_for_text("X:1 Y:1").matched;
}

bool save_with_default_name(Tmux& t) {
    t.keys({"M-s"});
    if (!t.wait_for_text("cursors position, save(Y/N)").matched) return false;
    t.type("y");
    if (!t.wait_for_text("SCREEN.ANS___").matched) return false;
    t.keys({"Enter"});
    if (!t.wait_for_text("whenever possible(Y/N)").matched) return false;
    // Nothing is awaited after this last answer, so a caller that reads the saved file must first
    // wait for a sign that it has been written.
    t.type("n");
    return true;
}
