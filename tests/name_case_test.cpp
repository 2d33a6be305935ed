// Names found whatever their case: the resolver on its own over a folder of
// its own, then whole loads through load_ansi of names typed in upper case.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "disk/name_case.h"
#include "ansi/reader.h"
#include "files.h"
#include "script_keys.h"
#include "scenario.h"

namespace {

namespace fs = std::filesystem;

void put(const fs::path& path, const std::string& content) {
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

TEST(NameCase, ResolvesEachComponentPreferringTheExactNameThenByteOrder) {
    const std::string dir = make_temp_dir("name-case");
    ASSERT_FALSE(dir.empty());
    put(dir + "/art.ans", "");
    put(dir + "/Gallery/Moon.Ans", "");
    put(dir + "/TWIN.ANS", "");
    put(dir + "/twin.ans", "");
    put(dir + "/sun.ANS", "");
    put(dir + "/Sun.ans", "");  // 'S' sorts before 's'
    put(dir + "/GALLERY.ANS", "");  // a file, not the folder
    fs::create_directory(dir + "/sub");
    struct Case {
        const char* typed;
        const char* found;  // nullptr: nothing
    };
    const Case cases[] = {
        {"ART.ANS", "art.ans"},
        {"GALLERY/MOON.ANS", "Gallery/Moon.Ans"},
        {"TWIN.ANS", "TWIN.ANS"},
        {"SUN.ANS", "Sun.ans"},
        {"SUB/../ART.ANS", "sub/../art.ans"},
        {"GALLERY//MOON.ANS", "Gallery//Moon.Ans"},
        {"NONE.ANS", nullptr},
        {"GALLERY/NONE.ANS", nullptr},
        {"NONE/MOON.ANS", nullptr},
        {"GALLERY.ANS/MOON.ANS", nullptr},
        {"ART.AN", nullptr},
    };
    for (const Case& c : cases) {
        const std::string name = dir + "/" + c.typed;
        char found[4096];
        const bool ok = find_name_any_case(name.c_str(), found, sizeof found);
        if (c.found) {
            ASSERT_TRUE(ok) << c.typed;
            EXPECT_EQ(std::string(found), dir + "/" + c.found) << c.typed;
        } else {
            EXPECT_FALSE(ok) << c.typed << " gave " << found;
        }
    }
    char small[8];
    EXPECT_FALSE(find_name_any_case((dir + "/ART.ANS").c_str(), small, sizeof small)) << "too long to fit";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Loads the name typed at the prompt (upper-cased as it is typed) with the
// files and folders given already in the working folder.
ScenarioResult load_typed(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    ScenarioOptions o;
    o.setup = [files] {
        for (const auto& [path, content] : files) put(path, content);
    };
    return run_scenario(keys(std::vector<KeyCode>(10, key::backspace), typed(name),
                             std::vector<KeyCode>{key::enter, key::enter}),
                        [] { load_ansi(); }, o);
}

// Row 1 of the drawing (screen row 3), the first `len` columns.
std::string first_row(const ScenarioResult& r, int len) { return row_text(r.screen, 3, 1, len); }

TEST(LoadAnyCase, NamesTypedInUpperCaseFindTheFileAsItIsCalled) {
    struct Case {
        const char* what;
        const char* typed;
        std::vector<std::pair<std::string, std::string>> files;
        const char* shown;
    };
    const Case cases[] = {
        {"a lower-case file", "art.ans", {{"art.ans", "lower"}}, "lower"},
        {"a mixed-case folder and file", "gallery/moon.ans", {{"Gallery/Moon.Ans", "moon"}}, "moon"},
        {"the exact name wins over a lower-case twin", "twin.ans",
         {{"twin.ans", "lower"}, {"TWIN.ANS", "exact"}}, "exact"},
        {"the first in byte order among several", "sun.ans", {{"sun.ANS", "later"}, {"Sun.ans", "first"}},
         "first"},
    };
    for (const Case& c : cases) {
        const ScenarioResult r = load_typed(c.typed, c.files);
        ASSERT_TRUE(r.body_returned) << c.what << ": " << r.err;
        EXPECT_EQ(first_row(r, 6), std::string(c.shown) + std::string(6 - std::strlen(c.shown), ' ')) << c.what;
        for (const ScreenImage& s : r.waits)
            EXPECT_EQ(row_text(s, 15, 20, 5), "     ") << c.what << ": no error box";
    }
}

TEST(LoadAnyCase, ANameThatMatchesNothingIsStillNotFound) {
    const ScenarioResult r = load_typed("gallery/sun.ans", {{"Gallery/Moon.Ans", "moon"}, {"sun.ans", "sun"}});
    ASSERT_TRUE(r.body_returned) << r.err;
    ASSERT_FALSE(r.waits.empty());
    EXPECT_EQ(row_text(r.waits.back(), 15, 20, 22), "File or path NOT FOUND") << "the box waits for the last key";
    EXPECT_EQ(first_row(r, 4), "    ");
}

}  // namespace
