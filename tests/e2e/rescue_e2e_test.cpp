// The real program in tmux when things go wrong around it: a stop signal
// with the working folder read-only or gone, and $HOME unusable too; help.dat
// gone by the time Alt-H needs it; saves beside what killed saves left; a
// file with no write bit; names that are no regular file. Each case checks
// the files on disk byte for byte, the exit status, and that the program is
// gone within a couple of seconds.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files.h"
#include "tmux.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr uid_t nobody = 65534;
constexpr auto gone_within = 2000ms;
const std::string hello_file = "\x1b[1;37;40mHello\r\n";

bool running_as_root() { return geteuid() == 0; }

// A mount namespace needs root, and a root that is a mount point: inside a
// chroot (as the fresh-machine check runs) unshare cannot make / private.
bool can_make_mount_namespace() {
    return running_as_root() && std::system("unshare --mount --propagation private true >/dev/null 2>&1") == 0;
}

// A folder of the test's own, removed with it, that anyone may enter: it
// holds a copy of the program and its help pages (so that a test can take
// help.dat away) and the folders the program works in.
class Playground {
public:
    Playground() {
        const std::string dir = make_temp_dir("rescue-e2e");
        if (dir.empty()) return;
        root_ = dir;
        std::error_code ec;
        fs::permissions(root_, fs::perms(0755), ec);
        fs::create_directory(root_ / "bin", ec);
        fs::copy_file(GLYPHMERE_BINARY_DIR "/glyphmere", root_ / "bin/glyphmere", ec);
        fs::copy_file(GLYPHMERE_BINARY_DIR "/help.dat", root_ / "bin/help.dat", ec);
        fs::permissions(root_ / "bin", fs::perms(0755), ec);
    }
    ~Playground() {
        std::error_code ec;
        if (root_.empty()) return;
        // Read-only folders are made writable again so that all of it goes.
        for (const auto& e : fs::recursive_directory_iterator(root_, ec))
            if (e.is_directory(ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }
    Playground(const Playground&) = delete;
    Playground& operator=(const Playground&) = delete;

    bool ready() const { return !root_.empty() && fs::exists(root_ / "bin/help.dat"); }
    std::string path(const std::string& name) const { return (root_ / name).string(); }
    // A new folder for the program to work in, owned by the user it will run
    // as and with the given permission bits.
    std::string folder(const std::string& name, unsigned mode, bool for_unprivileged) const {
        const std::string p = path(name);
        fs::create_directory(p);
        if (for_unprivileged && running_as_root()) {
            EXPECT_EQ(chown(p.c_str(), nobody, nobody), 0);
        }
        EXPECT_EQ(chmod(p.c_str(), mode), 0);
        return p;
    }
    // The shell command that runs the copy of the program, with these
    // variables set, as the unprivileged user where the tests run as root.
    std::string command(const std::string& env, bool unprivileged) const {
        std::string c = "env " + env + " ";
        if (unprivileged && running_as_root()) c += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        return c + Tmux::quote(path("bin/glyphmere"));
    }

private:
    fs::path root_;
};

// Takes the program through its two start-up pages and off the menu bar.
bool reach_editor(Tmux& t, const std::string& command, const std::string& cwd) {
    if (!t.start(command, cwd)) return false;
    const Screen page0 = t.wait_for([](const Screen& s) { return s.contains("Glyphmere") || s.raw.size() > 200; },
                                    "the first start-up page");
    if (!page0.matched) return false;
    t.keys({"Enter"});
    if (!t.wait_for([&](const Screen& s) { return s.raw != page0.raw; }, "the second start-up page").matched)
        return false;
    t.keys({"Enter"});
    if (!t.wait_for([](const Screen& s) { return s.text(1).starts_with("Tarnwick:Glyphmere"); }, "the menu bar")
             .matched)
        return false;
    t.keys({"Escape"});
    return t.wait_for_text("X:1 Y:1").matched;
}

bool type_hello(Tmux& t) {
    t.type("Hello");
    return t.wait_for([](const Screen& s) { return s.text(3) == "Hello"; }, "the typing").matched;
}

// Every name in a folder (hidden ones too) with its content; "missing" for
// a folder that is not there.
std::string contents(const std::string& dir) {
    if (!fs::exists(dir)) return "missing";
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names)
        out += "[" + n + "]" + (fs::is_regular_file(fs::symlink_status(fs::path(dir) / n)) ? read_file(fs::path(dir) / n) : "");
    return out;
}

// The rows of the screen run together, so that a message the terminal
// wrapped onto the next row reads as one.
std::string joined(const Screen& s) {
    std::string out;
    for (int row = 1; row <= s.height; ++row) out += s.text(row);
    return out;
}

// Sends the signal to the program and waits for its end: the exit status,
// and whether the process is gone once the shell has seen it end.
int stop_program(Tmux& t, int sig) {
    const pid_t pid = t.command_pid();
    if (pid <= 0) return -1;
    EXPECT_EQ(kill(pid, sig), 0);
    const int status = t.wait_exit(gone_within);
    EXPECT_NE(kill(pid, 0), 0) << "the process is gone";
    return status;
}

TEST(RescueE2e, AStopSignalKeepsTheDrawingInTheFirstFolderThatTakesIt) {
    struct Case {
        const char* what;
        bool unprivileged;      // run as an unprivileged user (for a read-only working folder to hold)
        bool work_read_only;    // the working folder takes no new file
        bool work_deleted;      // the working folder is deleted while the program runs
        bool home_usable;       // $HOME names a folder the program may write
        bool tmp_usable;        // $TMPDIR names one
        bool slash_tmp_usable;  // /tmp takes files (else it is read-only, for the program alone)
        bool earlier_in_home;   // a rescue of an earlier run is in $HOME already
        const char* lands;      // "home", "tmp", "/tmp" or nullptr for nowhere
    };
    const Case cases[] = {
        {"a read-only working folder: $HOME, numbered past an earlier rescue", true, true, false, true, true, true,
         true, "home"},
        {"a deleted working folder: $HOME", false, false, true, true, true, true, false, "home"},
        {"a read-only working folder and no $HOME folder: $TMPDIR", true, true, false, false, true, true, false,
         "tmp"},
        {"a deleted working folder, no $HOME, no $TMPDIR: /tmp", false, false, true, false, false, true, false,
         "/tmp"},
        {"a deleted working folder, no $HOME, no $TMPDIR, /tmp read-only: nowhere, and said so", false, false, true,
         false, false, false, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only a mount namespace gives the program a /tmp of its own that is read-only.
        if (!c.slash_tmp_usable && !can_make_mount_namespace()) {
            std::printf("skipped: %s (needs root and a mount namespace)\n", c.what);
            continue;
        }
        Playground p;
        ASSERT_TRUE(p.ready());
        const std::string work = p.folder("work", c.work_read_only ? 0555 : 0755, c.unprivileged);
        const std::string home = c.home_usable ? p.folder("home", 0755, c.unprivileged) : p.path("no-home");
        const std::string tmp = c.tmp_usable ? p.folder("tmp", 0755, c.unprivileged) : p.path("no-tmp");
        if (c.earlier_in_home) std::ofstream(home + "/glyphmere.save", std::ios::binary) << "earlier";
        std::string command = p.command("HOME=" + home + " TMPDIR=" + tmp, c.unprivileged);
        if (!c.slash_tmp_usable)
            command = "unshare --mount --propagation private sh -c " +
                      Tmux::quote("mount --bind /tmp /tmp && mount -o remount,bind,ro /tmp && exec " + command);
        Tmux t;
        ASSERT_TRUE(reach_editor(t, command, work));
        ASSERT_TRUE(type_hello(t));
        if (c.work_deleted) {
            ASSERT_TRUE(fs::remove(work));
        }

        EXPECT_EQ(stop_program(t, SIGHUP), 1);
        const Screen s = t.wait_for_text("[exit 1]");
        std::string kept;
        if (c.lands && std::string(c.lands) == "home") {
            kept = home + (c.earlier_in_home ? "/glyphmere.save.1" : "/glyphmere.save");
        } else if (c.lands && std::string(c.lands) == "/tmp") {
            // The shared /tmp may hold rescues of other runs: the name said is
            // the one to look at, and it goes again with the test.
            const std::string said = "glyphmere: the drawing is saved in ";
            for (int row = 1; row <= s.height; ++row)
                if (s.text(row).starts_with(said + "/tmp/glyphmere.save")) kept = s.text(row).substr(said.size());
            ASSERT_FALSE(kept.empty()) << s.dump();
            EXPECT_EQ(read_file(kept), hello_file) << kept;
            fs::remove(kept);
        } else if (c.lands) {
            kept = tmp + "/glyphmere.save";
        }
        EXPECT_NE(joined(s).find(c.lands ? "glyphmere: the drawing is saved in " + kept
                                       : "glyphmere: the drawing could not be kept anywhere"),
                  std::string::npos)
            << s.dump();

        EXPECT_EQ(contents(work), c.work_deleted ? "missing" : "");
        const std::string earlier = c.earlier_in_home ? "[glyphmere.save]earlier" : "";
        const bool in_home = c.lands && std::string(c.lands) == "home";
        const bool in_tmp = c.lands && std::string(c.lands) == "tmp";
        EXPECT_EQ(contents(home), !c.home_usable ? "missing"
                                  : in_home ? earlier + "[glyphmere.save" + (c.earlier_in_home ? ".1" : "") + "]" + hello_file
                                            : earlier);
        EXPECT_EQ(contents(tmp), !c.tmp_usable ? "missing" : in_tmp ? "[glyphmere.save]" + hello_file : "");
        const TerminalState state = t.terminal_state();
        EXPECT_TRUE(state.restored()) << state.describe();
    }
}

TEST(RescueE2e, HelpFileGoneAtAltHKeepsTheDrawingThenEndsWithStatus3) {
    const std::string installed = GLYPHMERE_DATADIR "/help.dat";
    if (fs::exists(installed)) GTEST_SKIP() << "an installed " << installed << " would be found";
    Playground p;
    ASSERT_TRUE(p.ready());
    const std::string work = p.folder("work", 0755, false);
    Tmux t;
    ASSERT_TRUE(reach_editor(t, p.command("HOME=" + p.path("no-home"), false), work));
    ASSERT_TRUE(type_hello(t));
    ASSERT_TRUE(fs::remove(p.path("bin/help.dat")));

    t.keys({"M-h"});
    const Screen box = t.wait_for_text("Missing:HELP.DAT");
    ASSERT_TRUE(box.matched);
    EXPECT_EQ(box.text(15, 20, 16), "Missing:HELP.DAT") << box.dump();
    // Kept before the box waits for its key: a key that never comes loses nothing.
    EXPECT_EQ(contents(work), "[glyphmere.save]" + hello_file);
    EXPECT_FALSE(t.exit_status());

    t.keys({"x"});
    EXPECT_EQ(t.wait_exit(gone_within), 3);
    const Screen after = t.wait_for_text("[exit 3]");
    // The title and menu rows stay: only the drawing window is cleared.
    const int saved_row = after.find_row("glyphmere: the drawing is saved in glyphmere.save");
    EXPECT_GT(saved_row, 0) << after.dump();
    EXPECT_EQ(after.text(saved_row + 1), "Abnormal program termination") << after.dump();
    EXPECT_EQ(contents(work), "[glyphmere.save]" + hello_file);
    const TerminalState state = t.terminal_state();
    EXPECT_TRUE(state.restored()) << state.describe();
}

TEST(RescueE2e, ASaveClearsTemporaryFilesOfDeadSavesOnly) {
    Playground p;
    ASSERT_TRUE(p.ready());
    const std::string work = p.folder("work", 0755, false);
    const pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string dead = ".SCREEN.ANS." + std::to_string(gone) + ".k3J9xQ2a.tmp";
    const std::string live = ".SCREEN.ANS." + std::to_string(getpid()) + ".k3J9xQ2a.tmp";
    std::ofstream(work + "/" + dead, std::ios::binary) << "killed part way";
    std::ofstream(work + "/" + live, std::ios::binary) << "still being written";

    Tmux t;
    ASSERT_TRUE(reach_editor(t, p.command("HOME=" + p.path("no-home"), false), work));
    ASSERT_TRUE(save_with_default_name(t));
    ASSERT_TRUE(t.wait_for([&](const Screen& s) {
                       return fs::exists(work + "/SCREEN.ANS") && s.contains("Saved SCREEN.ANS (1 line)");
                   },
                           "the save and its notice")
                    .matched);
    EXPECT_EQ(contents(work), "[" + live + "]still being written[SCREEN.ANS]\x1b[1;37;40m \r\n");
    // Nothing drawn: the stop keeps no file.
    EXPECT_EQ(stop_program(t, SIGTERM), 1);
    EXPECT_EQ(contents(work), "[" + live + "]still being written[SCREEN.ANS]\x1b[1;37;40m \r\n");
}

TEST(RescueE2e, AFileWithNoWriteBitIsRefusedEvenForRoot) {
    Playground p;
    ASSERT_TRUE(p.ready());
    const std::string work = p.folder("work", 0755, false);
    std::ofstream(work + "/SCREEN.ANS", std::ios::binary) << "old";
    ASSERT_EQ(chmod((work + "/SCREEN.ANS").c_str(), 0444), 0);

    Tmux t;
    ASSERT_TRUE(reach_editor(t, p.command("HOME=" + p.path("no-home"), false), work));
    ASSERT_TRUE(save_with_default_name(t));
    ASSERT_TRUE(t.wait_for_text("Drive not ready!").matched);
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for([](const Screen& s) { return !s.contains("Drive not ready!") && s.contains("X:1 Y:1"); },
                           "the editor again")
                    .matched);
    EXPECT_EQ(contents(work), "[SCREEN.ANS]old");
    EXPECT_EQ(stop_program(t, SIGTERM), 1);
    EXPECT_EQ(contents(work), "[SCREEN.ANS]old");
}

TEST(RescueE2e, LoadingAFifoOrAnEndlessDeviceIsARefusalAndTheProgramGoesOn) {
    Playground p;
    ASSERT_TRUE(p.ready());
    const std::string work = p.folder("work", 0755, false);
    ASSERT_EQ(mkfifo((work + "/PIPE.ANS").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", work + "/ZERO.ANS");

    Tmux t;
    ASSERT_TRUE(reach_editor(t, p.command("HOME=" + p.path("no-home"), false), work));
    for (const char* name : {"pipe.ans", "zero.ans"}) {
        SCOPED_TRACE(name);
        t.keys({"M-l"});
        ASSERT_TRUE(t.wait_for_text("SCREEN.ANS___").matched);
        for (int i = 0; i < 10; ++i) t.keys({"BSpace"});
        t.type(name);
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for_text("Read error!").matched);
        t.keys({"Enter"});
        ASSERT_TRUE(t.wait_for([](const Screen& s) { return !s.contains("Read error!"); }, "the box closed").matched);
    }
    t.type("ok");
    ASSERT_TRUE(t.wait_for([](const Screen& s) { return s.text(3).starts_with("ok"); }, "typing again").matched);
    EXPECT_EQ(stop_program(t, SIGTERM), 1);
    EXPECT_EQ(contents(work), std::string("[PIPE.ANS][ZERO.ANS][glyphmere.save]") + "\x1b[1;37;40mok\r\n");
}

}  // namespace
