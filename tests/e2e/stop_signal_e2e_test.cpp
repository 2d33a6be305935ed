// Stop signals reach the real program while it is busy: blocked on a
// terminal that has stopped reading, or in the middle of a long load. Each
// ends it within moments, with status 1 and the drawing rescued, the way a
// stop at a key wait does.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "files.h"
#include "pty_run.h"

namespace {

using std::chrono::milliseconds;
// "Within a couple of seconds": far beyond what the way out takes, far
// short of waiting for a terminal that never reads.
constexpr milliseconds gone_within{2000};

// Through the two start-up pages and the menu bar into the editor, with an
// x drawn at the top left.
bool to_editor_with_a_drawing(PtyRun& p) {
    if (!pty_to_menu_bar(p)) return false;
    p.type("\033");
    if (!p.read_until([](const VtermScreen& s) { return s.contains("X:1 Y:1"); })) return false;
    p.type("x");
    return p.read_until([](const VtermScreen& s) { return s.contains("X:2 Y:1"); });
}

// From here on the terminal never reads: repaints (each resize is one) fill
// it until the program is held up writing to it.
bool stop_reading_and_fill(PtyRun& p) {
    const auto end = std::chrono::steady_clock::now() + milliseconds(20000);
    bool wide = false;
    while (!p.waiting_to_write()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        wide = !wide;
        p.resize(wide ? 81 : 80, wide ? 26 : 25);
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}

void stopped_at_a_full_terminal(int sig) {
    SCOPED_TRACE(strsignal(sig));
    const std::string dir = make_temp_dir("stop-full");
    ASSERT_FALSE(dir.empty());
    PtyRun p;
    ASSERT_TRUE(p.start(dir));
    ASSERT_TRUE(to_editor_with_a_drawing(p)) << p.screen().text(24);
    ASSERT_TRUE(stop_reading_and_fill(p)) << "the program was never held up by the full terminal";
    ASSERT_EQ(kill(p.pid(), sig), 0);
    EXPECT_EQ(p.wait_exit(gone_within), 1) << "still running, or not ended by exit 1";
    const std::string rescued = read_file(dir + "/glyphmere.save");
    EXPECT_NE(rescued.find('x'), std::string::npos) << "the rescue file: '" << rescued << "'";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST(StopSignalE2e, HangUpAndTerminateEndTheProgramWhileItWaitsOnAFullTerminal) {
    for (int sig : {SIGTERM, SIGHUP}) stopped_at_a_full_terminal(sig);
}

// Every other signal that would end the program and can be caught goes the
// same way as SIGTERM.
TEST(StopSignalE2e, EveryOtherEndingSignalRescuesLikeTerminate) {
    for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGXCPU, SIGPWR, SIGIO, SIGPROF,
                    SIGSYS, SIGTRAP, SIGRTMIN, SIGRTMIN + 7, SIGRTMAX})
        stopped_at_a_full_terminal(sig);
}

// A crash cannot wait for a key: the handler gives the terminal back and
// keeps the drawing itself, then the signal ends the program as it would
// have without the handler.
TEST(StopSignalE2e, ACrashRestoresTheTerminalKeepsTheDrawingAndDiesOfTheSignal) {
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL}) {
        SCOPED_TRACE(strsignal(sig));
        const std::string dir = make_temp_dir("crash");
        ASSERT_FALSE(dir.empty());
        PtyRun p;
        ASSERT_TRUE(p.start(dir));
        ASSERT_TRUE(to_editor_with_a_drawing(p)) << p.screen().text(24);
        const rlimit no_core{0, 0};
        ASSERT_EQ(prlimit(p.pid(), RLIMIT_CORE, &no_core, nullptr), 0);
        ASSERT_EQ(kill(p.pid(), sig), 0);
        EXPECT_EQ(p.wait_exit(gone_within), -2) << "not ended by a signal";
        EXPECT_EQ(p.end_signal(), sig);
        p.read_until([](const VtermScreen&) { return true; }, milliseconds(100));
        EXPECT_FALSE(p.screen().alternate_screen()) << "the terminal is left on the program's screen";
        EXPECT_TRUE(p.screen().cursor_visible());
        EXPECT_NE(p.output().find("glyphmere: the drawing is saved in glyphmere.save"), std::string::npos);
        EXPECT_EQ(read_file(dir + "/glyphmere.save"), "\x1b[1;37;40mx\r\n");
        struct stat st {};
        EXPECT_EQ(stat((dir + "/glyphmere.save").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
}

// Under a file size limit the save's write fails (SIGXFSZ would have ended
// the program on the spot): the save says so and the old file stays.
TEST(StopSignalE2e, ASaveBeyondAFileSizeLimitFailsAndKeepsTheOldFile) {
    const std::string dir = make_temp_dir("file-size");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/SCREEN.ANS", std::ios::binary) << "old";
    PtyRun p;
    ASSERT_TRUE(p.start(dir));
    ASSERT_TRUE(to_editor_with_a_drawing(p));
    p.type(std::string(60, 'y'));
    ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.contains("X:62 Y:1"); }));
    const rlimit small{40, RLIM_INFINITY};
    ASSERT_EQ(prlimit(p.pid(), RLIMIT_FSIZE, &small, nullptr), 0);
    p.type("\033s");
    ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.contains("(Y/N)"); }));
    p.type("y\r");
    ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.contains("WWIVANSI"); }));
    p.type("n");
    ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.contains("Drive not ready!"); }))
        << "the save should fail, the program still running";
    EXPECT_EQ(read_file(dir + "/SCREEN.ANS"), "old");
    p.type("\r");
    ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return !s.contains("Drive not ready!"); }));
    // Without the limit the drawing is rescued as ever.
    const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(prlimit(p.pid(), RLIMIT_FSIZE, &none, nullptr), 0);
    ASSERT_EQ(kill(p.pid(), SIGTERM), 0);
    EXPECT_EQ(p.wait_exit(gone_within), 1);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"SCREEN.ANS", "glyphmere.save"})) << "no temporary file left";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A file of a hundred thousand BEL bytes rings once, with the frame that
// follows the load, not once a byte.
TEST(StopSignalE2e, AFileOfBellsRingsOnce) {
    const std::string dir = make_temp_dir("bells");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/SCREEN.ANS", std::ios::binary) << std::string(100000, '\a') << "done";
    PtyRun p;
    ASSERT_TRUE(p.start(dir));
    ASSERT_TRUE(to_editor_with_a_drawing(p));
    const std::size_t before = p.output().size();
    p.type("\033l");
    ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.contains("SCREEN.ANS___"); }));
    p.type("\r");
    ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.text(2).starts_with("done"); }));
    p.type("\033");  // one more frame, the menu bar's
    ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.contains("Tarnwick:Glyphmere"); }));
    const std::string after = p.output().substr(before);
    EXPECT_EQ(std::count(after.begin(), after.end(), '\a'), 1);
    ASSERT_EQ(kill(p.pid(), SIGTERM), 0);
    EXPECT_EQ(p.wait_exit(gone_within), 1);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// Another process's write lease on help.dat made the program's open wait
// for the kernel to break it (45 s) with the stop signals held off. Now the
// wait is the program's own, and SIGTERM is heard in it.
TEST(StopSignalE2e, TerminateIsHeardWhileALeaseKeepsHelpDatAway) {
    const std::string dir = make_temp_dir("lease");
    ASSERT_FALSE(dir.empty());
    std::filesystem::copy_file(GLYPHMERE_BINARY_DIR "/help.dat", dir + "/help.dat");
    // The kernel tells the lease holder with SIGIO, whose default would end this test.
    const auto old_io = signal(SIGIO, SIG_IGN);
    const int held = open((dir + "/help.dat").c_str(), O_WRONLY);
    ASSERT_GE(held, 0);
    if (fcntl(held, F_SETLEASE, F_WRLCK) != 0) {
        close(held);
        signal(SIGIO, old_io);
        GTEST_SKIP() << "no lease can be taken here: " << strerror(errno);
    }
    PtyRun p;
    ASSERT_TRUE(p.start(dir));
    // The program has asked for the file: the lease is being broken.
    const auto breaking = [&] { return fcntl(held, F_GETLEASE) != F_WRLCK; };
    const auto end = std::chrono::steady_clock::now() + milliseconds(10000);
    while (!breaking() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(milliseconds(10));
    ASSERT_TRUE(breaking()) << "the program never asked for help.dat";
    ASSERT_EQ(kill(p.pid(), SIGTERM), 0);
    EXPECT_EQ(p.wait_exit(gone_within), 1) << "still waiting for the lease";
    close(held);
    signal(SIGIO, old_io);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A load that would take minutes (a sparse file of many gigabytes) is cut
// short by SIGTERM; the terminal, which reads throughout, is left restored.
TEST(StopSignalE2e, TerminateIsHeardInTheMiddleOfALongLoad) {
    const std::string dir = make_temp_dir("stop-load");
    ASSERT_FALSE(dir.empty());
    const std::string file = dir + "/SCREEN.ANS";
    {
        const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 64LL << 30), 0);
        close(fd);
    }
    PtyRun p;
    ASSERT_TRUE(p.start(dir));
    ASSERT_TRUE(to_editor_with_a_drawing(p));
    p.type("\033l");
    ASSERT_TRUE(p.read_until([](const VtermScreen& s) { return s.contains("SCREEN.ANS___"); }));
    p.type("\r");
    // Loading: the file is open and has been read into.
    const std::string fdinfo_dir = "/proc/" + std::to_string(p.pid()) + "/fd";
    const auto loading = [&] {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(fdinfo_dir, ec)) {
            std::error_code ec2;
            if (std::filesystem::read_symlink(e.path(), ec2) != file) continue;
            const std::string info = read_file("/proc/" + std::to_string(p.pid()) + "/fdinfo/" +
                                               e.path().filename().string());
            return info.rfind("pos:\t", 0) == 0 && std::stoll(info.substr(5)) > 0;
        }
        return false;
    };
    ASSERT_TRUE(p.read_until([&](const VtermScreen&) { return loading(); })) << "the load never started";
    ASSERT_EQ(kill(p.pid(), SIGTERM), 0);
    const auto end = std::chrono::steady_clock::now() + gone_within;
    int status = -1;
    while (status == -1 && std::chrono::steady_clock::now() < end) {
        p.read_until([](const VtermScreen&) { return true; });
        status = p.wait_exit(milliseconds(20));
    }
    EXPECT_EQ(status, 1) << "still loading, or not ended by exit 1";
    p.read_until([](const VtermScreen&) { return true; });
    EXPECT_FALSE(p.screen().alternate_screen()) << "the terminal is left on the program's screen";
    EXPECT_TRUE(p.screen().cursor_visible());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
