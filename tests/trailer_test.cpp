// The SAUCE trailer a save writes: the loaded one back, its record's count
// of comment lines matching the block written before it and its iCE flag as
// the drawing is, or a record made new for a drawing in iCE colours; the
// names a signing puts in the record; the record's date.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include "ansi/trailer.h"
#include "editor/drawing.h"
#include "scenario.h"

namespace {

constexpr RecordDate some_day{{'1', '9', '9', '6', '0', '9', '0', '1'}};
constexpr RecordDate other_day{{'2', '0', '3', '0', '0', '1', '3', '1'}};

// A 128-byte record whose comment count is `comments`.
std::string record(int comments) {
    std::string r = "SAUCE00";
    r.resize(sauce_record_bytes, ' ');
    r[104] = static_cast<char>(comments);
    return r;
}

std::string comment_block(int lines) { return "COMNT" + std::string(64 * static_cast<std::size_t>(lines), 'c'); }

unsigned little_endian(const std::string& bytes, std::size_t at, int count) {
    unsigned v = 0;
    for (int i = count - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// A trailer holding `bytes` as a load keeps them.
std::unique_ptr<Trailer> trailer_of(const std::string& bytes) {
    auto t = std::make_unique<Trailer>();
    t->length = bytes.size();
    std::copy(bytes.begin(), bytes.end(), t->bytes.begin());
    return t;
}

std::string saved(const Trailer& t, bool ice, const RecordDate& date, std::uint64_t art, int lines) {
    auto out = std::make_unique<std::uint8_t[]>(1 + max_trailer_bytes);
    const std::size_t n = saved_trailer(t, ice, date, art, lines, out.get());
    return std::string(reinterpret_cast<const char*>(out.get()), n);
}

std::string record_in(const Trailer& t) {
    return std::string(reinterpret_cast<const char*>(t.bytes.data() + t.length - sauce_record_bytes), sauce_record_bytes);
}

TEST(SavedTrailer, CountsTheCommentLinesItWrites) {
    struct Case {
        const char* what;
        std::string after_art;  // what follows the art's Ctrl-Z
        int written;            // the count in the record written back
        std::size_t block;      // the bytes of comment block written back
    };
    const Case cases[] = {
        {"no comments", record(0), 0, 0},
        {"a whole block of two lines", comment_block(2) + record(2), 2, 5 + 128},
        {"255 said, no block there", record(255), 0, 0},
        {"three said, a block of two there (cut short)", comment_block(2) + record(3), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = run_scenario({}, [&c] {
            std::ofstream("art.ans", std::ios::binary) << "art\r\n\x1a" << c.after_art;
            const int fd = open("art.ans", O_RDONLY);
            ASSERT_GE(fd, 0);
            static Trailer trailer;
            take_trailer(fd, trailer);
            close(fd);
            std::ofstream("saved.bin", std::ios::binary) << saved(trailer, false, some_day, 5, 1);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        const std::string saved = file_of(r, "saved.bin");
        ASSERT_EQ(saved.size(), 1 + c.block + sauce_record_bytes);
        EXPECT_EQ(static_cast<unsigned char>(saved[1 + c.block + 104]), c.written);
        if (c.block > 0) {
            EXPECT_EQ(saved.substr(1, 5), "COMNT");
        }
    }
}

// A drawing with no record gets one only in iCE colours, made new; one with
// a record keeps all of it but what a save sets, its other flags included.
TEST(SavedTrailer, AMadeRecordOnlyForIceColoursAndTheIceFlagAsTheDrawingIs) {
    EXPECT_EQ(saved(Trailer{}, false, some_day, 100, 3), "") << "no record, none needed";

    const std::string made = saved(Trailer{}, true, some_day, 1234, 7);
    ASSERT_EQ(made.size(), 1 + sauce_record_bytes);
    EXPECT_EQ(made[0], '\x1a');
    const std::string r = made.substr(1);
    EXPECT_EQ(r.substr(0, 7), "SAUCE00");
    EXPECT_EQ(r.substr(7, 75), std::string(75, ' ')) << "title, author and group blank";
    EXPECT_EQ(r.substr(82, 8), "19960901") << "the date given";
    EXPECT_EQ(little_endian(r, 90, 4), 1234u) << "FileSize";
    EXPECT_EQ(r[94], 1) << "DataType: character";
    EXPECT_EQ(r[95], 1) << "FileType: ANSi";
    EXPECT_EQ(little_endian(r, 96, 2), 80u) << "TInfo1";
    EXPECT_EQ(little_endian(r, 98, 2), 7u) << "TInfo2";
    EXPECT_EQ(little_endian(r, 100, 4), 0u) << "TInfo3, TInfo4";
    EXPECT_EQ(r[104], 0) << "no comments";
    EXPECT_EQ(r[105], 1) << "TFlags: iCE colours";
    EXPECT_EQ(r.substr(106), std::string("IBM VGA") + std::string(15, '\0')) << "TInfoS";

    struct Case {
        const char* what;
        std::uint8_t flags_loaded;
        bool ice;
        std::uint8_t flags_saved;
    };
    const Case cases[] = {
        {"iCE colours turned on", 0x12, true, 0x13},
        {"iCE colours turned off", 0x13, false, 0x12},
        {"iCE colours kept", 0x01, true, 0x01},
        {"no iCE colours", 0x00, false, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string loaded = "SAUCE00" + std::string("loaded title") + std::string(23, ' ') + std::string(40, '\0') +
                             "19910215" + std::string(4, '\x7f') + "\x01\x02" + std::string(8, '\x33');
        loaded += '\0';
        loaded += static_cast<char>(c.flags_loaded);
        loaded += "IBM VGA50";
        loaded.resize(sauce_record_bytes, '\0');
        const std::string got = saved(*trailer_of(loaded), c.ice, other_day, 99, 12).substr(1);
        ASSERT_EQ(got.size(), sauce_record_bytes);
        EXPECT_EQ(static_cast<unsigned char>(got[105]), c.flags_saved);
        EXPECT_EQ(little_endian(got, 90, 4), 99u);
        EXPECT_EQ(little_endian(got, 96, 2), 80u);
        EXPECT_EQ(little_endian(got, 98, 2), 12u);
        for (std::size_t i = 0; i < sauce_record_bytes; ++i) {
            if (i < 90 || (i > 93 && i < 96) || (i > 99 && i != 105)) {
                EXPECT_EQ(got[i], loaded[i]) << "byte " << i << " as loaded";
            }
        }
    }
}

TEST(RecordDate, IsTheCivilDateWhereTheOffsetPutsIt) {
    struct Case {
        std::int64_t now;
        long offset;
        const char* date;
    };
    const Case cases[] = {
        {0, 0, "19700101"},
        {-1, 0, "19691231"},
        {951782400, 0, "20000229"},              // a leap day in a year divisible by 400
        {951782400 - 1, 0, "20000228"},
        {4107542400 - 1, 0, "21000228"},         // 2100 is no leap year
        {4107542400, 0, "21000301"},
        {1709164800 + 86399, 0, "20240229"},
        {1766534400, -1, "20251223"},            // a second west of UTC, it is still the day before
        {1766534400 - 3600, 3600, "20251224"},   // an hour east, the day has begun
        {946598400 + 86400 - 1, 14 * 3600, "20000101"},
        {946598400, -12 * 3600, "19991230"},
    };
    for (const Case& c : cases) {
        const RecordDate d = record_date(c.now, c.offset);
        EXPECT_EQ(std::string(d.digits.data(), 8), c.date) << c.now << " at " << c.offset;
    }
}

// The local date is the one the C library gives for the same moment, in
// zones on both sides of UTC (each in a child, whose TZ is its own).
TEST(RecordDate, LocalOffsetMatchesTheCLibrary) {
    for (const char* zone : {"UTC0", "XXX-14", "YYY+12", "ZZZ-5:30"}) {
        SCOPED_TRACE(zone);
        const auto r = run_scenario({}, [zone] {
            setenv("TZ", zone, 1);
            tzset();
            const std::time_t now = std::time(nullptr);
            struct tm local;
            ASSERT_NE(localtime_r(&now, &local), nullptr);
            char want[16];
            std::strftime(want, sizeof want, "%Y%m%d", &local);
            const RecordDate d = today();
            // The day may turn between the two readings of the clock; the
            // C library is asked again when it has.
            std::string got(d.digits.data(), 8);
            if (got != want) {
                const std::time_t again = std::time(nullptr);
                localtime_r(&again, &local);
                std::strftime(want, sizeof want, "%Y%m%d", &local);
            }
            EXPECT_EQ(got, want);
            EXPECT_EQ(local_utc_offset(), local.tm_gmtoff);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
    }
}

// Signing writes the names that changed, padded with blanks; those left as
// they were keep their bytes (a loaded record's zero padding too). A
// drawing without a record gets one, dated the day given, unless every name
// is empty.
TEST(SignTrailer, WritesTheNamesThatChanged) {
    const auto signature = [](const char* title, const char* author, const char* group) {
        Signature s{};
        std::snprintf(s.title.data(), s.title.size(), "%s", title);
        std::snprintf(s.author.data(), s.author.size(), "%s", author);
        std::snprintf(s.group.data(), s.group.size(), "%s", group);
        return s;
    };

    Trailer none{};
    sign_trailer(none, signature("", "", ""), some_day);
    EXPECT_EQ(none.length, 0u) << "nothing to sign with: no record";

    sign_trailer(none, signature("Caf\x82 at night", "", "ACiD"), some_day);
    ASSERT_EQ(none.length, sauce_record_bytes);
    const std::string made = record_in(none);
    EXPECT_EQ(made.substr(0, 7), "SAUCE00");
    EXPECT_EQ(made.substr(7, 35), "Caf\x82 at night" + std::string(22, ' ')) << "code page 437 bytes, blank padded";
    EXPECT_EQ(made.substr(42, 20), std::string(20, ' '));
    EXPECT_EQ(made.substr(62, 20), "ACiD" + std::string(16, ' '));
    EXPECT_EQ(made.substr(82, 8), "19960901");
    EXPECT_EQ(made[94], 1);
    EXPECT_EQ(made[95], 1);
    EXPECT_EQ(made.substr(106, 8), std::string("IBM VGA") + '\0');
    const Signature back = trailer_signature(none);
    EXPECT_STREQ(back.title.data(), "Caf\x82 at night");
    EXPECT_STREQ(back.author.data(), "");
    EXPECT_STREQ(back.group.data(), "ACiD");

    // A loaded record, its names padded with zeros after the blanks, and a
    // comment block before it.
    std::string loaded = "SAUCE00" + std::string("Old title   ") + std::string(23, '\0') + "Old author" +
                         std::string(10, '\0') + std::string(20, '\0') + "19910215";
    loaded.resize(sauce_record_bytes, '\x55');
    const std::string block = comment_block(1);
    auto t = trailer_of(block + loaded);
    const Signature was = trailer_signature(*t);
    EXPECT_STREQ(was.title.data(), "Old title") << "the blanks before the zeros are padding too";
    EXPECT_STREQ(was.author.data(), "Old author");
    EXPECT_STREQ(was.group.data(), "");
    sign_trailer(*t, signature("Old title", "New author", ""), other_day);
    ASSERT_EQ(t->length, block.size() + sauce_record_bytes);
    const std::string signed_record = record_in(*t);
    EXPECT_EQ(signed_record.substr(7, 35), loaded.substr(7, 35)) << "the title left as it was keeps its bytes";
    EXPECT_EQ(signed_record.substr(42, 20), "New author" + std::string(10, ' '));
    EXPECT_EQ(signed_record.substr(62), loaded.substr(62)) << "the group, the date and the rest as loaded";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t->bytes.data()), block.size()), block);
}

}  // namespace
