// Names found whatever their case: the resolver on its own over a folder of
// its own, then whole loads through load_ansi of names typed in upper case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ansi/reader.h"
#include "ansi/writer.h"
#include "disk/name_case.h"
#include "files.h"
#include "scenario.h"
#include "screen_setup.h"
#include "script_keys.h"

namespace {

namespace fs = std::filesystem;

// Writes in binary so that a "\r\n" in the content reaches the disk unchanged, and replaces a file
// already there. The stream is a temporary, so the file is closed when the statement ends and can
// be read by the next one.
void put(const fs::path& path, const std::string& content) {
    // A bare name such as "twin.ans" has an empty parent path, and there is no folder to create
    // for it.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

TEST(NameCase, ResolvesEachComponentPreferringTheExactNameThenByteOrder) {
    const std::string dir = make_temp_dir("name-case");
    ASSERT_FALSE(dir.empty());
    put(dir + "/art.ans", "");
    put(dir + "/Gallery/Moon.Ans", "");
    // The two twins are separate files only where the file system tells upper from lower case;
    // elsewhere the second write would land in the first file.
    put(dir + "/TWIN.ANS", "");
    put(dir + "/twin.ans", "");
    put(dir + "/sun.ANS", "");
    put(dir + "/Sun.ans", "");  // 'S' sorts before 's'
    put(dir + "/GALLERY.ANS", "");  // a file, not the folder
    // Empty on purpose: the case "SUB/../ART.ANS" only passes through it on the way back up.
    fs::create_directory(dir + "/sub");
    struct Case {
        const char* typed;
        const char* found;  // nullptr: nothing
    };
    // Dots and doubled slashes are expected back as typed, since only the letters' case is
    // corrected and the path is not tidied. "ART.AN" guards against a match on the start of a
    // name, and "GALLERY.ANS/MOON.ANS" against stepping into something that is a file.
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
        // The temporary folder goes in front with its exact spelling, so its own components have
        // to come through unchanged, as the comparison below expects.
        const std::string name = dir + "/" + c.typed;
        char found[4096];
        const bool ok = find_name_any_case(name.c_str(), found, sizeof found);
        if (c.found) {
            // Stops the test on failure, because the buffer is compared on the next line and has
            // no initial content of its own.
            ASSERT_TRUE(ok) << c.typed;
            EXPECT_EQ(std::string(found), dir + "/" + c.found) << c.typed;
        } else {
            // The streamed text is evaluated only when the expectation fails, that is when the
            // call returned true, so the buffer is not read after an ordinary "nothing found".
            EXPECT_FALSE(ok) << c.typed << " gave " << found;
        }
    }
    // "/ART.ANS" alone is 8 characters and needs a ninth for the terminator, so the result cannot
    // fit whatever the folder is called.
    char small[8];
    EXPECT_FALSE(find_name_any_case((dir + "/ART.ANS").c_str(), small, sizeof small)) << "too long to fit";
    // With an error code the removal reports trouble here instead of throwing, so a failed
    // clean-up does not fail the test.
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// Loads the name typed at the prompt with the files and folders given
// already in the working folder.
ScenarioResult load_typed(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
    ScenarioOptions o;
    // The list is captured by copy, so the lambda does not depend on how long the caller's
    // argument lives.
    o.setup = [files] {
        for (const auto& [path, content] : files) put(path, content);
    };
    // The ten backspaces rub out up to ten characters already in the field before the name goes
    // in. The second Enter is for the error box, which waits for a key when the name is not found.
    return run_scenario(keys(std::vector<KeyCode>(10, key::backspace), typed(name),
                             std::vector<KeyCode>{key::enter, key::enter}),
                        [](Drawing& d) {
                            fresh_start(d);
                            load_ansi(d);
                        },
                        o);
}

// Row 1 of the drawing (screen row 3), the first `len` columns.
std::string first_row(const ScenarioResult& r, int len) { return row_text(r.screen, 3, 1, len); }

TEST(LoadAnyCase, NamesTypedInAnotherCaseFindTheFileAsItIsCalled) {
    struct Case {
        const char* what;
        const char* typed;
        // Each file's content differs from its twin's, so the text on the screen tells which of
        // them was opened.
        std::vector<std::pair<std::string, std::string>> files;
        const char* shown;
    };
    const Case cases[] = {
        {"a lower-case file", "ART.ANS", {{"art.ans", "lower"}}, "lower"},
        {"a mixed-case folder and file", "gallery/moon.ans", {{"Gallery/Moon.Ans", "moon"}}, "moon"},
        {"the exact name wins over an upper-case twin", "twin.ans",
         {{"twin.ans", "exact"}, {"TWIN.ANS", "upper"}}, "exact"},
        {"and over a lower-case twin", "TWIN.ANS", {{"twin.ans", "lower"}, {"TWIN.ANS", "exact"}}, "exact"},
        {"the first in byte order among several", "sun.ans", {{"sun.ANS", "later"}, {"Sun.ans", "first"}},
         "first"},
    };
    for (const Case& c : cases) {
        const ScenarioResult r = load_typed(c.typed, c.files);
        ASSERT_TRUE(r.body_returned) << c.what << ": " << r.err;
        // The expected text is padded to six columns, so "moon" must be followed by two blanks and
        // a longer text would be noticed. The subtraction is unsigned, so a `shown` of more than
        // six characters would wrap round; keep new cases within that.
        EXPECT_EQ(first_row(r, 6), std::string(c.shown) + std::string(6 - std::strlen(c.shown), ' ')) << c.what;
        // Looks at every screen on which a key was awaited, at the place where the not-found
        // message would stand, because a box already closed would be missing from the final
        // screen.
        for (const ScreenImage& s : r.waits)
            EXPECT_EQ(row_text(s, 15, 20, 5), "     ") << c.what << ": no error box";
    }
}

TEST(LoadAnyCase, ANameThatMatchesNothingIsStillNotFound) {
    // A sun.ans does exist, but in the working folder and not in the gallery, so this also shows
    // that a failed lookup in a folder does not fall back to the one above.
    const ScenarioResult r = load_typed("gallery/sun.ans", {{"Gallery/Moon.Ans", "moon"}, {"sun.ans", "sun"}});
    ASSERT_TRUE(r.body_returned) << r.err;
    // Needed before back() below, which must not be called on an empty list.
    ASSERT_FALSE(r.waits.empty());
    EXPECT_EQ(row_text(r.waits.back(), 15, 20, 22), "File or path NOT FOUND") << "the box waits for the last key";
    // Neither "moon" nor "sun" may have reached the drawing.
    EXPECT_EQ(first_row(r, 4), "    ");
}

// ---- names as the file system spells them ------------------------------------

TEST(NameOnDisk, CodePage437BecomesUtf8AndATildeSlashIsHome) {
    struct Case {
        const char* what;
        // Holds code page 437 bytes, one for each character, while `spelt` holds UTF-8; a string
        // with only ASCII in it is the same in both.
        std::string typed;
        const char* home;  // nullptr: HOME unset
        std::string spelt;
    };
    // Only the typed part is converted: byte 0x82 becomes the two bytes of U+00E9, while the home
    // folder is already in the file system's spelling and would be garbled by a second conversion.
    const Case cases[] = {
        {"ASCII stays", "ART/LOGO.ANS", "/home/ana", "ART/LOGO.ANS"},
        {"a typed e-acute (130)", "CAF\x82.ANS", "/home/ana", "CAF\u00e9.ANS"},
        {"box drawing and shading", "\xB0\xC9.ANS", "/home/ana", "\u2591\u2554.ANS"},
        {"a control byte as the glyph the field showed", "A\x01", "/home/ana", "A\u263a"},
        {"~/ is the home folder", "~/ART/LOGO.ANS", "/home/ana", "/home/ana/ART/LOGO.ANS"},
        {"a home folder with letters beyond ASCII stays as it is", "~/A", "/home/jos\u00e9", "/home/jos\u00e9/A"},
        {"~ alone, or not at the start, is a name", "~ART/~/X", "/home/ana", "~ART/~/X"},
        {"without HOME ~/ is a folder called ~", "~/X", nullptr, "~/X"},
        {"an empty HOME likewise", "~/X", "", "~/X"},
    };
    const char* saved = std::getenv("HOME");
    // Copied at once, since the setenv calls below may invalidate what getenv returned. Afterwards
    // the pointer itself is only tested for null.
    const std::string before = saved ? saved : "";
    for (const Case& c : cases) {
        if (c.home)
            setenv("HOME", c.home, 1);
        else
            unsetenv("HOME");
        char out[4096];
        ASSERT_TRUE(name_on_disk(c.typed.c_str(), out, sizeof out)) << c.what;
        EXPECT_EQ(std::string(out), c.spelt) << c.what;
    }
    setenv("HOME", "/home/ana", 1);
    char small[8];
    // "~/ART" would fit in 8 bytes, but the expanded "/home/ana/ART" takes 13 and a terminator, so
    // it is the result that must be measured.
    EXPECT_FALSE(name_on_disk("~/ART", small, sizeof small)) << "too long to fit";
    // Four typed bytes become eight in UTF-8, which leaves no room for the terminator.
    EXPECT_FALSE(name_on_disk("\x82\x82\x82\x82", small, sizeof small)) << "too long to fit once it is UTF-8";
    // HOME unset and HOME empty are different states, so an unset one is removed again and not set
    // to "".
    if (saved)
        setenv("HOME", before.c_str(), 1);
    else
        unsetenv("HOME");
}

// Every file under the working folder (hidden ones too) with its content,
// as "path=content" in byte order; what a save left where.
std::string tree() {
    std::vector<std::string> out;
    // Walking "." gives paths such as "./art/logo.ans", and lexically_relative drops the "./". The
    // report is left out because it already exists, still empty, while this runs.
    for (const auto& e : fs::recursive_directory_iterator("."))
        if (e.is_regular_file() && e.path().filename() != "report.txt")
            out.push_back(e.path().lexically_relative(".").string() + "=" + read_file(e.path()));
    // Directory iteration has no fixed order; sorting makes the result comparable, with "LOGO.ANS"
    // ahead of "logo.ans".
    std::sort(out.begin(), out.end());
    std::string joined;
    for (const auto& s : out) joined += s + ";";
    return joined;
}

// Saves a drawing of "new" under the name typed, with the files given
// already there, and reports what is where afterwards; an error box takes
// the last key.
ScenarioResult save_typed(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                          const std::string& home = "") {
    return run_scenario(keys(std::vector<KeyCode>{'y'}, std::vector<KeyCode>(10, key::backspace), typed(name),
                             std::vector<KeyCode>{key::enter, 'n', key::enter}),
                        [files, home](Drawing& d) {
                            for (const auto& [path, content] : files) put(path, content);
                            // An empty `home` leaves HOME as it was. Otherwise it names a folder
                            // below the working one and is made absolute, so that the expanded
                            // path does not depend on the current folder.
                            if (!home.empty()) {
                                fs::create_directories(home);
                                setenv("HOME", fs::absolute(home).c_str(), 1);
                            }
                            fresh_start(d);
                            // Screen row 3 is the drawing's first row, and attribute 0x07 is light
                            // grey on black, which the saved file spells as 0;37;40.
                            put_text(1, 3, "new", 0x07);
                            save_ansi(d);
                            // The stream is opened before tree() is evaluated, so report.txt is on
                            // disk during the walk and has to be skipped there.
                            std::ofstream("report.txt") << tree();
                        });
}

bool drive_not_ready(const ScenarioResult& r) {
    // The box is closed by a later key, so the screens at each wait are searched and not the final
    // one.
    for (const ScreenImage& w : r.waits)
        if (row_text(w, 15, 20, 16) == "Drive not ready!") return true;
    return false;
}

TEST(SaveAnyCase, FoldersAreFoundAsLoadsFindThemAndACaseTwinIsReplacedUnderItsOwnName) {
    // The exact bytes of the saved file: colours, text and line end. Comparing them shows that an
    // old file was replaced whole and not partly overwritten.
    const std::string saved = "\x1b[0;37;40mnew\r\n";
    struct Case {
        const char* what;
        const char* typed;
        std::vector<std::pair<std::string, std::string>> files;
        std::string after;  // the tree afterwards
        bool refused;
    };
    // Folders must already exist and are matched whatever their case, so "ART/NEW.ANS" goes into
    // art and no second folder appears. A last component without a match is created as typed; with
    // one, the file keeps its own spelling.
    const Case cases[] = {
        {"a new file keeps the case typed", "art/New.ans", {{"art/keep.ans", "k"}},
         "art/New.ans=" + saved + ";art/keep.ans=k;", false},
        {"into a lower-case folder typed in capitals", "ART/NEW.ANS", {{"art/keep.ans", "k"}},
         "art/NEW.ANS=" + saved + ";art/keep.ans=k;", false},
        {"over logo.ans typed as LOGO.ANS", "ART/LOGO.ANS", {{"art/logo.ans", "old"}},
         "art/logo.ans=" + saved + ";", false},
        {"two case-twins: the exact one wins", "LOGO.ANS", {{"logo.ans", "lower"}, {"LOGO.ANS", "exact"}},
         "LOGO.ANS=" + saved + ";logo.ans=lower;", false},
        {"two case-twins, neither exact: the first in byte order", "logo.ans",
         {{"logo.Ans", "later"}, {"Logo.ans", "first"}}, "Logo.ans=" + saved + ";logo.Ans=later;", false},
        {"mixed-case folders all the way down", "gallery/moon/sky.ans", {{"Gallery/MOON/sky.ans", "old"}},
         "Gallery/MOON/sky.ans=" + saved + ";", false},
        {"a folder that does not exist", "none/new.ans", {{"art/keep.ans", "k"}}, "art/keep.ans=k;", true},
        {"a typed e-acute finds the UTF-8 file", "r\x82sum\x82.ans", {{"r\u00e9sum\u00e9.ans", "old"}},
         "r\u00e9sum\u00e9.ans=" + saved + ";", false},
        {"a new name beyond ASCII is created in UTF-8", "R\x82sum\x82.ans", {},
         "R\u00e9sum\u00e9.ans=" + saved + ";", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScenarioResult r = save_typed(c.typed, c.files);
        ASSERT_TRUE(r.body_returned) << r.err;
        // Compares the whole tree, so an extra file left by the save fails the case as surely as a
        // wrong name does.
        EXPECT_EQ(file_of(r, "report.txt"), c.after);
        EXPECT_EQ(drive_not_ready(r), c.refused);
    }
}

TEST(HomeFolder, ATildeSlashSavesAndLoadsInTheHomeFolderWhateverTheCase) {
    // The existing file differs from the typed name in both folder and file case, and the save
    // must end up in that one file, with no ART folder beside it.
    const ScenarioResult saved = save_typed("~/ART/Logo.ans", {{"home/ana/art/logo.ans", "old"}}, "home/ana");
    ASSERT_TRUE(saved.body_returned) << saved.err;
    EXPECT_EQ(file_of(saved, "report.txt"), "home/ana/art/logo.ans=\x1b[0;37;40mnew\r\n;");
    EXPECT_FALSE(drive_not_ready(saved));

    ScenarioOptions o;
    // HOME has to point at the prepared folder before the load expands "~/", so both are done in
    // the setup step.
    o.setup = [] {
        put("home/ana/Art/Logo.ans", "from home");
        setenv("HOME", fs::absolute("home/ana").c_str(), 1);
    };
    const ScenarioResult loaded = run_scenario(
        keys(std::vector<KeyCode>(10, key::backspace), typed("~/art/logo.ans"), std::vector<KeyCode>{key::enter, key::enter}),
        [](Drawing& d) { load_ansi(d); }, o);
    ASSERT_TRUE(loaded.body_returned) << loaded.err;
    EXPECT_EQ(first_row(loaded, 9), "from home");
}

TEST(LoadAnyCase, ATypedLetterBeyondAsciiFindsTheUtf8File) {
    // One typed byte, 0x82, has to match two bytes in the file's name, so the conversion to UTF-8
    // must come before the comparison with the folder's entries.
    const ScenarioResult r = load_typed("caf\x82.ans", {{"caf\u00e9.ans", "coffee"}});
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(first_row(r, 6), "coffee");
}

}  // namespace
