// Kill and fail every file call: the save, written both ways (renamed over
// the old file, and in place over a file with a second name), and the
// rescue run by crash_harness with the preloaded shim of crash/shim.cpp.
// A first run counts the calls; then, for each call, the program is killed
// (SIGKILL) before it, half-way through it (for a call that moves bytes)
// and after it, and the call fails with EIO, ENOSPC and EDQUOT, and with
// EIO from it on; and a save gets a crash signal (SIGSEGV, SIGABRT) at each
// call, whose handler rescues the drawing. After each point:
//  - the name holds the whole old or the whole new file (in place, a kill
//    part way may leave neither, but then the whole old content is in a
//    backup that the next save names);
//  - every other copy is whole: each backup the old file, each rescue file
//    the drawing, and a file standard error names is there and whole;
//  - after a crash signal the drawing is in the file or in a rescue that
//    standard error names;
//  - the program's hidden files are readable by their owner only until they
//    have the target's owner and ACL (the old file's grants its group
//    nothing), and none is left once the program ends of its own accord;
//  - the same save or rescue run again succeeds, and then no temporary file
//    is left (a whole rescued drawing a kill left becomes a glyphmere.save),
//    and no hidden backup: the old content a killed save in place left is
//    SCREEN.ANS.bak, named on standard error.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;

enum class Way { rename, in_place, rescue };

// The old file's ACL: u::rw-,g::---,g:2004:r--,m::r--,o::--- (0640 to look
// at, but nothing for the members of its group).
std::string old_acl() {
    std::string out;
    const auto put = [&out](unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, perm, id] : {std::array<unsigned, 3>{1, 6, ~0u}, {4, 0, ~0u}, {8, 4, 2004}, {0x10, 4, ~0u},
                                        {0x20, 0, ~0u}}) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return out;
}

std::string acl_of(const std::string& path) {
    char value[1024];
    const ssize_t n = getxattr(path.c_str(), "system.posix_acl_access", value, sizeof value);
    return n < 0 ? "" : std::string(value, static_cast<std::size_t>(n));
}

const char* way_name(Way w) { return w == Way::rename ? "rename" : w == Way::in_place ? "in place" : "rescue"; }

// The old drawing, some 10 KB: a backup of it takes more than one block.
std::string old_drawing() {
    std::string s;
    for (int i = 0; s.size() < 10000; ++i) s += "old line " + std::to_string(i) + "\r\n";
    return s;
}

struct Run {
    int status = -1;  // exit status, -1 when killed
    int signal = 0;
    std::string err;
};

// A folder for one run: fast to flush (a tmpfs where there is one), with
// the home and temporary folders the program may fall back on inside it.
class Scratch {
public:
    Scratch() {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : nullptr;
        const std::string tmp = base ? base : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
        std::string templ = tmp + "/glyphmere-crash-XXXXXX";
        if (mkdtemp(templ.data())) root_ = templ;
    }
    ~Scratch() {
        std::error_code ec;
        if (!root_.empty()) fs::remove_all(root_, ec);
    }
    bool ready() const { return !root_.empty(); }
    // A fresh working folder with the files of the way.
    std::string prepare(Way w) {
        std::error_code ec;
        const std::string dir = root_ + "/work";
        fs::remove_all(dir, ec);
        fs::create_directories(dir + "/home");
        fs::create_directories(dir + "/tmp");
        if (w != Way::rescue) {
            const std::string target = dir + "/SCREEN.ANS";
            std::ofstream(target, std::ios::binary) << old_drawing();
            chmod(target.c_str(), 0640);
            // Where the file system has ACLs; the check then expects them.
            const std::string acl = old_acl();
            setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0);
            // Another user's file, where the tests are root: the new file
            // must get that owner before anyone else may read it.
            if (geteuid() == 0 && chown(target.c_str(), nobody, nobody) != 0) ADD_FAILURE() << "chown";
            if (w == Way::in_place && link(target.c_str(), (dir + "/OTHER.ANS").c_str()) != 0) ADD_FAILURE() << "link";
        }
        return dir;
    }
    std::string err_path() const { return root_ + "/stderr"; }
    std::string log_path() const { return root_ + "/calls"; }

private:
    std::string root_;
};

Run run_harness(const Scratch& s, const std::string& dir, Way w, const std::string& shim) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(120);
        const int err = open(s.err_path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err >= 0) dup2(err, 2);
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) dup2(null, 1);
        setenv("HOME", (dir + "/home").c_str(), 1);
        setenv("TMPDIR", (dir + "/tmp").c_str(), 1);
        if (shim.empty()) {
            unsetenv("LD_PRELOAD");
            unsetenv("GLYPHMERE_SHIM");
        } else {
            setenv("LD_PRELOAD", GLYPHMERE_CRASH_SHIM, 1);
            setenv("GLYPHMERE_SHIM", shim.c_str(), 1);
        }
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        alarm(30);
        const char* mode = w == Way::rescue ? "rescue" : "save";
        execl(GLYPHMERE_CRASH_HARNESS, GLYPHMERE_CRASH_HARNESS, mode, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Run r;
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    r.err = read_file(s.err_path());
    return r;
}

struct Call {
    std::string name;
    bool bytes;
};

std::vector<Call> read_calls(const std::string& path) {
    std::vector<Call> calls;
    std::istringstream in(read_file(path));
    for (std::string line; std::getline(in, line);) {
        const bool bytes = line.ends_with(" bytes");
        calls.push_back({bytes ? line.substr(0, line.size() - 6) : line, bytes});
    }
    return calls;
}

struct Found {
    std::string path, name, content;
    struct stat st;
};

// Every file of the working folder and its home and temporary folders.
std::vector<Found> files_of(const std::string& dir) {
    std::vector<Found> out;
    for (const std::string& d : {dir, dir + "/home", dir + "/tmp"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(d, ec)) {
            Found f;
            f.path = e.path().string();
            f.name = e.path().filename().string();
            if (lstat(f.path.c_str(), &f.st) != 0 || S_ISDIR(f.st.st_mode)) continue;
            f.content = read_file(e.path());
            out.push_back(f);
        }
    }
    return out;
}

// The path after `lead` in standard error, up to the line's end.
std::string named_after(const std::string& err, const std::string& lead) {
    const auto at = err.find(lead);
    if (at == std::string::npos) return "";
    const auto from = at + lead.size();
    return err.substr(from, err.find('\n', from) - from);
}

struct Expected {
    std::string old_content, new_content;  // new: the save's file or the rescued drawing
    std::string rescued;                   // the drawing as a rescue writes it
    std::string acl;                       // the old file's ACL, "" for none
    uid_t uid;
    gid_t gid;
};

// The checks after one point; what is wrong, or "". What says the drawing
// itself was lost (a crash signal's rescue that is not the drawing) goes to
// `lost` instead.
std::string check_point(Way w, const std::string& dir, const Run& run, const Call& call, bool failing,
                        bool every_later, bool last_call, int crash_signal, const Expected& want,
                        std::ostringstream& lost) {
    std::ostringstream bad;
    const bool killed = run.signal == SIGKILL || (crash_signal != 0 && run.signal == crash_signal);
    const int ending = w == Way::rescue ? 1 : 0;
    if (!killed && (run.signal != 0 || run.status != ending))
        bad << "ended with status " << run.status << " signal " << run.signal << ": " << run.err << "; ";
    const auto files = files_of(dir);
    const Found* target = nullptr;
    const Found* other = nullptr;
    int whole_backups = 0;
    for (const Found& f : files) {
        const mode_t mode = f.st.st_mode & 07777;
        if (f.name == "SCREEN.ANS" && f.path == dir + "/SCREEN.ANS") {
            target = &f;
        } else if (f.name == "OTHER.ANS") {
            other = &f;
        } else if (f.name.starts_with("glyphmere.save")) {
            if (w != Way::rescue && crash_signal == 0) bad << f.path << " is a rescue of a save; ";
            if (f.content != want.rescued) lost << f.path << " is not the drawing; ";
            if (mode != 0600) bad << f.path << " is " << std::oct << mode << std::dec << "; ";
        } else if (f.name.starts_with(".") && f.name.ends_with(".bak")) {
            if (f.content != want.old_content) bad << f.path << " is no whole backup; ";
            else ++whole_backups;
            if (mode != 0600) bad << f.path << " is " << std::oct << mode << std::dec << "; ";
        } else if (f.name.starts_with(".") && f.name.ends_with(".tmp")) {
            // A hidden file's content is the user's: private until it is the
            // target's own, and then no right wider than the target gives.
            const bool owners = f.st.st_uid == want.uid && f.st.st_gid == want.gid && w == Way::rename;
            const bool as_target = owners && acl_of(f.path) == want.acl;
            if ((mode & 077) != 0 && !as_target)
                bad << f.path << " is " << std::oct << mode << std::dec << (acl_of(f.path).empty() ? "" : " with an ACL")
                    << " too early; ";
            // Left behind only by a kill, or where removing it failed too.
            const bool removal_failed = failing && (call.name == "unlinkat" || call.name == "unlink" || every_later);
            if (!killed && !removal_failed) bad << f.path << " left behind; ";
        } else {
            bad << f.path << " should not be there; ";
        }
    }
    if (w != Way::rescue) {
        if (!target) {
            bad << "SCREEN.ANS is gone; ";
        } else if (target->content != want.old_content && target->content != want.new_content) {
            // Only written in place, and only with the old content whole in a
            // backup: where a kill leaves it, or where standard error says.
            if (w == Way::rename || whole_backups == 0)
                bad << "SCREEN.ANS is neither old nor new (" << target->content.size() << " bytes); ";
            if (!killed && named_after(run.err, "it is kept whole in ").empty())
                bad << "standard error does not say where the old content is; ";
            // One failing call leaves the rest to put the old content back.
            if (!killed && !every_later) bad << "the old content was not put back; ";
        }
        if (w == Way::in_place && (!other || !target || other->st.st_ino != target->st.st_ino))
            bad << "OTHER.ANS is no longer SCREEN.ANS; ";
    }
    if (const std::string kept = named_after(run.err, "it is kept whole in "); !kept.empty())
        if (read_file(kept) != want.old_content) bad << "the named backup " << kept << " is not whole; ";
    const std::string saved = named_after(run.err, "the drawing is saved in ");
    if (!saved.empty()) {
        const std::string path = saved.starts_with("/") ? saved : dir + "/" + saved;
        if (read_file(path) != want.rescued) lost << "the named rescue " << path << " is not the drawing; ";
    }
    if (crash_signal != 0 && w != Way::rescue) {
        if (run.signal != crash_signal) bad << "ended with signal " << run.signal << ", not " << crash_signal << "; ";
        if ((!target || target->content != want.new_content) && saved.empty())
            bad << "the drawing is neither in SCREEN.ANS nor in a rescue named on standard error: " << run.err << "; ";
    }
    // (Unless the failing call is that line's own write, or every call fails
    // from a point on.)
    if (w == Way::rescue && !killed && !every_later && !last_call &&
        run.err.find("the drawing is saved in ") == std::string::npos &&
        run.err.find("could not be kept anywhere") == std::string::npos)
        bad << "the rescue says nothing: " << run.err << "; ";
    return bad.str();
}

// After the point, the same save or rescue again, undisturbed. `left_part_new`:
// the point left SCREEN.ANS neither old nor new.
std::string check_later(Way w, const std::string& dir, const Run& run, int rescues_before, bool left_part_new,
                        const Expected& want) {
    std::ostringstream bad;
    const int ending = w == Way::rescue ? 1 : 0;
    if (run.signal != 0 || run.status != ending) bad << "the later run ended " << run.status << ": " << run.err << "; ";
    int rescues = 0;
    bool kept_old = false;
    for (const Found& f : files_of(dir)) {
        if (f.name.ends_with(".tmp")) bad << f.path << " left after a later run; ";
        if (f.name.starts_with(".") && f.name.ends_with(".bak")) bad << f.path << " still hidden after a later run; ";
        if (f.name.starts_with("SCREEN.ANS.bak")) {
            if (f.content != want.old_content) bad << f.path << " is not the old content; ";
            kept_old = kept_old || f.content == want.old_content;
        }
        if (f.name.starts_with("glyphmere.save")) ++rescues;
        if (f.name == "SCREEN.ANS" && f.content != want.new_content) bad << "SCREEN.ANS is not the new file; ";
    }
    if (left_part_new && !kept_old) bad << "the old content a killed save left is not SCREEN.ANS.bak; ";
    if (left_part_new && run.err.find("its old content is kept in " + dir + "/SCREEN.ANS.bak") == std::string::npos)
        bad << "standard error does not say where the old content is: " << run.err << "; ";
    if (w == Way::rescue && rescues != rescues_before + 1)
        bad << rescues << " rescue files, " << rescues_before << " expected before this one; ";
    return bad.str();
}

// A rescue that a kill left whole, under its hidden name, with its length
// and checksum in it: the next rescue there gives it a name of its own.
int rescues_left(const std::string& dir, const Expected& want) {
    int n = 0;
    for (const Found& f : files_of(dir))
        if (f.name.starts_with("glyphmere.save") || (f.name.starts_with(".glyphmere.save.") && f.content == want.rescued &&
                                                    f.name.ends_with(".tmp")))
            ++n;
    return n;
}

// The drawing a crash signal's rescue must keep: the one a rescue writes.
std::string rescued_drawing(Scratch& s) {
    const std::string dir = s.prepare(Way::rescue);
    run_harness(s, dir, Way::rescue, "");
    return read_file(dir + "/glyphmere.save");
}

struct Points {
    int checked = 0;
    int drawing_lost = 0;  // points where the crash's rescue was not the drawing
    int part_new = 0;      // points that left the file neither old nor new
};

Points check_every_point(Way w, bool crash_signals) {
    Points result;
    Scratch s;
    if (!s.ready()) {
        ADD_FAILURE() << "no scratch folder";
        return result;
    }
    const std::string rescued = rescued_drawing(s);
    // Counting: the calls of an undisturbed run, and what it leaves.
    std::string dir = s.prepare(w);
    struct stat old_st {};
    stat((dir + "/SCREEN.ANS").c_str(), &old_st);
    const Run counted = run_harness(s, dir, w, "count:" + s.log_path());
    EXPECT_EQ(counted.status, w == Way::rescue ? 1 : 0) << counted.err;
    const std::vector<Call> calls = read_calls(s.log_path());
    Expected want{old_drawing(),
                  read_file(dir + (w == Way::rescue ? "/glyphmere.save" : "/SCREEN.ANS")),
                  rescued,
                  w == Way::rescue ? "" : acl_of(dir + "/SCREEN.ANS"),
                  w == Way::rescue ? geteuid() : old_st.st_uid,
                  w == Way::rescue ? getegid() : old_st.st_gid};
    EXPECT_EQ(want.rescued.empty(), false) << "the rescue of the drawing, undisturbed";
    if (w != Way::rescue) {
        struct stat new_st {};
        stat((dir + "/SCREEN.ANS").c_str(), &new_st);
        EXPECT_EQ(new_st.st_ino == old_st.st_ino, w == Way::in_place) << "the save went the other way";
    }
    EXPECT_FALSE(want.new_content.empty());
    EXPECT_NE(want.new_content, want.old_content);
    EXPECT_GT(calls.size(), 10u) << "the shim saw the calls";

    int failures = 0;
    for (std::size_t i = 1; i <= calls.size(); ++i) {
        const Call& call = calls[i - 1];
        const std::string n = std::to_string(i);
        struct Point {
            std::string shim;
            bool failing;  // fails a call
            int crash;     // the crash signal raised, or 0
        };
        // The shim's instructions for this point.
        std::vector<Point> points_here;
        if (crash_signals) {
            for (const int sig : {SIGSEGV, SIGABRT}) points_here.push_back({"signal:" + n + ":" + std::to_string(sig), false, sig});
        } else {
            points_here = {{"before:" + n, false, 0}, {"after:" + n, false, 0}};
            if (call.bytes) points_here.push_back({"half:" + n, false, 0});
            for (const int e : {EIO, ENOSPC, EDQUOT}) points_here.push_back({"fail:" + n + ":" + std::to_string(e), true, 0});
            points_here.push_back({"fail-from:" + n + ":" + std::to_string(EIO), true, 0});
        }
        for (const Point& p : points_here) {
            dir = s.prepare(w);
            const Run run = run_harness(s, dir, w, p.shim);
            std::ostringstream lost;
            std::string problem = check_point(w, dir, run, call, p.failing, p.shim.starts_with("fail-from"),
                                              i == calls.size(), p.crash, want, lost);
            if (!lost.str().empty()) {
                ++result.drawing_lost;
                problem += lost.str();
            }
            if (problem.empty()) {
                const int before = rescues_left(dir, want);
                const std::string now = read_file(dir + "/SCREEN.ANS");
                const bool part_new = w != Way::rescue && now != want.old_content && now != want.new_content;
                result.part_new += part_new ? 1 : 0;
                problem = check_later(w, dir, run_harness(s, dir, w, ""), before, part_new, want);
            }
            ++result.checked;
            if (!problem.empty() && ++failures <= 20)
                ADD_FAILURE() << way_name(w) << ", " << p.shim << " (call " << i << ", " << call.name << "): " << problem;
        }
    }
    std::printf("%s: %zu file calls, %d %s checked, %d left the file part new\n", way_name(w), calls.size(),
                result.checked, crash_signals ? "crash signals" : "crash points", result.part_new);
    return result;
}

TEST(CrashPoints, SaveRenamedOverTheOldFile) { EXPECT_GT(check_every_point(Way::rename, false).checked, 0); }
TEST(CrashPoints, SaveWrittenInPlace) {
    const Points p = check_every_point(Way::in_place, false);
    EXPECT_GT(p.checked, 0);
    EXPECT_GT(p.part_new, 0) << "kills that leave the file part new, for the next save to name its old content";
}
TEST(CrashPoints, Rescue) { EXPECT_GT(check_every_point(Way::rescue, false).checked, 0); }

// A crash signal at each file call of a save, both ways: the drawing is in
// the file or in a rescue the user is told of.
TEST(CrashPoints, CrashSignalsDuringASave) {
    for (const Way w : {Way::rename, Way::in_place}) {
        const Points p = check_every_point(w, true);
        EXPECT_GT(p.checked, 0);
        EXPECT_EQ(p.drawing_lost, 0);
    }
}

}  // namespace
