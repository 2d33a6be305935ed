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
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ansi/encoder.h"
#include "ansi/writer.h"
#include "shell/rescue.h"
#include "disk/file_out.h"
#include "disk/leftovers.h"
#include "ansi/reader.h"
#include "editor/drawing.h"
#include "screen/frontend.h"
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

void save_pattern(Drawing& d) {
    fresh_start(d);
    paint_pattern(3, 24);
    d.cur_y = 21;  // lines 0-21: the rows painted
    save_ansi(d);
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
    const auto r = run_scenario(save_keys("SCREEN.ANS", false), [](Drawing& d) {
        write_file("SCREEN.ANS", old_drawing, 0640);
        ASSERT_EQ(link("SCREEN.ANS", "OTHER.ANS"), 0);
        const std::string before = facts("SCREEN.ANS");
        save_pattern(d);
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
        const auto r = run_scenario(save_keys("SCREEN.ANS", false), [c](Drawing& d) {
            ASSERT_EQ(chmod(".", 0777), 0);
            write_file("SCREEN.ANS", old_drawing, c.owner == 0 ? 0666 : 0640);
            ASSERT_EQ(chown("SCREEN.ANS", c.owner, c.owner), 0);
            const std::string before = facts("SCREEN.ANS");
            if (c.unprivileged) become_unprivileged();
            save_pattern(d);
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
        bool tmpdir_takes_it;  // $TMPDIR takes the copy of the old content
        bool tmp_takes_it;     // and /tmp, where $TMPDIR does not
    };
    const Case cases[] = {
        {"written in place, the old content kept in $TMPDIR meanwhile", true, true},
        {"where $TMPDIR takes none, /tmp does", false, true},
        {"nowhere to keep the old content: nothing is written", false, false},
    };
    for (const Case& c : cases) {
        const bool backup_possible = c.tmpdir_takes_it || c.tmp_takes_it;
        const auto r = run_scenario(save_keys("RO/SCREEN.ANS", !backup_possible), [c](Drawing& d) {
            ASSERT_EQ(chmod(".", 0777), 0);
            fs::create_directory("RO");
            fs::create_directory("TMP");
            write_file("RO/SCREEN.ANS", old_drawing, 0666);
            ASSERT_EQ(chmod("RO", 0555), 0);
            ASSERT_EQ(chmod("TMP", c.tmpdir_takes_it ? 0777 : 0555), 0);
            setenv("TMPDIR", (fs::current_path() / "TMP").c_str(), 1);
            // A /tmp that takes nothing, in a mount namespace of the child's own.
            if (!c.tmp_takes_it &&
                !(unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                  mount("tmpfs", "/tmp", "tmpfs", MS_RDONLY, "size=4k") == 0)) {
                report("after.txt", "cannot mount a read-only /tmp here");
                return;
            }
            const std::string before = facts("RO/SCREEN.ANS");
            become_unprivileged();
            save_pattern(d);
            report("content.bin", read_file("RO/SCREEN.ANS"));
            report("after.txt", (before == facts("RO/SCREEN.ANS") ? "same file | " : "another file | ") +
                                    listing("RO") + " | " + listing("TMP"));
            report("tmp.txt", fs::exists("/tmp/glyphmere-" + std::to_string(geteuid())) ? "own folder left" : "");
            // So that the scenario's folder can go, for a user who is not root too.
            chmod("RO", 0755);
        });
        ASSERT_TRUE(r.body_returned) << c.what << ": " << r.err;
        if (file_of(r, "after.txt").starts_with("cannot")) {
            std::printf("skipped: %s (%s)\n", c.what, file_of(r, "after.txt").c_str());
            continue;
        }
        EXPECT_EQ(error_box_shown(r), !backup_possible) << c.what;
        EXPECT_EQ(which(file_of(r, "content.bin")), backup_possible ? "new" : "old") << c.what;
        EXPECT_EQ(file_of(r, "after.txt"), "same file | SCREEN.ANS | ") << c.what;
        EXPECT_EQ(file_of(r, "tmp.txt"), "") << c.what << ": the folder that held the copy is gone with it";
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
        const auto r = run_scenario(save_keys("DISK/SCREEN.ANS", true), [c](Drawing& d) {
            small_disk();
            write_file("DISK/SCREEN.ANS", old_drawing, 0644);
            if (c.linked) {
                ASSERT_EQ(link("DISK/SCREEN.ANS", "DISK/OTHER.ANS"), 0);
            }
            const std::string before = facts("DISK/SCREEN.ANS");
            save_pattern(d);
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
        const auto r = run_scenario(save_keys("SCREEN.ANS", true), [mode](Drawing& d) {
            write_file("SCREEN.ANS", old_drawing, mode);
            save_pattern(d);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_TRUE(error_box_shown(r)) << std::oct << mode;
        EXPECT_EQ(which(file_of(r, "SCREEN.ANS")), "old") << std::oct << mode;
        EXPECT_EQ(r.files.size(), 1u) << std::oct << mode;
    }
}

// ---- links the kernel judges ----------------------------------------------------

// Turns one of the kernel's protections in sticky world-writable folders
// (fs.protected_symlinks, fs.protected_regular: on in every distribution but
// off on some build machines) on for one test, as root, and back as it was
// after it.
class KernelProtection {
public:
    explicit KernelProtection(const char* path) : path_(path) {
        was_ = read_file(path_);
        if (was_.starts_with("1")) {
            on_ = true;
        } else if (geteuid() == 0 && !was_.empty()) {
            std::ofstream(path_) << "1\n";
            on_ = read_file(path_).starts_with("1");
            changed_ = on_;
        }
    }
    ~KernelProtection() {
        if (changed_) std::ofstream(path_) << was_;
    }
    bool on() const { return on_; }

private:
    const char* path_;
    std::string was_;
    bool on_ = false, changed_ = false;
};

TEST(SaveFollows, ALinkOnlyWhereTheKernelWouldFollowIt) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a link of another user's";
    KernelProtection protect("/proc/sys/fs/protected_symlinks");
    if (!protect.on()) GTEST_SKIP() << "the kernel's protection of links (fs.protected_symlinks) cannot be turned on";
    struct Case {
        const char* what;
        bool planted;   // the link belongs to another user than the saver
        bool dangling;  // it points to a file that is not there yet
        const char* after;
    };
    const Case cases[] = {
        {"another user's link to the saver's file is not followed", true, false, "precious | no new file"},
        {"another user's dangling link makes no file where it points", true, true, "precious | no new file"},
        {"the saver's own link in the same folder is followed", false, false, "new | no new file"},
        {"and so is the saver's own dangling link", false, true, "precious | new file: new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run_scenario(save_keys("SHARED/SCREEN.ANS", c.planted), [c](Drawing& d) {
            // A folder anyone may add to, such as /tmp.
            fs::create_directory("SHARED");
            ASSERT_EQ(chmod("SHARED", 01777), 0);
            write_file("precious", old_drawing, 0644);
            const std::string to = (fs::current_path() / (c.dangling ? "made-by-link" : "precious")).string();
            fs::create_symlink(to, "SHARED/SCREEN.ANS");
            if (c.planted) {
                ASSERT_EQ(lchown("SHARED/SCREEN.ANS", nobody, nobody), 0);
            }
            save_pattern(d);
            const std::string made = fs::exists("made-by-link") ? "new file: " + which(read_file("made-by-link"))
                                                                : "no new file";
            report("after.txt", (which(read_file("precious")) == "old" ? "precious" : which(read_file("precious"))) +
                                    " | " + made);
            report("shared.txt", listing("SHARED"));
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(error_box_shown(r), c.planted);
        EXPECT_EQ(file_of(r, "after.txt"), c.after);
        EXPECT_EQ(file_of(r, "shared.txt"), "SCREEN.ANS") << "the link stays, nothing beside it";
    }
}

// Another user's file that the kernel would not let a shell's `>>` open
// (fs.protected_regular: a file in a shared sticky folder that is neither
// the folder owner's nor the opener's) is no file a save may write into or
// replace; found past case, such a file is passed over for the name as typed.
TEST(SaveOpens, AFileInASharedFolderOnlyAsTheKernelAllows) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to plant a file of another user's";
    KernelProtection protect("/proc/sys/fs/protected_regular");
    if (!protect.on()) GTEST_SKIP() << "the kernel's protection of files (fs.protected_regular) cannot be turned on";
    struct Case {
        const char* what;
        const char* planted;  // the name another user's file has in the shared folder
        bool fails;
        const char* after;    // the planted file, and SCREEN.ANS as the saver finds it
    };
    const Case cases[] = {
        {"another user's file under the name is refused", "SCREEN.ANS", true, "old | old"},
        {"another user's file matching past case is passed over", "Screen.ans", false, "old | new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run_scenario(save_keys("SHARED/SCREEN.ANS", c.fails), [c](Drawing& d) {
            fs::create_directory("SHARED");
            ASSERT_EQ(chmod("SHARED", 01777), 0);
            const std::string planted = std::string("SHARED/") + c.planted;
            write_file(planted, old_drawing, 0666);
            ASSERT_EQ(chown(planted.c_str(), nobody, nobody), 0);
            save_pattern(d);
            report("after.txt", which(read_file(planted)) + " | " + which(read_file("SHARED/SCREEN.ANS")));
            report("facts.txt", facts(planted).substr(facts(planted).find(' ') + 1));
            report("shared.txt", listing("SHARED"));
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(error_box_shown(r), c.fails);
        EXPECT_EQ(file_of(r, "after.txt"), c.after);
        EXPECT_EQ(file_of(r, "facts.txt"), "1 65534:65534 0666") << "the planted file is as it was";
        EXPECT_EQ(file_of(r, "shared.txt"), c.fails ? "SCREEN.ANS" : std::string("SCREEN.ANS ") + c.planted)
            << "nothing else left there";
    }
}

// ---- what the new file keeps ------------------------------------------------------

// The bytes of a POSIX ACL as the kernel keeps it in system.posix_acl_access:
// a version, then (tag, permissions, id) for each entry, in tag then id order.
std::string acl_bytes(const std::vector<std::array<unsigned, 3>>& entries) {
    std::string out;
    const auto put = [&out](unsigned v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return out;
}

std::string attribute(const char* path, const char* name) {
    char value[4096];
    const ssize_t n = getxattr(path, name, value, sizeof value);
    return n < 0 ? "<none>" : std::string(value, static_cast<std::size_t>(n));
}

TEST(SaveKeeps, AclsAndExtendedAttributes) {
    // u::rw-,u:2001:r--,g::---,g:2004:rw-,m::rw-,o::r--
    constexpr unsigned user_obj = 1, user = 2, group_obj = 4, group = 8, mask = 0x10, other = 0x20, none = ~0u;
    const std::string acl = acl_bytes({{user_obj, 6, none}, {user, 4, 2001}, {group_obj, 0, none}, {group, 6, 2004},
                                       {mask, 6, none}, {other, 4, none}});
    // default:u:2001:rw-,default:g::r--,default:m::rw-,default:o::---, given by a folder
    const std::string folder_acl =
        acl_bytes({{user_obj, 6, none}, {user, 6, 2001}, {group_obj, 4, none}, {mask, 6, none}, {other, 0, none}});
    struct Case {
        const char* what;
        bool unprivileged;    // the saver is the file's owner, not root
        bool foreign_attr;    // an attribute only root may give a file (security.*)
        bool in_place;        // so the file stays the same one
        bool has_acl;         // the old file has the ACL above, else none
        bool folder_default;  // the folder gives new files an ACL (a default ACL)
    };
    const Case cases[] = {
        {"the new file gets the ACL and the user attribute", false, false, false, true, false},
        {"an attribute the new file cannot be given keeps the file, written in place", true, true, true, true, false},
        {"the folder's default ACL is not given to the new file of one that had none", false, false, false, false,
         true},
        {"nor does it change the ACL the old file had", false, false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if ((c.unprivileged || c.foreign_attr) && geteuid() != 0) {
            std::printf("skipped: %s (needs root to set it up)\n", c.what);
            continue;
        }
        const auto r = run_scenario(save_keys("SCREEN.ANS", false), [c, acl, folder_acl](Drawing& d) {
            ASSERT_EQ(chmod(".", 0777), 0);
            write_file("SCREEN.ANS", old_drawing, 0664);
            if (c.unprivileged) {
                ASSERT_EQ(chown("SCREEN.ANS", nobody, nobody), 0);
            }
            if ((c.has_acl && setxattr("SCREEN.ANS", "system.posix_acl_access", acl.data(), acl.size(), 0) != 0) ||
                (c.folder_default &&
                 setxattr(".", "system.posix_acl_default", folder_acl.data(), folder_acl.size(), 0) != 0) ||
                setxattr("SCREEN.ANS", "user.note", "moon", 4, 0) != 0) {
                report("after.txt", std::string("no ACLs here: ") + std::strerror(errno));
                return;
            }
            if (c.foreign_attr) {
                ASSERT_EQ(setxattr("SCREEN.ANS", "security.glyphmere-test", "x", 1, 0), 0);
            }
            const std::string before = facts("SCREEN.ANS");
            if (c.unprivileged) become_unprivileged();
            save_pattern(d);
            const std::string after = facts("SCREEN.ANS");
            const auto owner_and_mode = [](const std::string& f) { return f.substr(f.find(' ', f.find(' ') + 1) + 1); };
            report("after.txt", (before == after ? std::string("same file") : std::string("renamed over")) + " | " +
                                    owner_and_mode(after));
            report("before.txt", owner_and_mode(before));
            report("acl.bin", attribute("SCREEN.ANS", "system.posix_acl_access"));
            report("note.txt", attribute("SCREEN.ANS", "user.note"));
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        if (file_of(r, "after.txt").starts_with("no ACLs here")) GTEST_SKIP() << file_of(r, "after.txt");
        EXPECT_FALSE(error_box_shown(r));
        EXPECT_EQ(which(file_of(r, "SCREEN.ANS")), "new");
        // Whoever runs the tests owns the file, unless it was given away.
        const std::string was = file_of(r, "before.txt");
        EXPECT_EQ(was.substr(was.find(' ') + 1), "0664");
        EXPECT_EQ(file_of(r, "after.txt"), std::string(c.in_place ? "same file" : "renamed over") + " | " + was);
        if (c.has_acl)
            EXPECT_EQ(file_of(r, "acl.bin") == acl, true) << "the named entries and the group's none stay";
        else
            EXPECT_EQ(file_of(r, "acl.bin"), "<none>") << "user 2001 of the folder's ACL may not read it";
        EXPECT_EQ(file_of(r, "note.txt"), "moon");
        EXPECT_EQ(r.files.size(), 5u) << "nothing left beside it";
    }
}

// ---- hidden names ------------------------------------------------------------------

TEST(HiddenNames, CannotBeTakenAheadByAnotherUser) {
    // Every name the old numbered scheme would try, made ahead by another
    // user (where the tests can be root) for a save's new file and a rescue.
    const auto r = run_scenario(save_keys("SCREEN.ANS", false), [](Drawing& d) {
        ASSERT_EQ(chmod(".", 01777), 0);
        const std::string pid = std::to_string(getpid());
        for (int n = 0; n < 100; ++n)
            for (const std::string& name : {".SCREEN.ANS." + pid + "." + std::to_string(n) + ".tmp",
                                            ".glyphmere.save." + pid + "." + std::to_string(n) + ".tmp"}) {
                write_file(name, "", 0644);
                if (geteuid() == 0) {
                    ASSERT_EQ(chown(name.c_str(), nobody, nobody), 0);
                }
            }
        save_pattern(d);
        install_rescue(d);
        keep_rescue_copy();
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_FALSE(error_box_shown(r));
    EXPECT_EQ(which(file_of(r, "SCREEN.ANS")), "new");
    EXPECT_NE(file_of(r, "glyphmere.save"), "<no file>");
    EXPECT_EQ(r.files.size(), 202u) << "the two files and the 200 made ahead";
}

TEST(HiddenNames, AreFreshEachTimeAndPrivate) {
    const auto r = run_scenario({}, [] {
        umask(0);
        const int dir = open_folder("");
        std::string names;
        for (int i = 0; i < 3; ++i) {
            char name[name_bytes];
            const int fd = create_hidden(dir, "SCREEN.ANS", ".tmp", name);
            ASSERT_GE(fd, 0);
            close(fd);
            names += std::string(name) + " " + facts(name).substr(facts(name).rfind(' ') + 1) + "\n";
        }
        report("names.txt", names);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    std::vector<std::string> names;
    std::istringstream in(file_of(r, "names.txt"));
    for (std::string name, mode; in >> name >> mode;) {
        EXPECT_EQ(mode, "0600") << name << ": whatever the umask";
        // .SCREEN.ANS.PID.RANDOM.tmp, RANDOM eight letters and digits.
        const std::string pid = name.substr(12, name.find('.', 12) - 12);
        const std::string random = name.substr(12 + pid.size() + 1, name.size() - 12 - pid.size() - 1 - 4);
        EXPECT_TRUE(name.starts_with(".SCREEN.ANS.") && name.ends_with(".tmp")) << name;
        EXPECT_TRUE(!pid.empty() && std::all_of(pid.begin(), pid.end(), ::isdigit)) << name;
        EXPECT_TRUE(random.size() == 8 && std::all_of(random.begin(), random.end(), ::isalnum)) << name;
        names.push_back(random);
    }
    ASSERT_EQ(names.size(), 3u);
    EXPECT_NE(names[0], names[1]);
    EXPECT_NE(names[1], names[2]);
}

TEST(SaveKeeps, AFileTooBigToBackUpBesideItselfBacksUpInTheTemporaryFolder) {
    const auto r = run_scenario(save_keys("DISK/SCREEN.ANS", false), [](Drawing& d) {
        fs::create_directory("DISK");
        fs::create_directory("TMP");
        const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             mount("tmpfs", "DISK", "tmpfs", 0, "size=64k") == 0;
        if (!mounted) {
            report("after.txt", "cannot mount a small disk here");
            return;
        }
        setenv("TMPDIR", (fs::current_path() / "TMP").c_str(), 1);
        // 40 KB of old drawing on a 64 KB disk: no room for a second copy.
        write_file("DISK/SCREEN.ANS", std::string(40000, 'o'), 0644);
        ASSERT_EQ(link("DISK/SCREEN.ANS", "DISK/OTHER.ANS"), 0);
        save_pattern(d);
        report("content.bin", read_file("DISK/SCREEN.ANS"));
        report("after.txt", listing("DISK") + " | " + listing("TMP"));
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    if (file_of(r, "after.txt").starts_with("cannot")) GTEST_SKIP() << file_of(r, "after.txt");
    EXPECT_FALSE(error_box_shown(r));
    EXPECT_EQ(which(file_of(r, "content.bin")), "new");
    EXPECT_EQ(file_of(r, "after.txt"), "OTHER.ANS SCREEN.ANS | ") << "and the copy of the old content is gone";
}

TEST(SaveKeeps, ASparseFileBacksUpOnlyItsData) {
    // 64 GiB with a few kilobytes of data: copied byte for byte, the backup
    // would take minutes and fill the disk.
    const auto r = run_scenario(save_keys("SCREEN.ANS", false), [](Drawing& d) {
        const int fd = open("SCREEN.ANS", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, "old", 3, 0), 3);
        ASSERT_EQ(pwrite(fd, "end", 3, (64LL << 30) - 3), 3);
        close(fd);
        ASSERT_EQ(link("SCREEN.ANS", "OTHER.ANS"), 0);
        save_pattern(d);
        struct stat st;
        stat("SCREEN.ANS", &st);
        report("after.txt", std::to_string(st.st_size) + " bytes | " + listing("."));
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_FALSE(error_box_shown(r));
    EXPECT_EQ(which(file_of(r, "SCREEN.ANS")), "new");
    EXPECT_EQ(file_of(r, "after.txt"),
              std::to_string(new_drawing().size()) + " bytes | OTHER.ANS SCREEN.ANS");
}

TEST(CopyData, CopiesDataOnlyAndStopsWhenAsked) {
    struct Case {
        const char* what;
        bool cut;  // a stop signal arrives during the copy
    };
    for (const Case c : {Case{"holes stay holes", false}, Case{"a stop ends it", true}}) {
        SCOPED_TRACE(c.what);
        const auto r = run_scenario({}, [c] {
            const int from = open("from", O_RDWR | O_CREAT | O_TRUNC, 0644);
            const std::string data(10000, 'd');
            ASSERT_EQ(pwrite(from, data.data(), data.size(), 0), 10000);
            ASSERT_EQ(pwrite(from, data.data(), data.size(), 1LL << 30), 10000);
            const int to = open("to", O_RDWR | O_CREAT | O_TRUNC, 0644);
            std::array<std::uint8_t, 4096> buf;
            static int asked = 0;
            const bool ok = copy_data(from, to, (1LL << 30) + 10000, buf,
                                      c.cut ? +[] { return ++asked > 1; } : nullptr);
            const int error = errno;
            struct stat st;
            fstat(to, &st);
            std::string same = "same";
            for (const off_t at : {0LL, 9999LL, 5000000LL, 1LL << 30, (1LL << 30) + 9999}) {
                char a = 0, b = 0;
                if (pread(from, &a, 1, at) != 1 || pread(to, &b, 1, at) != 1 || a != b) same = "differs at " + std::to_string(at);
            }
            report("result.txt", std::string(ok ? "copied" : error == EINTR ? "cut short" : std::strerror(error)) +
                                     " | " + (st.st_blocks * 512 < (1 << 20) ? "small" : "full") + " | " + same);
            close(from);
            close(to);
            // The scenario would read them back whole.
            unlink("from");
            unlink("to");
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        const std::string result = file_of(r, "result.txt");
        if (c.cut)
            EXPECT_TRUE(result.starts_with("cut short | small")) << result;
        else
            EXPECT_EQ(result, "copied | small | same");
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
    const auto r = run_scenario(save_keys("SCREEN.ANS", false), [&](Drawing& d) {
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
        save_pattern(d);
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
        ".OTHER.ANS." + dead + ".k3J9xQ2a.tmp",
        ".SCREEN.ANS.2024.12.tmp",
        ".notes.2024.12.tmp",
        "SCREEN.ANS", "dead.txt", "live.txt",
        // The old content a killed save in place left gets a name of its own.
        "SCREEN.ANS.bak",
        // The whole rescued drawing gets its name; the partial one and the
        // one whose content does not match its checksum go.
        "glyphmere.save"};
    // Only root can leave a file of another user's here; a user's own goes.
    if (root) expected.push_back(".SCREEN.ANS." + dead + ".k3J9xQ2b.tmp");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(file_of(r, "glyphmere.save"), drawing);
    EXPECT_EQ(file_of(r, "SCREEN.ANS.bak"), "the old content of a save in place");
}

// A shared temporary folder can hold thousands of names: a save never lists
// it, only this user's own folder there, where its saves keep what they
// put in a temporary folder.
TEST(SaveClears, InTheTemporaryFolderOnlyItsOwnFolderThere) {
    const auto r = run_scenario(save_keys("SCREEN.ANS", false), [](Drawing& d) {
        const pid_t gone = fork();
        if (gone == 0) std::_Exit(0);
        ASSERT_GT(gone, 0);
        ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
        const std::string stale = ".SCREEN.ANS." + std::to_string(gone) + ".k3J9xQ2a.tmp";
        fs::create_directory("TMP");
        setenv("TMPDIR", (fs::current_path() / "TMP").c_str(), 1);
        const std::string own = "TMP/glyphmere-" + std::to_string(geteuid());
        fs::create_directory(own);
        ASSERT_EQ(chmod(own.c_str(), 0700), 0);
        write_file("TMP/" + stale, "not looked for here", 0600);
        write_file(own + "/" + stale, "part of a killed save's copy", 0600);
        save_pattern(d);
        report("after.txt", listing("TMP") + " | " + listing(own));
        report("stale.txt", stale);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(file_of(r, "after.txt"),
              file_of(r, "stale.txt") + " glyphmere-" + std::to_string(geteuid()) + " | ");
}

// ---- what killed saves in place left ----------------------------------------------

// A save in place killed part way leaves the file part new and the whole old
// content hidden beside it; the next save, load or rescue in that folder
// gives each such copy of a gone process a name of its own and says where,
// and one whose content is already there goes instead.
TEST(KilledSaves, LeaveTheOldContentToTheNextSaveLoadOrRescueUnderANameOfItsOwn) {
    struct Caller {
        const char* what;
        std::vector<KeyCode> keys;
        std::function<void(Drawing&)> run;
    };
    const Caller callers[] = {
        {"a save", save_keys("SCREEN.ANS", false), [](Drawing& d) { save_pattern(d); }},
        {"a load", keys(std::vector<KeyCode>(10, key::backspace), typed("other.ans"), std::vector<KeyCode>{key::enter}),
         [](Drawing& d) { load_ansi(d); }},
        {"a rescue", {}, [](Drawing& d) {
             fresh_start(d);
             paint_pattern(3, 24);
             store_view(d);
             install_rescue(d);
             keep_rescue_copy();
             tell_where_rescue_copy_is();
         }},
        {"the call itself", {}, [](Drawing&) { report("row.txt", keep_dead_backups("").row); }},
    };
    for (const Caller& c : callers) {
        SCOPED_TRACE(c.what);
        const auto r = run_scenario(c.keys, [&c](Drawing& d) {
            const pid_t gone = fork();
            if (gone == 0) std::_Exit(0);
            ASSERT_GT(gone, 0);
            ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
            const std::string dead = std::to_string(gone), live = std::to_string(getppid());
            fs::create_directory("TMP");
            setenv("TMPDIR", (fs::current_path() / "TMP").c_str(), 1);
            const std::string own = "TMP/glyphmere-" + std::to_string(geteuid());
            fs::create_directory(own);
            ASSERT_EQ(chmod(own.c_str(), 0700), 0);
            struct Left {
                std::string name, content;
            };
            const Left left[] = {
                // Killed after writing the new drawing, before cutting off the old tail.
                {"OTHER.ANS", "new drawing" + old_drawing.substr(11)},
                {".OTHER.ANS." + dead + ".k3J9xQ2a.bak", old_drawing},
                {".OTHER.ANS." + live + ".k3J9xQ2b.bak", "a save still going on"},
                // Killed before it wrote anything: nothing to keep.
                {"LOGO.ANS", "logo"},
                {".LOGO.ANS." + dead + ".k3J9xQ2c.bak", "logo"},
                // One kept already, and one that is not.
                {"PIC.ANS", "pic, part new"},
                {"PIC.ANS.bak", "pic as it was"},
                {".PIC.ANS." + dead + ".k3J9xQ2d.bak", "pic as it was"},
                {".PIC.ANS." + dead + ".k3J9xQ2e.bak", "pic before that"},
                // Where a folder that took no new file sent its copy.
                {own + "/.FAR.ANS." + dead + ".k3J9xQ2f.bak", "far as it was"},
                {own + "/.FAR.ANS." + dead + ".k3J9xQ2g.tmp", "far, half copied"},
            };
            for (const Left& l : left) write_file(l.name, l.content, 0600);
            c.run(d);
            report("tmp.txt", listing(own));
            report("far.txt", read_file(own + "/FAR.ANS.bak"));
            report("live.txt", live);
            end_program(0);
        });
        EXPECT_EQ(r.exit_status, 0) << r.err;
        const std::string live = file_of(r, "live.txt");
        EXPECT_EQ(file_of(r, "OTHER.ANS.bak"), old_drawing);
        EXPECT_EQ(file_of(r, ".OTHER.ANS." + live + ".k3J9xQ2b.bak"), "a save still going on");
        EXPECT_EQ(file_of(r, "LOGO.ANS.bak"), "<no file>");
        EXPECT_EQ(file_of(r, "PIC.ANS.bak"), "pic as it was");
        EXPECT_EQ(file_of(r, "PIC.ANS.bak.1"), "pic before that");
        EXPECT_EQ(file_of(r, "far.txt"), "far as it was");
        EXPECT_EQ(file_of(r, "tmp.txt"), "FAR.ANS.bak") << "and the half copy is gone";
        int hidden = 0;
        for (const auto& [name, content] : r.files) hidden += name.starts_with(".") ? 1 : 0;
        EXPECT_EQ(hidden, 1) << "only the live save's copy stays hidden";
        if (std::string(c.what) == "the call itself") {
            const std::string row = file_of(r, "row.txt");
            EXPECT_TRUE(row.starts_with("A save of ") && row.ends_with(" (and 2 more)") && row.size() <= 80) << row;
            continue;
        }
        // A save or a load says so on row 25 too, until the next key.
        if (std::string(c.what) != "a rescue") {
            EXPECT_TRUE(row_text(r.screen, 25).starts_with("A save of ")) << row_text(r.screen, 25);
        }
        // Standard error names each, when the program ends.
        for (const char* kept : {"OTHER.ANS.bak\n", "PIC.ANS.bak.1\n", "/FAR.ANS.bak\n"})
            EXPECT_NE(r.err.find(kept), std::string::npos) << kept << " in: " << r.err;
        EXPECT_NE(r.err.find("glyphmere: a save of OTHER.ANS was cut short; its old content is kept in "),
                  std::string::npos)
            << r.err;
    }
}

// ---- another process's lease ---------------------------------------------------------

// A lease on the file (another process's fcntl F_SETLEASE) keeps a plain
// open waiting for the kernel's lease-break time, 45 s, with the stop signals
// held off; the save waits it out asking whether to stop, and goes on as
// soon as the holder lets go.
TEST(SaveOpens, ALeasedFileIsWaitedForAskingWhetherToStop) {
    struct Case {
        const char* what;
        bool holder_lets_go;  // answers the kernel's notice by giving the lease up
        const char* result;
    };
    const Case cases[] = {
        {"a stop while the holder keeps it ends the wait", false, "cut short"},
        {"the save goes on once the holder lets go", true, "begun"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run_scenario({}, [c] {
            write_file("SCREEN.ANS", old_drawing, 0644);
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            const pid_t holder = fork();
            if (holder == 0) {
                // Gone with the scenario, should a blocking open end it first.
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                static int fd = -1;
                if (c.holder_lets_go) {
                    std::signal(SIGIO, [](int) { fcntl(fd, F_SETLEASE, F_UNLCK); });
                } else {
                    std::signal(SIGIO, SIG_IGN);
                }
                fd = open("SCREEN.ANS", O_RDONLY);
                const char leased = fcntl(fd, F_SETLEASE, F_RDLCK) == 0 ? 'y' : 'n';
                if (write(ready[1], &leased, 1) != 1) std::_Exit(1);
                for (;;) pause();
            }
            char leased = 0;
            ASSERT_EQ(read(ready[0], &leased, 1), 1);
            static Replacement file;
            static int asked = 0;
            file.cut_short = [] { return ++asked > 20; };
            const bool begun = leased == 'y' && begin_replace(file, "SCREEN.ANS");
            const int error = errno;
            if (begun) {
                out_put(file.out, reinterpret_cast<const std::uint8_t*>("new"), 3);
                finish_replace(file);
            }
            kill(holder, SIGKILL);
            waitpid(holder, nullptr, 0);
            report("result.txt", leased != 'y'      ? "no leases here"
                                 : begun            ? "begun"
                                 : error == EINTR   ? "cut short"
                                                    : std::strerror(error));
            report("asked.txt", asked > 0 ? "asked" : "never asked");
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        if (file_of(r, "result.txt") == "no leases here") GTEST_SKIP() << "no leases on this file system";
        EXPECT_EQ(file_of(r, "result.txt"), c.result);
        EXPECT_EQ(file_of(r, "asked.txt"), "asked") << "the open did not block";
        EXPECT_EQ(file_of(r, "SCREEN.ANS"), c.holder_lets_go ? "new" : old_drawing);
        EXPECT_EQ(r.files.size(), 3u) << "nothing left beside it";
    }
}

}  // namespace
