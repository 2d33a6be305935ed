// What a save keeps besides the drawing: every name a file has, its owner and
// group, its place in a folder that takes no new file, and the old content
// whenever the disk fills part way; and what it clears away: temporary files
// of saves that were killed. Each save runs in a scenario, some of them as an
// unprivileged user.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ansi/encoder.h"
#include "ansi/writer.h"
#include "disk/file_out.h"
#include "editor/drawing.h"
#include "files.h"
#include "script_keys.h"
#include "scenario.h"
#include "screen_setup.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;
const std::string old_drawing = "\x1b[1;31mthe old drawing\r\n";

// The drawing paint_pattern puts in rows 3-24, as a save with the cursor on
// the last of them writes it.
std::string new_drawing() {
    SgrState state = fresh_sgr_state();
    std::string out;
    for (int row = 3; row <= 24; ++row) {
        BufferLine line;
        for (int col = 1; col <= 80; ++col)
            line[col - 1] = Cell{static_cast<std::uint8_t>('a' + (row * 3 + col) % 26),
                                 static_cast<Attr>((row * 11 + col) & 0xFF)};
        std::uint8_t bytes[max_line_bytes];
        out.append(reinterpret_cast<const char*>(bytes), encode_line(state, line, wwiv_off, bytes));
    }
    return out;
}

// The keys of one save of the typed name without WWIV codes; a failed save
// takes one more key, for the error box.
std::vector<KeyCode> save_keys(const std::string& name, bool fails) {
    return keys(std::vector<KeyCode>{'y'}, std::vector<KeyCode>(10, key::backspace), typed(name),
                std::vector<KeyCode>{key::enter, 'n'}, fails ? std::vector<KeyCode>{key::enter} : std::vector<KeyCode>{});
}

void save_pattern() {
    fresh_start();
    paint_pattern(3, 24);
    cur_y = 21;  // lines 0-21: the rows painted
    save_ansi();
}

bool error_box_shown(const ScenarioResult& r) {
    for (const ScreenImage& s : r.waits)
        if (row_text(s, 15, 20, 16) == "Drive not ready!") return true;
    return false;
}

// Takes the child down to the unprivileged user, where the tests run as
// root; otherwise it already is one.
void become_unprivileged() {
    if (geteuid() != 0) return;
    ASSERT_EQ(setgroups(0, nullptr), 0);
    ASSERT_EQ(setresgid(nobody, nobody, nobody), 0);
    ASSERT_EQ(setresuid(nobody, nobody, nobody), 0);
}

void write_file(const std::string& path, const std::string& content, mode_t mode) {
    std::ofstream(path, std::ios::binary) << content;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// What stat says of a path: "ino nlink uid:gid mode", or "missing".
std::string facts(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return "missing";
    char s[96];
    std::snprintf(s, sizeof s, "%lu %lu %u:%u %04o", static_cast<unsigned long>(st.st_ino),
                  static_cast<unsigned long>(st.st_nlink), st.st_uid, st.st_gid, st.st_mode & 07777);
    return s;
}

// The names in a folder, sorted, space separated.
std::string listing(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

// Which of the two drawings a file holds, byte for byte, or how long it is.
std::string which(const std::string& content) {
    if (content == old_drawing) return "old";
    if (content == new_drawing()) return "new";
    return "neither (" + std::to_string(content.size()) + " bytes: " + content.substr(0, 40) + ")";
}

// Scenario files the child writes to report what it found.
void report(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }

TEST(SaveKeeps, EveryNameOfAHardLinkedFile) {
    const auto r = run_scenario(save_keys("screen.ans", false), [] {
        write_file("SCREEN.ANS", old_drawing, 0640);
        ASSERT_EQ(link("SCREEN.ANS", "OTHER.ANS"), 0);
        const std::string before = facts("SCREEN.ANS");
        save_pattern();
        report("same.txt", before == facts("SCREEN.ANS") ? "same" : before + " -> " + facts("SCREEN.ANS"));
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_FALSE(error_box_shown(r));
    EXPECT_EQ(which(file_of(r, "SCREEN.ANS")), "new");
    EXPECT_EQ(which(file_of(r, "OTHER.ANS")), "new") << "the other name has the new drawing too";
    EXPECT_EQ(file_of(r, "same.txt"), "same") << "the same file, links, owner and bits";
    EXPECT_EQ(r.files.size(), 3u) << "nothing left beside it";
}

TEST(SaveKeeps, TheOwnerAndGroupOfAnotherUsersFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to hold files of two users";
    struct Case {
        const char* what;
        uid_t owner;        // of the file
        bool unprivileged;  // the saver
    };
    const Case cases[] = {
        {"root saving another user's file gives the new file that owner", nobody, false},
        {"a user who cannot give the owner away writes the file in place", 0, true},
    };
    for (const Case& c : cases) {
        const auto r = run_scenario(save_keys("screen.ans", false), [c] {
            ASSERT_EQ(chmod(".", 0777), 0);
            write_file("SCREEN.ANS", old_drawing, c.owner == 0 ? 0666 : 0640);
            ASSERT_EQ(chown("SCREEN.ANS", c.owner, c.owner), 0);
            const std::string before = facts("SCREEN.ANS");
            if (c.unprivileged) become_unprivileged();
            save_pattern();
            const std::string after = facts("SCREEN.ANS");
            // The file is the same one only where it was written in place.
            report("facts.txt", before.substr(before.find(' ')) + (c.unprivileged == (before == after) ? "" : " moved") +
                                    " | " + after.substr(after.find(' ')));
        });
        ASSERT_TRUE(r.body_returned) << c.what << ": " << r.err;
        EXPECT_FALSE(error_box_shown(r)) << c.what;
        EXPECT_EQ(which(file_of(r, "SCREEN.ANS")), "new") << c.what;
        const std::string was = c.owner == 0 ? " 1 0:0 0666" : " 1 65534:65534 0640";
        EXPECT_EQ(file_of(r, "facts.txt"), was + " | " + was) << c.what;
        EXPECT_EQ(r.files.size(), 2u) << c.what << ": nothing left beside it";
    }
}

TEST(SaveKeeps, AFileInAFolderThatTakesNoNewFile) {
    struct Case {
        const char* what;
        bool backup_possible;  // the temporary folder takes the copy of the old content
    };
    for (const Case c : {Case{"written in place, the old content kept aside meanwhile", true},
                         Case{"nowhere to keep the old content: nothing is written", false}}) {
        const auto r = run_scenario(save_keys("ro/screen.ans", !c.backup_possible), [c] {
            ASSERT_EQ(chmod(".", 0777), 0);
            fs::create_directory("RO");
            fs::create_directory("TMP");
            write_file("RO/SCREEN.ANS", old_drawing, 0666);
            ASSERT_EQ(chmod("RO", 0555), 0);
            ASSERT_EQ(chmod("TMP", c.backup_possible ? 0777 : 0555), 0);
            setenv("TMPDIR", (fs::current_path() / "TMP").c_str(), 1);
            const std::string before = facts("RO/SCREEN.ANS");
            become_unprivileged();
            save_pattern();
            report("content.bin", read_file("RO/SCREEN.ANS"));
            report("after.txt", (before == facts("RO/SCREEN.ANS") ? "same file | " : "another file | ") +
                                    listing("RO") + " | " + listing("TMP"));
        });
        ASSERT_TRUE(r.body_returned) << c.what << ": " << r.err;
        EXPECT_EQ(error_box_shown(r), !c.backup_possible) << c.what;
        EXPECT_EQ(which(file_of(r, "content.bin")), c.backup_possible ? "new" : "old") << c.what;
        EXPECT_EQ(file_of(r, "after.txt"), "same file | SCREEN.ANS | ") << c.what;
    }
}

// Makes DISK a folder on which writes fail once a few kilobytes are used: a
// small tmpfs of the child's own where mounting is allowed, otherwise a
// file size limit for the whole child (its writes fail with EFBIG).
void small_disk() {
    fs::create_directory("DISK");
    const bool mounted = unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                         mount("tmpfs", "DISK", "tmpfs", 0, "size=8k") == 0;
    if (mounted) return;
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

TEST(SaveKeeps, TheOldFileWhenTheDiskFillsEitherWay) {
    struct Case {
        const char* what;
        bool linked;  // a hard link makes the save write in place
    };
    for (const Case c : {Case{"a new file renamed over the old", false}, Case{"written in place", true}}) {
        const auto r = run_scenario(save_keys("disk/screen.ans", true), [c] {
            small_disk();
            write_file("DISK/SCREEN.ANS", old_drawing, 0644);
            if (c.linked) {
                ASSERT_EQ(link("DISK/SCREEN.ANS", "DISK/OTHER.ANS"), 0);
            }
            const std::string before = facts("DISK/SCREEN.ANS");
            save_pattern();
            report("content.bin", read_file("DISK/SCREEN.ANS"));
            report("other.bin", c.linked ? read_file("DISK/OTHER.ANS") : old_drawing);
            report("after.txt", (before == facts("DISK/SCREEN.ANS") ? "same file | " : "another file | ") +
                                    listing("DISK"));
        });
        ASSERT_TRUE(r.body_returned) << c.what << ": " << r.err;
        EXPECT_TRUE(error_box_shown(r)) << c.what;
        EXPECT_EQ(which(file_of(r, "content.bin")), "old") << c.what << ": byte for byte";
        EXPECT_EQ(which(file_of(r, "other.bin")), "old") << c.what;
        EXPECT_EQ(file_of(r, "after.txt"), c.linked ? "same file | OTHER.ANS SCREEN.ANS" : "same file | SCREEN.ANS")
            << c.what << ": nothing left beside it";
    }
}

TEST(SaveKeeps, NoFileWithoutAWriteBitEvenForRoot) {
    for (const mode_t mode : {0444, 0400}) {
        const auto r = run_scenario(save_keys("screen.ans", true), [mode] {
            write_file("SCREEN.ANS", old_drawing, mode);
            save_pattern();
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_TRUE(error_box_shown(r)) << std::oct << mode;
        EXPECT_EQ(which(file_of(r, "SCREEN.ANS")), "old") << std::oct << mode;
        EXPECT_EQ(r.files.size(), 1u) << std::oct << mode;
    }
}

// The sweep a save makes of its folder: what killed saves and rescues of
// this user left for this very name, and nothing else.
TEST(SaveClears, OnlyItsOwnTemporaryFilesOfSavesWhoseProcessIsGone) {
    // A drawing a rescue killed just before it took its name left whole, and
    // its hidden name's length and checksum.
    const std::string drawing = "\x1b[1;37;40mrescued\r\n";
    const auto sum = checksum(0, reinterpret_cast<const std::uint8_t*>(drawing.data()), drawing.size());
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", sum);
    const std::string check = std::to_string(drawing.size()) + "-" + hex;
    const bool root = geteuid() == 0;
    const auto r = run_scenario(save_keys("screen.ans", false), [&] {
        const pid_t gone = fork();
        if (gone == 0) std::_Exit(0);
        ASSERT_GT(gone, 0);
        ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
        const std::string dead = std::to_string(gone), live = std::to_string(getppid());
        struct Left {
            std::string name, content;
            bool others;  // another user's
        };
        const Left left[] = {
            {".SCREEN.ANS." + dead + ".k3J9xQ2a.tmp", "part of a killed save", false},
            {".SCREEN.ANS." + dead + ".k3J9xQ2b.tmp", "another user's", true},
            {".SCREEN.ANS." + live + ".k3J9xQ2a.tmp", "a save still going on", false},
            {".SCREEN.ANS." + dead + ".k3J9xQ2a.bak", "the old content of a save in place", false},
            {".OTHER.ANS." + dead + ".k3J9xQ2a.tmp", "another name's", false},
            {".SCREEN.ANS.2024.12.tmp", "not a name a save makes", false},
            {".notes.2024.12.tmp", "the user's own notes", false},
            {".glyphmere.save." + dead + ".k3J9xQ2a." + check + ".tmp", drawing, false},
            {".glyphmere.save." + dead + ".k3J9xQ2b." + check + ".tmp", drawing.substr(0, 10), false},
            {".glyphmere.save." + dead + ".k3J9xQ2c." + check + ".tmp", "\x1b[1;37;40mRESCUED\r\n", false},
        };
        for (const Left& l : left) {
            write_file(l.name, l.content, 0644);
            if (l.others && root) {
                ASSERT_EQ(chown(l.name.c_str(), nobody, nobody), 0);
            }
        }
        save_pattern();
        report("dead.txt", dead);
        report("live.txt", live);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    const std::string dead = file_of(r, "dead.txt"), live = file_of(r, "live.txt");
    EXPECT_EQ(which(file_of(r, "SCREEN.ANS")), "new");
    std::vector<std::string> names;
    for (const auto& [name, content] : r.files) names.push_back(name);
    std::vector<std::string> expected = {
        ".SCREEN.ANS." + live + ".k3J9xQ2a.tmp",
        ".SCREEN.ANS." + dead + ".k3J9xQ2a.bak",
        ".OTHER.ANS." + dead + ".k3J9xQ2a.tmp",
        ".SCREEN.ANS.2024.12.tmp",
        ".notes.2024.12.tmp",
        "SCREEN.ANS", "dead.txt", "live.txt",
        // The whole rescued drawing gets its name; the partial one and the
        // one whose content does not match its checksum go.
        "glyphmere.save"};
    // Only root can leave a file of another user's here; a user's own goes.
    if (root) expected.push_back(".SCREEN.ANS." + dead + ".k3J9xQ2b.tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(file_of(r, "glyphmere.save"), drawing);
}

}  // namespace
