// iCE colours: where a drawing gets them (the SAUCE record of the file it
// was loaded from, ESC[?33h and ESC[?33l in that file, Alt-E) and where it
// loses them (Alt-C, the next load); the video card's blink mode, which
// follows them; the editor's colours and status line in them; and the SAUCE
// record that a save and the rescue write.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ansi/reader.h"
#include "ansi/writer.h"
#include "editor/drawing.h"
#include "editor/editor.h"
#include "files.h"
#include "scenario.h"
#include "screen_setup.h"
#include "screen/console.h"
#include "script_keys.h"
#include "shell/rescue.h"

namespace {

constexpr std::size_t record_bytes = 128;
// Alt-S, yes, the default name, no WWIV codes.
const std::vector<KeyCode> save_keys = {key::alt('s'), 'y', key::enter, 'n'};

// A SAUCE record of a picture of `lines` lines, with the TFlags given.
std::string record(std::uint8_t flags, int lines = 1) {
    std::string r = "SAUCE00" + std::string("a title") + std::string(28, ' ') + "an author" + std::string(11, ' ') +
                    std::string(20, ' ') + "19940612";
    r += std::string(4, '\0') + "\x01\x01" + std::string("\x50\x00", 2) + static_cast<char>(lines) + '\0';
    r += std::string(4, '\0') + '\0' + static_cast<char>(flags) + "IBM VGA";
    r.resize(record_bytes, '\0');
    return r;
}

unsigned little_endian(const std::string& bytes, std::size_t at, int count) {
    unsigned v = 0;
    for (int i = count - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// A record's date as the format has it: CCYYMMDD, a month and a day that
// can be. (The day itself is the clock's, which a test does not know.)
bool is_record_date(const std::string& s) {
    if (s.size() != 8 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    const int month = std::stoi(s.substr(4, 2)), day = std::stoi(s.substr(6, 2));
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// The record at the end of a saved file, after its one Ctrl-Z; empty when
// there is none.
std::string saved_record(const std::string& file) {
    if (file.size() < record_bytes + 1 || file.compare(file.size() - record_bytes, 7, "SAUCE00") != 0) return "";
    return file.substr(file.size() - record_bytes);
}

ScenarioResult load(const std::string& bytes, std::vector<KeyCode> after = {}) {
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = bytes;
    return run_scenario(keys(std::vector<KeyCode>{key::enter}, after), [](Drawing& d) { load_ansi(d); }, o);
}

// The editor from a fresh start; the view stored after Esc.
ScenarioResult edit(std::vector<KeyCode> k, const ScenarioOptions& o = {}) {
    k.push_back(key::esc);
    return run_scenario(k, [](Drawing& d) {
        fresh_start(d);
        edit_screen(d);
        store_view(d);
    }, o);
}

TEST(IceColours, TheFileLoadedSaysWhetherTheDrawingIsInThem) {
    struct Case {
        const char* what;
        std::string file;
        bool ice;
        Attr drawn;  // the X's attribute: SGR 101 gives the bright red only in iCE colours
    };
    const std::string x = "\x1b[101mX";
    const Case cases[] = {
        {"a record whose TFlags bit 0 is set", x + "\x1a" + record(0x01), true, 0xC7},
        {"a record with other flags only", x + "\x1a" + record(0x12), false, 0x47},
        {"a flagged record without a Ctrl-Z", x + record(0x13), true, 0xC7},
        {"no record", x, false, 0x47},
        {"ESC[?33h", "\x1b[?33h" + x, true, 0xC7},
        {"ESC[?33h, then ESC[?33l", "\x1b[?33h\x1b[?33l" + x, false, 0x47},
        {"ESC[?33l in a flagged file", "\x1b[?33l" + x + "\x1a" + record(0x01), false, 0x47},
        {"ESC[?33h in a file whose record has no flag", "\x1b[?33h" + x + "\x1a" + record(0x00), true, 0xC7},
        {"ESC[?33l after the art drawn in iCE colours", "\x1b[?33h" + x + "\x1b[?33l", false, 0xC7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScenarioResult r = load(c.file);
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(r.ice, c.ice);
        EXPECT_EQ(r.blink, !c.ice) << "the video card's blink mode follows";
        EXPECT_EQ(cell(r.screen, 1, 3), (Cell{'X', c.drawn}));
    }
}

// Every load starts from its own file; one that cannot open its file gives
// the drawing back as it was, in the colours it was in.
TEST(IceColours, EachLoadDecidesForItself) {
    struct Case {
        const char* what;
        std::string second_name;
        bool ice;
    };
    const Case cases[] = {
        {"a plain file after a flagged one", "PLAIN.ANS", false},
        {"a missing file after a flagged one", "MISSING.ANS", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioOptions o;
        o.files["SCREEN.ANS"] = "ice\x1a" + record(0x01);
        o.files["PLAIN.ANS"] = "plain";
        const auto name = keys(std::vector<KeyCode>(10, key::backspace), typed(c.second_name));
        const ScenarioResult r = run_scenario(keys(std::vector<KeyCode>{key::enter}, name, std::vector<KeyCode>{key::enter, key::enter}),
                                              [](Drawing& d) {
                                                  load_ansi(d);
                                                  load_ansi(d);
                                              },
                                              o);
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(r.ice, c.ice);
        EXPECT_EQ(r.blink, !c.ice);
    }
}

// Alt-E turns iCE colours on and off: the video card's blink mode with them,
// and on row 25 " iCE" right of the position. The rest of the row keeps what
// it held, in both modes; the mark goes when iCE colours do.
TEST(IceColours, AltETogglesThemAndTheStatusLineSaysSo) {
    const auto r = run_scenario({key::alt('e'), key::alt('e'), key::esc}, [](Drawing& d) {
        fresh_start(d);
        put_text(1, 25, std::string(80, '#'), 0x4E);
        edit_screen(d);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    ASSERT_EQ(r.waits.size(), 3u);
    EXPECT_EQ(r.wait_blinks, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(r.ice);
    const ScreenImage& off = r.waits[0];
    const ScreenImage& on = r.waits[1];
    const ScreenImage& off_again = r.waits[2];
    EXPECT_EQ(row_text(off, 25, 47, 15), "  X:1 Y:1 P:0  ");
    EXPECT_EQ(row_text(off, 25, 62, 19), std::string(19, '#')) << "outside iCE colours the row is left alone";
    EXPECT_EQ(row_text(on, 25, 47, 15), "  X:1 Y:1 P:0  ") << "the position stays where it is";
    EXPECT_EQ(row_text(on, 25, 62, 3), "###");
    EXPECT_EQ(row_text(on, 25, 65, 4), " iCE");
    for (int col = 65; col <= 68; ++col) EXPECT_EQ(cell(on, col, 25).attr, 0x0B) << col;
    EXPECT_EQ(row_text(on, 25, 69, 12), std::string(12, '#'));
    EXPECT_EQ(row_text(off_again, 25, 65, 4), "    ") << "the mark goes with iCE colours";
    EXPECT_EQ(cell(off_again, 65, 25), (Cell{' ', 0x0F}));
    EXPECT_EQ(row_text(off_again, 25, 69, 12), std::string(12, '#'));
}

// After the next load's name prompt the status line clears the rest of row
// 25: neither the field's end nor the mark of iCE colours stays.
TEST(IceColours, TheNextLoadTakesTheMarkAwayWithTheNameField) {
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = "ice\x1a" + record(0x01);
    o.files["PLAIN.ANS"] = "plain";
    const auto r = edit(keys(std::vector<KeyCode>{key::alt('l'), key::enter, key::alt('l')},
                             std::vector<KeyCode>(10, key::backspace), typed("plain.ans"),
                             std::vector<KeyCode>{key::enter}),
                        o);
    ASSERT_TRUE(r.body_returned) << r.err;
    ASSERT_GE(r.waits.size(), 3u);
    EXPECT_EQ(row_text(r.waits[2], 25, 65, 4), " iCE") << "after the flagged file";
    EXPECT_EQ(row_text(r.waits.back(), 25, 62, 19), std::string(19, ' ')) << "after the plain one";
}

// The editor writes the same attribute through Alt-E: the blink bit of a
// blinking foreground becomes the background's bright half, and back, so
// that each picker shows the colour as it now stands.
TEST(IceColours, TheEditorsColoursKeepTheirAttributeThroughAltE) {
    struct Case {
        const char* what;
        std::vector<KeyCode> k;
        std::vector<Attr> written;  // of the letters typed, in turn
        bool ice;
        std::uint8_t fg, bg;        // at the end
    };
    const KeyCode e = key::alt('e');
    const std::vector<KeyCode> blinking_white = {key::alt('f'), key::up, key::enter};
    const std::vector<KeyCode> light_red = keys(std::vector<KeyCode>{key::alt('b')}, std::vector<KeyCode>(12, key::right),
                                                std::vector<KeyCode>{key::enter});
    const std::vector<KeyCode> yellow_on_red = {key::alt('f'), key::left, key::enter, key::alt('b'), key::right,
                                                key::right, key::right, key::right, key::enter};
    const Case cases[] = {
        {"blinking white into iCE colours", keys(blinking_white, typed("a"), std::vector<KeyCode>{e}, typed("b")),
         {0x8F, 0x8F}, true, 15, 8},
        {"and out again", keys(blinking_white, typed("a"), std::vector<KeyCode>{e}, typed("b"), std::vector<KeyCode>{e}, typed("c")),
         {0x8F, 0x8F, 0x8F}, false, 143, 0},
        {"a bright background out of iCE colours", keys(std::vector<KeyCode>{e}, light_red, typed("x"), std::vector<KeyCode>{e}, typed("y")),
         {0xCF, 0xCF}, false, 143, 4},
        {"steady colours stay as they are", keys(yellow_on_red, typed("a"), std::vector<KeyCode>{e}, typed("b")),
         {0x4E, 0x4E}, true, 14, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = edit(c.k);
        ASSERT_TRUE(r.body_returned) << r.err;
        for (std::size_t i = 0; i < c.written.size(); ++i)
            EXPECT_EQ(r.text_buf[0][i].attr, c.written[i]) << "letter " << i + 1;
        EXPECT_EQ(r.ice, c.ice);
        EXPECT_EQ(r.editor.fg_color, c.fg);
        EXPECT_EQ(r.editor.bg_color, c.bg);
    }
}

// Alt-C starts a new drawing, as at start: no record, no iCE colours.
TEST(IceColours, AltCEndsThem) {
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = "ice\x1a" + record(0x01);
    const auto r = edit(keys(std::vector<KeyCode>{key::alt('l'), key::enter, key::alt('c')}, save_keys), o);
    ASSERT_TRUE(r.body_returned) << r.err;
    ASSERT_GE(r.wait_blinks.size(), 3u);
    EXPECT_FALSE(r.wait_blinks[2]) << "after the load";
    EXPECT_TRUE(r.wait_blinks[3]) << "after Alt-C";
    EXPECT_FALSE(r.ice);
    EXPECT_TRUE(r.blink);
    EXPECT_EQ(saved_record(file_of(r)), "") << show(file_of(r));
}

// A drawing in iCE colours is saved with a record, made new when it has
// none; without one and without iCE colours a save writes none.
TEST(IceRecord, ASaveMakesOneForIceColours) {
    const auto plain = edit(keys(typed("x"), save_keys));
    ASSERT_TRUE(plain.body_returned) << plain.err;
    const std::string art = "\x1b[1;37;40mx\r\n";
    EXPECT_EQ(show(file_of(plain)), show(art));

    const auto r = edit(keys(std::vector<KeyCode>{key::alt('e')}, typed("x"), save_keys));
    ASSERT_TRUE(r.body_returned) << r.err;
    const std::string file = file_of(r);
    ASSERT_EQ(file.size(), art.size() + 1 + record_bytes) << show(file);
    EXPECT_EQ(file.substr(0, art.size() + 1), art + "\x1a");
    const std::string rec = saved_record(file);
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec.substr(7, 75), std::string(75, ' ')) << "no title, author or group";
    EXPECT_TRUE(is_record_date(rec.substr(82, 8))) << rec.substr(82, 8);
    EXPECT_EQ(little_endian(rec, 90, 4), art.size()) << "FileSize";
    EXPECT_EQ(rec[94], 1) << "DataType";
    EXPECT_EQ(rec[95], 1) << "FileType";
    EXPECT_EQ(little_endian(rec, 96, 2), 80u) << "TInfo1";
    EXPECT_EQ(little_endian(rec, 98, 2), 1u) << "TInfo2: the lines written";
    EXPECT_EQ(rec[105], 1) << "TFlags: iCE colours";
    EXPECT_EQ(rec.substr(106, 8), std::string("IBM VGA") + '\0');
}

// A loaded record keeps every field but those a save sets: FileSize, TInfo1,
// TInfo2 and the iCE flag, which is as the drawing is when it is saved.
TEST(IceRecord, ASaveKeepsTheLoadedRecordWithTheIceFlagAsTheDrawingIs) {
    const std::string loaded = record(0x13, 9);
    struct Case {
        const char* what;
        std::vector<KeyCode> between;
        std::uint8_t flags;
    };
    const Case cases[] = {
        {"iCE colours kept", {}, 0x13},
        {"iCE colours turned off with Alt-E", {key::alt('e')}, 0x12},
        {"off and on again", {key::alt('e'), key::alt('e')}, 0x13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScenarioOptions o;
        o.files["SCREEN.ANS"] = "art\r\n\x1a" + loaded;
        const auto r = edit(keys(std::vector<KeyCode>{key::alt('l'), key::enter}, c.between, save_keys), o);
        ASSERT_TRUE(r.body_returned) << r.err;
        const std::string file = file_of(r);
        const std::string rec = saved_record(file);
        ASSERT_FALSE(rec.empty()) << show(file);
        EXPECT_EQ(static_cast<unsigned char>(rec[105]), c.flags);
        EXPECT_EQ(little_endian(rec, 90, 4), file.size() - record_bytes - 1);
        EXPECT_EQ(little_endian(rec, 98, 2), 1u) << "TInfo2: the art's one line, which a save writes again";
        for (std::size_t i = 0; i < record_bytes; ++i) {
            if (i < 90 || (i > 93 && i < 96) || (i > 99 && i != 105)) {
                EXPECT_EQ(rec[i], loaded[i]) << "byte " << i << " as loaded";
            }
        }
    }
}

// The rescue writes the bytes a save would: a drawing in iCE colours with
// its record.
TEST(IceRecord, TheRescueWritesItToo) {
    const auto r = run_scenario({}, [](Drawing& d) {
        fresh_start(d);
        draw_text(d, 1, 0, "x", 0xCF);
        set_ice(d, true);
        install_rescue(d);
        keep_rescue_copy();
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    const std::string kept = file_of(r, "glyphmere.save");
    const std::string art = "\x1b[5;1;37;41mx\r\n";
    ASSERT_EQ(kept.size(), art.size() + 1 + record_bytes) << show(kept);
    EXPECT_EQ(kept.substr(0, art.size() + 1), art + "\x1a");
    const std::string rec = saved_record(kept);
    ASSERT_FALSE(rec.empty());
    EXPECT_EQ(rec[105], 1);
    EXPECT_EQ(little_endian(rec, 98, 2), 1u);
    EXPECT_TRUE(is_record_date(rec.substr(82, 8))) << rec.substr(82, 8);
}

// A blank on black with the blink bit ends a line: steady and invisible in
// blinking colours, where a save trims it; dark grey in iCE colours, where
// the save keeps it, the rescue too.
TEST(IceRecord, ABrightBlankAtALinesEndIsKeptInIceColours) {
    for (const bool ice : {false, true}) {
        SCOPED_TRACE(ice ? "iCE colours" : "blinking colours");
        const auto r = run_scenario({'y', key::enter, 'n'}, [ice](Drawing& d) {
            fresh_start(d);
            draw_text(d, 1, 0, "x", 0x0F);
            draw_text(d, 5, 0, " ", 0x80);
            d.cur_x = 6;
            set_ice(d, ice);
            save_ansi(d);
            install_rescue(d);
            keep_rescue_copy();
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        for (const char* name : {"SCREEN.ANS", "glyphmere.save"}) {
            const std::string file = file_of(r, name);
            const std::string art = file.substr(0, file.find('\x1a'));
            EXPECT_EQ(art.find("   \x1b[5;0;5;30;40m \r\n") != std::string::npos, ice) << name << ": " << show(art);
        }
    }
}

}  // namespace
