// Where the rescue lands when the working folder fills part way through it:
// the attempt leaves nothing there and the drawing goes on to $HOME. Run in a
// scenario whose working folder is a small tmpfs of the child's own (or,
// where mounting is not allowed, under a file size limit that fails every
// folder alike).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ansi/encoder.h"
#include "ansi/reader.h"
#include "shell/rescue.h"
#include "editor/drawing.h"
#include "script_keys.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "files.h"
#include "scenario.h"
#include "screen_setup.h"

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

TEST(RescueLands, PastAWorkingFolderThatFillsAndLeavesNothingThere) {
    const auto r = run_scenario({}, [] {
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
        fresh_start();
        paint_pattern(3, 24);
        keep_rescue_copy();
        tell_where_rescue_copy_is();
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

// A stop while a load asks for the name, or says it cannot open the file,
// finds the drawing window blank; what it keeps is the drawing the load
// would put back.
TEST(RescueLands, WithTheDrawingALoadHoldsWhileItAsksForTheName) {
    for (const int wait : {0, 1}) {  // at the name prompt; at the error box
        ScenarioOptions o;
        o.on_wait = [wait](int n) {
            if (n == wait) handle_stop_signal(SIGHUP);
        };
        const auto r = run_scenario({key::esc, key::enter}, [] {
            install_rescue();
            fresh_start();
            paint_pattern(3, 24);
            text_buf[100].fill(Cell{'#', 0x1E});
            store_view();
            SgrState state = fresh_sgr_state();
            std::string want;
            std::array<std::uint8_t, max_line_bytes> bytes;
            for (int n = 0; n <= 100; ++n) {
                const std::size_t len = encode_line(state, text_buf[n], wwiv_off, bytes.data());
                want.append(reinterpret_cast<const char*>(bytes.data()), len);
            }
            std::ofstream("want.ans", std::ios::binary) << want;
            load_ansi();
        }, o);
        EXPECT_EQ(r.exit_status, 1);
        ASSERT_TRUE(r.files.count("glyphmere.save")) << "at wait " << wait << ": " << r.err;
        EXPECT_EQ(r.files.at("glyphmere.save"), r.files.at("want.ans")) << "at wait " << wait;
    }
}

}  // namespace
