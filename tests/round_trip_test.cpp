// A load and a save that changes nothing give the file back: loaded, saved,
// loaded again and saved again, a file comes out of the second save byte for
// byte as out of the first, whatever the first made of it. Over the test art
// and, when they are there, the samples and the scene samples.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ansi/reader.h"
#include "ansi/writer.h"
#include "editor/drawing.h"
#include "files.h"
#include "scenario.h"
#include "script_keys.h"

namespace {

// Replaces what the name field offers (`offered` characters) with `name`.
std::vector<KeyCode> name_keys(std::size_t offered, const std::string& name) {
    return keys(std::vector<KeyCode>(offered, key::backspace), typed(name), std::vector<KeyCode>{key::enter});
}

struct Saves {
    std::string first, second;
};

// Loads SCREEN.ANS, saves it as one.ans; loads one.ans (the name the load
// field offers now) and saves it as two.ans. An error box or a question
// out of turn leaves keys over or runs out of them.
Saves saved_twice(const std::string& bytes) {
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = bytes;
    o.keep_waits = false;
    const std::vector<KeyCode> k = keys(std::vector<KeyCode>{key::enter, 'y'}, name_keys(10, "one.ans"),
                                        std::vector<KeyCode>{'n', key::enter, 'y'}, name_keys(7, "two.ans"),
                                        std::vector<KeyCode>{'n'});
    const ScenarioResult r = run_scenario(k, [](Drawing& d) {
        load_ansi(d);
        save_ansi(d);
        load_ansi(d);
        save_ansi(d);
    }, o);
    EXPECT_TRUE(r.body_returned) << r.err;
    EXPECT_FALSE(r.ran_out_of_keys);
    return {file_of(r, "one.ans"), file_of(r, "two.ans")};
}

void expect_fixed_points(const std::vector<std::filesystem::path>& files) {
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const std::string bytes = read_file(path);
        ASSERT_FALSE(bytes.empty());
        const Saves s = saved_twice(bytes);
        ASSERT_NE(s.first, "<no file>");
        EXPECT_EQ(s.second, s.first) << "first save " << s.first.size() << " bytes, second " << s.second.size();
    }
}

TEST(LoadSaveRoundTrip, EveryTestArtFileIsAFixedPoint) {
    const auto files = art_files();
    ASSERT_FALSE(files.empty()) << "no test art in " << GLYPHMERE_ART_DIR;
    expect_fixed_points(files);
}

TEST(LoadSaveRoundTrip, EverySampleIsAFixedPoint) {
    const auto files = sample_files();
    if (files.empty()) GTEST_SKIP() << no_samples_reason();
    expect_fixed_points(files);
}

TEST(LoadSaveRoundTrip, EverySceneSampleIsAFixedPoint) {
    const auto files = scene_sample_files();
    if (files.empty()) GTEST_SKIP() << no_scene_samples_reason();
    expect_fixed_points(files);
}

// The scene sample that grew by two rows at each load and save, its SAUCE
// record's TInfo2 with it, keeps its 22.
TEST(LoadSaveRoundTrip, ASceneSampleKeepsItsRows) {
    const auto path = scene_sample("enig-MSGMNU.ans");
    if (path.empty()) GTEST_SKIP() << no_scene_samples_reason();
    const std::string original = read_file(path);
    const auto tinfo2 = [](const std::string& file) {
        return file.size() < 128 ? -1 : static_cast<unsigned char>(file[file.size() - 30]) |
                                            static_cast<unsigned char>(file[file.size() - 29]) << 8;
    };
    ASSERT_EQ(tinfo2(original), 22);
    const Saves s = saved_twice(original);
    EXPECT_EQ(tinfo2(s.first), 22);
    EXPECT_EQ(tinfo2(s.second), 22);
}

// A file the writer wrote comes back from a load and a save unchanged,
// line count and all: the lines of text, a file ending in column 80, one
// whose last line is blank but coloured, and one with a blank line inside.
TEST(LoadSaveRoundTrip, WhatASaveWroteComesBackUnchanged) {
    const std::string sgr = "\x1b[0;37;40m";
    const std::string files[] = {
        sgr + "ABC\r\nDEF\r\nGHI\r\n",
        sgr + "one line\r\n",
        sgr + std::string(80, '#') + "next\r\n",
        sgr + std::string(80, '#'),
        sgr + "top\r\n\x1b[30;44m \r\n",
        sgr + "a\r\n \r\n \r\nb\r\n",
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const Saves s = saved_twice(file);
        EXPECT_EQ(s.first, file);
        EXPECT_EQ(s.second, file);
    }
}

}  // namespace
