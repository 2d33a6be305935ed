// The rescue: where it lands when the working folder fills part way through
// it (the attempt leaves nothing there and the drawing goes on to $HOME; run
// in a scenario whose working folder is a small tmpfs of the child's own or,
// where mounting is not allowed, under a file size limit that fails every
// folder alike), then what it keeps when a stop signal comes in each state
// of the program.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ansi/encoder.h"
#include "ansi/reader.h"
#include "editor/drawing.h"
#include "editor/editor.h"
#include "files.h"
#include "scenario.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/popup.h"
#include "screen_setup.h"
#include "script_keys.h"
#include "shell/rescue.h"

namespace {

namespace fs = std::filesystem;

std::string listing(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        names.push_back(e.path().filename().string() + ":" + std::to_string(fs::file_size(e.path(), ec)));
    std::sort(names.begin(), names.end());
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

// What a stop signal does: the rescue registered for the drawing keeps it and
// says where.
void rescue_as_a_stop_signal_does(Drawing& d) {
    install_rescue(d);
    keep_rescue_copy();
    tell_where_rescue_copy_is();
}

// The rescue of a one-glyph drawing from a working folder that is gone, so
// that the drawing goes past it.
void rescue_from_a_folder_that_is_gone(Drawing& d) {
    fs::create_directory("gone");
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir("../gone"), 0);
    fresh_start(d);
    draw_text(d, 1, 0, "x", 0x0F);
    rescue_as_a_stop_signal_does(d);
}

TEST(RescueLands, PastAWorkingFolderThatFillsAndLeavesNothingThere) {
    const auto r = run_scenario({}, [](Drawing& d) {
        fs::create_directory("FULL");
        fs::create_directory("HOME");
        setenv("HOME", (fs::current_path() / "HOME").c_str(), 1);
        setenv("TMPDIR", (fs::current_path() / "no-tmp").c_str(), 1);
        const bool mounted = unshare(CLONE_NEWNS) == 0 &&
                             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                             mount("tmpfs", "FULL", "tmpfs", 0, "size=4k") == 0;
        if (!mounted) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1000, 1000};
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        }
        ASSERT_EQ(chdir("FULL"), 0);
        // Some 10 KB of drawing: more than the folder holds.
        fresh_start(d);
        paint_pattern(3, 24);
        store_view(d);
        rescue_as_a_stop_signal_does(d);
        std::ofstream("../report.txt") << (mounted ? "mounted" : "limited") << " | " << listing(".") << " | "
                                       << listing("../HOME");
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    const std::string report = r.files.count("report.txt") ? r.files.at("report.txt") : "";
    if (report.starts_with("mounted")) {
        ASSERT_TRUE(report.starts_with("mounted |  | glyphmere.save:")) << report;
        EXPECT_GT(std::stoul(report.substr(report.rfind(':') + 1)), 4096u) << "the whole drawing: " << report;
        EXPECT_NE(r.err.find("/HOME/glyphmere.save\n"), std::string::npos) << r.err;
    } else {
        // Every folder fails alike; nothing but whole files is ever left.
        EXPECT_EQ(report, "limited |  | ");
        EXPECT_NE(r.err.find("could not be kept anywhere"), std::string::npos) << r.err;
    }
}

// Past the working folder and $HOME: $TMPDIR, where anyone may take every
// rescue name ahead (a fresh private folder there takes the drawing), and
// /tmp when $TMPDIR is no folder at all.
TEST(RescueLands, InATemporaryFolderWhateverWasDoneToIt) {
    struct Case {
        const char* what;
        bool tmpdir_there;
        bool names_taken;  // glyphmere.save and .1 to .999 are there already
        const char* lands; // the start of the path named
    };
    const Case cases[] = {
        {"every name taken in $TMPDIR: a fresh private folder there", true, true, "TMP/glyphmere-"},
        {"no $TMPDIR folder: /tmp", false, false, "/tmp/glyphmere.save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Outside the scenario's folder, which goes with the scenario.
        const std::string outside = make_temp_dir("rescue-tmp");
        ASSERT_FALSE(outside.empty());
        const auto r = run_scenario({}, [&c, &outside](Drawing& d) {
            setenv("HOME", (outside + "/no-home").c_str(), 1);
            setenv("TMPDIR", (outside + "/TMP").c_str(), 1);
            if (c.tmpdir_there) fs::create_directory(outside + "/TMP");
            for (int n = 0; c.names_taken && n <= 999; ++n)
                std::ofstream(outside + "/TMP/glyphmere.save" + (n > 0 ? "." + std::to_string(n) : "")) << "planted";
            rescue_from_a_folder_that_is_gone(d);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        const std::string said = "glyphmere: the drawing is saved in ";
        std::string path;
        if (r.err.starts_with(said)) path = r.err.substr(said.size(), r.err.find('\n') - said.size());
        const std::string lands = std::string(c.lands).starts_with("/") ? c.lands : outside + "/" + c.lands;
        EXPECT_TRUE(path.starts_with(lands)) << r.err;
        if (!path.empty()) {
            EXPECT_EQ(show(read_file(path)), show("\x1b[1;37;40mx\r\n")) << path;
            struct stat st {};
            const std::string folder = path.substr(0, path.rfind('/'));
            if (c.names_taken) {
                EXPECT_EQ(stat(folder.c_str(), &st) == 0 ? st.st_mode & 0777 : 0, 0700u) << folder;
            }
            std::error_code ec;
            fs::remove(path, ec);
        }
        std::error_code ec;
        fs::remove_all(outside, ec);
    }
}

// A stop while a load asks for the name, or says it cannot open the file,
// finds the drawing window blank; what it keeps is the drawing the load
// would put back.
TEST(RescueLands, WithTheDrawingALoadHoldsWhileItAsksForTheName) {
    for (const int wait : {0, 1}) {  // at the name prompt; at the error box
        ScenarioOptions o;
        o.on_wait = [wait](int n) {
            if (n == wait) handle_stop_signal(SIGHUP);
        };
        // No SCREEN.ANS: Enter at the name, then the error box.
        const auto r = run_scenario({key::enter, key::enter}, [](Drawing& d) {
            install_rescue(d);
            fresh_start(d);
            paint_pattern(3, 24);
            d.text_buf[100].fill(Cell{'#', 0x1E});
            store_view(d);
            SgrState state = fresh_sgr_state();
            std::string want;
            std::array<std::uint8_t, max_line_bytes> bytes;
            for (int n = 0; n <= 100; ++n) {
                const std::size_t len = encode_line(state, d.text_buf[n], wwiv_off, bytes.data());
                want.append(reinterpret_cast<const char*>(bytes.data()), len);
            }
            std::ofstream("want.ans", std::ios::binary) << want;
            load_ansi(d);
        }, o);
        EXPECT_EQ(r.exit_status, 1);
        ASSERT_TRUE(r.files.count("glyphmere.save")) << "at wait " << wait << ": " << r.err;
        EXPECT_EQ(r.files.at("glyphmere.save"), r.files.at("want.ans")) << "at wait " << wait;
    }
}

// ---- what the rescue keeps ---------------------------------------------------

// The body draws, registers the rescue, then waits for keys in some state;
// the stop signal is acted on at the key wait where `when` holds, as the
// terminal front end does.
ScenarioResult rescue(const std::vector<KeyCode>& k, std::function<void(Drawing&)> body, std::function<bool()> when,
                      ScenarioOptions o = {}) {
    o.on_wait = [when](int) {
        if (when()) handle_stop_signal(SIGHUP);
    };
    return run_scenario(
        k,
        [body](Drawing& d) {
            fresh_start(d);
            install_rescue(d);
            body(d);
        },
        o);
}

bool always() { return true; }

TEST(Rescue, WritesTheDrawingsLinesInViewAndOutOfIt) {
    // Line 2 is above the view (d.top_line 5), lines 5 and 8 in it.
    const auto r = rescue(
        {},
        [](Drawing& d) {
            d.top_line = 5;
            d.text_buf[2] = text_line("buffer", 0x0F);
            draw_text(d, 1, 5, "live", 0x1E);
            draw_text(d, 1, 8, "ab", 0x0F);
            getch();
        },
        always);
    EXPECT_EQ(r.exit_status, 1);
    const std::string expected =
        "\x1b[1;37;40m \r\n \r\nbuffer\r\n \r\n \r\n\x1b[33;44mlive\r\n\x1b[37;40m \r\n \r\nab\r\n";
    EXPECT_EQ(show(file_of(r, "glyphmere.save")), show(expected));
    EXPECT_NE(r.err.find("glyphmere.save"), std::string::npos) << r.err;
}

TEST(Rescue, TakesTheDrawingFromUnderAPopUp) {
    const auto r = rescue(
        {},
        [](Drawing& d) {
            draw_text(d, 10, 1, "AB", 0x1E);
            popup(10, 3, 20, 3, "Dialog", 0, 15, 15);
            cputs("covering text");
            getch();
        },
        [] { return popups_open() == 1; });
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(show(file_of(r, "glyphmere.save")), show("\x1b[1;37;40m \r\n         \x1b[33;44mAB\r\n"));
    EXPECT_EQ(row_text(r.screen, 2, 17, 6), "Dialog") << "the screen is left as it was";
}

TEST(Rescue, TakesTheDrawingFromUnderTheHelpPage) {
    ScenarioOptions o;
    o.files["help.dat"] = test_help_dat();
    const auto r = rescue(
        {key::alt('h')},
        [](Drawing& d) {
            draw_text(d, 1, 0, "Hi", 0x0F);
            edit_screen(d);
        },
        [] { return video_memory()[0].ch == 'B'; }, o);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(cell(r.screen, 1, 3).ch, 'B') << "help page 1 was showing";
    EXPECT_EQ(show(file_of(r, "glyphmere.save")), show("\x1b[1;37;40mHi\r\n"));
}

TEST(Rescue, NeverOverwritesAnEarlierRescue) {
    ScenarioOptions o;
    o.files["glyphmere.save"] = "first";
    o.files["glyphmere.save.1"] = "second";
    const auto r = rescue({}, [](Drawing& d) { draw_text(d, 1, 0, "x", 0x0F); getch(); }, always, o);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(file_of(r, "glyphmere.save"), "first");
    EXPECT_EQ(file_of(r, "glyphmere.save.1"), "second");
    EXPECT_EQ(show(file_of(r, "glyphmere.save.2")), show("\x1b[1;37;40mx\r\n"));
    EXPECT_NE(r.err.find("glyphmere.save.2"), std::string::npos) << r.err;
}

TEST(Rescue, NothingToKeepWritesNoFile) {
    struct Case {
        const char* name;
        std::function<void(Drawing&)> body;
    };
    const Case cases[] = {
        {"blanks on black in any foreground",
         [](Drawing& d) {
             draw_text(d, 1, 0, "   ", 0x8C);
             d.text_buf[200] = blank_line(0x07);
             getch();
         }},
        // Before start-up has blanked the buffer the screen holds a start-up page.
        {"start-up pages", [](Drawing& d) {
             for (auto& line : d.text_buf) line.fill(Cell{0, 0});
             put_text(1, 3, "help page", 0x1E);
             getch();
         }},
    };
    for (const Case& c : cases) {
        const auto r = rescue({}, c.body, always);
        EXPECT_EQ(r.exit_status, 1) << c.name;
        EXPECT_TRUE(r.files.empty()) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
    }
}

TEST(Rescue, IsReadableByItsOwnerOnly) {
    // A shared /tmp is where a rescue often lands.
    const auto r = rescue({}, [](Drawing& d) {
        umask(022);
        draw_text(d, 1, 0, "private", 0x0F);
        keep_rescue_copy();
        struct stat st;
        char mode[8] = "missing";
        if (stat("glyphmere.save", &st) == 0) std::snprintf(mode, sizeof mode, "%04o", st.st_mode & 07777);
        std::ofstream("mode.txt") << mode;
        getch();
    }, always);
    EXPECT_EQ(file_of(r, "mode.txt"), "0600");
    EXPECT_EQ(show(file_of(r, "glyphmere.save")), show("\x1b[1;37;40mprivate\r\n"));
}

// The folders' names come from the environment; the line that names the
// rescue file must not let them steer the terminal.
TEST(Rescue, ShowsControlBytesOfTheFolderNameEscaped) {
    const auto r = run_scenario({}, [](Drawing& d) {
        const std::string home = (fs::current_path() / "h\x1b]0;owned\x07\x1b[31m\xc2\x9b" "2J\xc3\xa9").string();
        fs::create_directory(home);
        setenv("HOME", home.c_str(), 1);
        // The working folder is gone, so the drawing goes to $HOME.
        rescue_from_a_folder_that_is_gone(d);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << show(r.err);
    EXPECT_EQ(r.err.find('\x07'), std::string::npos) << show(r.err);
    EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos) << "the C1 control CSI, as UTF-8: " << show(r.err);
    EXPECT_NE(r.err.find("/h\\x1b]0;owned\\x07\\x1b[31m\\xc2\\x9b2J\xc3\xa9/glyphmere.save\n"), std::string::npos)
        << show(r.err) << ": each such byte as \\xNN, letters beyond ASCII as they are";
}

// A rescued drawing is a file a load can take back as the save would have
// written it: the trailer of the file it came from after its art (the one
// set aside with it while the next load asks for a name), and a Ctrl-Z
// glyph at its very end followed by its colour so it is not read as the
// end of the file.
TEST(Rescue, KeepsTheLoadedTrailerAndAFinalCtrlZAsArt) {
    const std::string original = read_file(std::filesystem::path(GLYPHMERE_ART_DIR) / "sauce-record.ans");
    ASSERT_GT(original.size(), 128u);
    const std::string record = original.substr(original.size() - 128);
    ASSERT_EQ(record.substr(0, 7), "SAUCE00");
    struct Case {
        const char* name;
        int stop_at_wait;  // 0 is the first load's name prompt
        std::vector<KeyCode> keys;
    };
    const Case cases[] = {
        {"after_the_load", 1, {key::enter, key::enter}},
        {"at_the_next_loads_name_prompt", 1, {key::enter, key::esc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioOptions o;
        o.files["SCREEN.ANS"] = original;
        o.on_wait = [n = c.stop_at_wait](int wait) {
            if (wait == n) handle_stop_signal(SIGHUP);
        };
        const bool second_load = std::string(c.name) != "after_the_load";
        const auto r = run_scenario(c.keys, [second_load](Drawing& d) {
            fresh_start(d);
            install_rescue(d);
            load_ansi(d);
            if (second_load) load_ansi(d);
            getch();
        }, o);
        EXPECT_EQ(r.exit_status, 1);
        const std::string kept = file_of(r, "glyphmere.save");
        ASSERT_GT(kept.size(), 129u) << r.err;
        const std::size_t art = kept.size() - 129;
        EXPECT_EQ(kept.find('\x1a'), art) << "one Ctrl-Z, after the art";
        const std::string got = kept.substr(art + 1);
        EXPECT_EQ(got.substr(0, 90), record.substr(0, 90)) << "the record as loaded";
        EXPECT_EQ(static_cast<unsigned char>(got[90]) | static_cast<unsigned char>(got[91]) << 8, art) << "FileSize";
    }

    const auto r = rescue({}, [](Drawing& d) {
        draw_text(d, 80, 0, "\x1a", 0x1E);
        getch();
    }, always);
    const std::string kept = file_of(r, "glyphmere.save");
    ASSERT_FALSE(kept.empty()) << r.err;
    EXPECT_EQ(show(kept.substr(kept.rfind('\x1a'))), show("\x1a\x1b[0;1;33;44m")) << show(kept);
}

}  // namespace
