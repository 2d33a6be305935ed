// Alt-T: the drawing signed in its SAUCE record. The pop-up and its three
// line inputs, what Enter and Esc keep, the bytes as typed, and the record
// a save then writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/drawing.h"
#include "editor/editor.h"
#include "scenario.h"
#include "screen_setup.h"
#include "screen/console.h"
#include "script_keys.h"

namespace {

constexpr std::size_t record_bytes = 128;
const std::vector<KeyCode> save_keys = {key::alt('s'), 'y', key::enter, 'n'};

// The editor from a fresh start, over a pattern that shows what the pop-up
// covers; `file`, when given, is SCREEN.ANS, loaded first with Alt-L.
ScenarioResult sign(std::vector<KeyCode> k, const std::string& file = "") {
    ScenarioOptions o;
    if (!file.empty()) {
        o.files["SCREEN.ANS"] = file;
        k.insert(k.begin(), {key::alt('l'), key::enter});
    }
    k.push_back(key::esc);
    return run_scenario(k, [](Drawing& d) {
        fresh_start(d);
        for (int n = 0; n < 22; ++n) draw_text(d, 1, n, std::string(80, static_cast<char>('a' + n)), 0x1E);
        edit_screen(d);
    }, o);
}

std::string saved_record(const ScenarioResult& r) {
    const std::string file = file_of(r);
    if (file.size() < record_bytes + 1 || file.compare(file.size() - record_bytes, 7, "SAUCE00") != 0) return "";
    return file.substr(file.size() - record_bytes);
}

std::string field(const std::string& text, std::size_t size) { return text + std::string(size - text.size(), ' '); }

// A loaded record: names padded with zeros, as some editors write them.
std::string loaded_record() {
    std::string r = "SAUCE00" + std::string("Old title") + std::string(26, '\0') + std::string("Old author") +
                    std::string(10, '\0') + std::string("Old group") + std::string(11, '\0') + "19940612";
    r += std::string(4, '\0') + "\x01\x01" + std::string("\x50\x00\x03\x00", 4) + std::string(4, '\0') + '\0' + '\x12';
    r += "IBM VGA";
    r.resize(record_bytes, '\0');
    return r;
}

TEST(Signing, ThePopUpShowsTheRecordsNamesAndPutsTheScreenBack) {
    const auto r = sign({key::alt('t'), key::esc}, "art\x1a" + loaded_record());
    ASSERT_TRUE(r.body_returned) << r.err;
    ASSERT_GE(r.waits.size(), 4u);
    const ScreenImage& before = r.waits[2];
    const ScreenImage& open = r.waits[3];
    EXPECT_EQ(row_text(open, 8, 31, 16), "Sign the drawing");
    EXPECT_EQ(row_text(open, 9, 17, 46), " Title:  Old title" + std::string(26, '_') + "  ");
    EXPECT_EQ(row_text(open, 10, 17, 30), " Author: Old author__________ ");
    EXPECT_EQ(row_text(open, 11, 17, 30), " Group:  Old group___________ ");
    EXPECT_EQ(row_text(open, 13, 18, 40), "Enter: next line, keeps all  Esc: cancel");
    EXPECT_EQ(cell(open, 26, 9).attr, 0x1E) << "the names in yellow on blue";
    EXPECT_EQ(cell(open, 18, 9).attr, 0x1F) << "the labels in white";
    EXPECT_EQ(r.wait_cursors[3], (std::pair<int, int>{35, 9})) << "the cursor behind the title";
    EXPECT_EQ(describe_differences(before, r.screen), "");
}

// Enter goes to the next line and on the last keeps all three, as typed:
// small letters stay small and a character code page 437 has is its byte.
// Esc on any line keeps nothing, the lines before it included.
TEST(Signing, EnterOnTheLastKeepsAllEscKeepsNothing) {
    struct Case {
        const char* what;
        std::vector<KeyCode> k;  // after Alt-T
        std::string title, author, group;  // in the saved record; empty: no record at all
    };
    const auto enter = std::vector<KeyCode>{key::enter};
    const auto esc = std::vector<KeyCode>{key::esc};
    const Case cases[] = {
        {"three names", keys(typed("Moonrise \x82t\x82"), enter, typed("ada"), enter, typed("Tide"), enter),
         "Moonrise \x82t\x82", "ada", "Tide"},
        {"a title alone", keys(typed("Only a title"), enter, enter, enter), "Only a title", "", ""},
        {"the title cut at 35", keys(typed(std::string(40, 'x')), enter, enter, enter), std::string(35, 'x'), "", ""},
        {"backspace mends a name", keys(typed("Grup"), std::vector<KeyCode>{key::backspace, key::backspace}, typed("oup"), enter, enter, enter),
         "Group", "", ""},
        {"extended keys type nothing", keys(std::vector<KeyCode>{key::left, key::f(1)}, typed("T"), enter, enter, enter),
         "T", "", ""},
        {"nothing given: no record", keys(enter, enter, enter), "", "", ""},
        {"Esc on the first line", keys(typed("Title"), esc), "", "", ""},
        {"Esc on the second", keys(typed("Title"), enter, typed("me"), esc), "", "", ""},
        {"Esc on the last", keys(typed("Title"), enter, typed("me"), enter, typed("us"), esc), "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = sign(keys(std::vector<KeyCode>{key::alt('t')}, c.k, save_keys));
        ASSERT_TRUE(r.body_returned) << r.err;
        const std::string rec = saved_record(r);
        if (c.title.empty() && c.author.empty() && c.group.empty()) {
            EXPECT_EQ(rec, "") << show(file_of(r));
            continue;
        }
        ASSERT_FALSE(rec.empty()) << show(file_of(r));
        EXPECT_EQ(show(rec.substr(7, 35)), show(field(c.title, 35)));
        EXPECT_EQ(rec.substr(42, 20), field(c.author, 20));
        EXPECT_EQ(rec.substr(62, 20), field(c.group, 20));
        EXPECT_EQ(rec[94], 1) << "a record made new";
        EXPECT_EQ(rec[105], 0) << "not in iCE colours";
    }
}

// A loaded record: names left as they were keep their bytes (the zeros
// after them too); a name changed is written padded with blanks; Esc leaves
// the record as it was loaded.
TEST(Signing, ALoadedRecordKeepsWhatWasNotChanged) {
    const std::string loaded = loaded_record();
    const auto enter = std::vector<KeyCode>{key::enter};
    const auto wipe = [](std::size_t n) { return std::vector<KeyCode>(n, key::backspace); };
    struct Case {
        const char* what;
        std::vector<KeyCode> k;
        std::string title, author, group;  // the fields as saved
    };
    const Case cases[] = {
        {"Enter three times", keys(enter, enter, enter), loaded.substr(7, 35), loaded.substr(42, 20), loaded.substr(62, 20)},
        {"the author changed", keys(enter, wipe(10), typed("New"), enter, enter), loaded.substr(7, 35), field("New", 20),
         loaded.substr(62, 20)},
        {"the group emptied", keys(enter, enter, wipe(9), enter), loaded.substr(7, 35), loaded.substr(42, 20),
         std::string(20, ' ')},
        {"Esc after changes", keys(wipe(9), typed("Gone"), enter, std::vector<KeyCode>{key::esc}), loaded.substr(7, 35), loaded.substr(42, 20),
         loaded.substr(62, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = sign(keys(std::vector<KeyCode>{key::alt('t')}, c.k, save_keys), "art\r\n\x1a" + loaded);
        ASSERT_TRUE(r.body_returned) << r.err;
        const std::string rec = saved_record(r);
        ASSERT_FALSE(rec.empty()) << show(file_of(r));
        EXPECT_EQ(show(rec.substr(7, 35)), show(c.title));
        EXPECT_EQ(show(rec.substr(42, 20)), show(c.author));
        EXPECT_EQ(show(rec.substr(62, 20)), show(c.group));
        EXPECT_EQ(rec.substr(82, 8), "19940612") << "the date as loaded";
        EXPECT_EQ(static_cast<unsigned char>(rec[105]), 0x12) << "the flags as loaded (no iCE colours)";
    }
}

}  // namespace
