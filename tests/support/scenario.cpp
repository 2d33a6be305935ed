/*
 * Forks a child for each scenario and brings its outcome back through a shared memory block, a
 * temporary working directory and a file for standard error. In the child, the scripted front
 * end's callbacks record the screen at key waits, and capture stores the final state when the keys
 * run out, at shutdown or when the body returns. The parent waits for the child, copies the block
 * into a ScenarioResult, then reads the files and deletes them. The helpers at the end read and
 * compare screens and make bytes printable.
 */
#include "scenario.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files.h"
#include "editor/drawing.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "shell/app.h"
#include "term/scripted.h"

namespace {

// Waits past this number are still counted and still reach the test's on_wait, but their screens
// are not recorded.
constexpr int max_waits = 1024;
// A scenario that is still running after this long is stuck in a loop.
constexpr unsigned scenario_seconds = 30;

// Written by the child and read by the parent after the child has ended. Members must hold their
// data in place: a std::string or vector would keep it on the child's heap, out of the parent's
// reach. No constructor runs on it; it starts as the zero bytes of the mapping.
struct Shared {
    int ran_out_of_keys;
    int body_returned;
    int captured;
    int child_failures;
    ScreenImage screen;
    int cursor_col, cursor_row;
    WindowInfo info;
    int bells;
    EditorState editor;
    std::array<BufferLine, buffer_lines> text_buf;
    int waits;
    ScreenImage wait_screens[max_waits];
    int wait_cursor[max_waits][2];
    bool wait_blink[max_waits];
    bool ice, blink;
};

// Set before the fork, so parent and child use the same mapping; null again after a run.
Shared* shared = nullptr;
// The drawing a scenario runs on; only the child ever touches it.
Drawing drawing;

// Failed assertions so far in the current test. Assertions made inside the
// child land in the child's copy of the test result; comparing counts tells
// the parent that some failed (the child printed them already).
int failed_parts() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    if (!info) return 0;
    const testing::TestResult* result = info->result();
    int n = 0;
    for (int i = 0; i < result->total_part_count(); ++i) n += result->GetTestPartResult(i).failed() ? 1 : 0;
    return n;
}
// The child inherits the failures recorded so far, so capture subtracts them: 2 before the fork
// and 3 at capture make 1 failure of the child's own.
int failed_before_fork = 0;
// Set in the child only, to the front end on its stack; capture reads the bell count through it.
ScriptedFrontend* scripted = nullptr;

// Can run more than once in a scenario; each run overwrites the one before, so the last state
// stands.
void capture() {
    shared->screen = video_memory();
    shared->cursor_col = cursor_column();
    shared->cursor_row = cursor_row();
    gettextinfo(&shared->info);
    shared->bells = scripted ? scripted->bells : 0;
    const Drawing& d = drawing;
    shared->editor = EditorState{d.cur_x, d.cur_y, d.top_line, d.char_set, d.fg_color, d.bg_color, d.last_key};
    shared->ice = d.ice;
    shared->blink = bios_blink();
    for (int n = 0; n < buffer_lines; ++n) std::copy_n(live_line(d, n), screen_cols, shared->text_buf[n].begin());
    shared->child_failures = failed_parts() - failed_before_fork;
    shared->captured = 1;
}

}  // namespace

ScenarioResult run_scenario(const std::vector<KeyCode>& keys, const std::function<void(Drawing&)>& body,
                            const ScenarioOptions& options) {
    ScenarioResult result;
    const char* tmp = std::getenv("TMPDIR");
    std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/glyphmere-scenario-XXXXXX";
    if (!mkdtemp(templ.data())) {
        result.err = "mkdtemp failed";
        return result;
    }
    const std::filesystem::path dir = templ;
    // Beside the directory, not in it, so that it does not turn up among result.files.
    const std::string err_path = templ + ".stderr";
    for (const auto& [name, content] : options.files) {
        std::ofstream out(dir / name, std::ios::binary);
        out << content;
    }

    // Anonymous memory starts zeroed, so a child that dies before its first capture leaves zeros
    // and false flags.
    void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED) {
        result.err = "mmap failed";
        return result;
    }
    shared = static_cast<Shared*>(mem);
    failed_before_fork = failed_parts();
    // Output still buffered here would be copied by the fork and printed twice.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The parent's waitpid has no time limit of its own; by default SIGALRM kills a stuck
        // child, and the signal shows in result.signal.
        alarm(scenario_seconds);
        // _Exit keeps the child from running the exit handlers and static destructors it inherited
        // from the test.
        if (chdir(dir.c_str()) != 0) std::_Exit(120);
        const int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) dup2(fd, 2);
        console_reset();
        ScriptedFrontend fe(keys);
        scripted = &fe;
        const bool keep = options.keep_waits;
        const auto& extra = options.on_wait;
        fe.on_wait = [keep, &extra] {
            // n counts from 0. The test's callback comes before the recording, so marks it makes
            // on the screen are in the stored image.
            const int n = shared->waits++;
            if (extra) extra(n);
            if (keep && n < max_waits) {
                shared->wait_screens[n] = video_memory();
                shared->wait_cursor[n][0] = cursor_column();
                shared->wait_cursor[n][1] = cursor_row();
                shared->wait_blink[n] = bios_blink();
            }
        };
        fe.on_exhausted = [] {
            capture();
            shared->ran_out_of_keys = 1;
        };
        // Keeps the final state of a run whose front end shuts down without the body returning.
        fe.on_shutdown = [] { capture(); };
        set_frontend(&fe);
        if (options.setup) options.setup();
        if (body)
            body(drawing);
        else
            app_main(drawing);
        capture();
        shared->body_returned = 1;
        // _Exit does not flush stdio, so this has to come first or buffered output is lost.
        std::fflush(nullptr);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // With a signal, exit_status keeps its initial -1.
    if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    result.ran_out_of_keys = shared->ran_out_of_keys;
    result.body_returned = shared->body_returned;
    result.screen = shared->screen;
    result.cursor_col = shared->cursor_col;
    result.cursor_row = shared->cursor_row;
    result.info = shared->info;
    result.attr = shared->info.attribute;
    result.bells = shared->bells;
    result.editor = shared->editor;
    result.ice = shared->ice;
    result.blink = shared->blink;
    result.text_buf.assign(shared->text_buf.begin(), shared->text_buf.end());
    // The counter can pass the array's end: 1500 waits give 1024 entries, and none with keep_waits
    // off.
    const int n = std::min(shared->waits, options.keep_waits ? max_waits : 0);
    for (int i = 0; i < n; ++i) {
        result.waits.push_back(shared->wait_screens[i]);
        result.wait_cursors.emplace_back(shared->wait_cursor[i][0], shared->wait_cursor[i][1]);
        result.wait_blinks.push_back(shared->wait_blink[i]);
    }
    // The child's failures are in its own copy of the test result, so without this the test would
    // pass in the parent.
    if (shared->child_failures > 0)
        ADD_FAILURE() << shared->child_failures << " assertion(s) failed inside the scenario (printed above)";
    munmap(mem, sizeof(Shared));
    shared = nullptr;

    std::error_code ec;
    // Only the top level is read: files in subdirectories are not collected, while those put there
    // from options.files are. It must come before remove_all.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        if (entry.is_regular_file()) result.files[entry.path().filename().string()] = read_file(entry.path());
    result.err = read_file(err_path);
    result.dir = dir.string();
    std::filesystem::remove_all(dir, ec);
    std::filesystem::remove(err_path, ec);
    return result;
}

// Two bytes a cell, character then attribute, with the pages end to end; page 1 is all 'B' in
// 0x1F.
std::string test_help_dat() {
    std::string data;
    for (int page = 0; page < 3; ++page)
        for (int i = 0; i < screen_cols * screen_rows; ++i) {
            data += static_cast<char>('A' + page);
            data += static_cast<char>(0x1E + page);
        }
    return data;
}

// No range check: both must be at least 1 and within the screen. Column 1 of row 2 is index
// screen_cols.
Cell cell(const ScreenImage& s, int col, int row) { return s[(row - 1) * screen_cols + (col - 1)]; }

// Cut at the right edge: on 80 columns, col 78 with len 5 gives three characters.
std::string row_text(const ScreenImage& s, int row, int col, int len) {
    std::string out;
    for (int c = col; c < col + len && c <= screen_cols; ++c) out += static_cast<char>(cell(s, c, row).ch);
    return out;
}

// Empty when the screens are equal. Two rows that differ only in colour print the same text, so
// the differing columns follow with character and attribute in hex.
std::string describe_differences(const ScreenImage& expected, const ScreenImage& actual) {
    std::ostringstream out;
    for (int r = 1; r <= screen_rows; ++r) {
        bool differs = false;
        for (int c = 1; c <= screen_cols; ++c) differs |= !(cell(expected, c, r) == cell(actual, c, r));
        if (!differs) continue;
        out << "row " << r << " expected |" << row_text(expected, r) << "|\n";
        out << "row " << r << "   actual |" << row_text(actual, r) << "|\n";
        for (int c = 1; c <= screen_cols; ++c) {
            const Cell e = cell(expected, c, r), a = cell(actual, c, r);
            if (!(e == a)) {
                char line[96];
                std::snprintf(line, sizeof line, "  col %d: expected %02X/%02X, got %02X/%02X\n", c, e.ch, e.attr,
                              a.ch, a.attr);
                out << line;
            }
        }
    }
    return out.str();
}

// A file that exists but is empty gives "", which keeps it apart from a missing one.
std::string file_of(const ScenarioResult& r, const std::string& name) {
    const auto it = r.files.find(name);
    return it == r.files.end() ? "<no file>" : it->second;
}

// Bytes from 0x7F up are also written in hex: ESC, "[0m" and a carriage return come out as
// "ESC[0m<0D>". The unsigned loop variable keeps high bytes from comparing as negative.
std::string show(const std::string& bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        if (c == 0x1B) {
            out += "ESC";
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}
