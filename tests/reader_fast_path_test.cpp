// The reader's fast loop against the plain byte-by-byte loop it stands in
// for: the same bytes, cut into reads of random sizes, go through both from
// the same starting point, and after every read the whole state (screen,
// buffer, view, cursor, attribute, the interpreter's state) must be the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files.h"
#include "screen/console.h"
#include "load_state.h"
#include "scenario.h"

namespace {

const std::string esc = "\x1b";

// Feeds `bytes` in reads of sizes drawn from `rng`, both ways, comparing
// after each read; returns the first difference, or "".
std::string compare_loops(Drawing& d, const std::string& bytes, std::mt19937& rng, int max_read) {
    static BothLoops both;
    start_both(both, d);
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    std::uniform_int_distribution<int> read_size(1, max_read);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(bytes.size() - at, static_cast<std::size_t>(read_size(rng)));
        const std::string diff = feed_both(both, data + at, n);
        if (!diff.empty()) return diff + " after the read of bytes " + std::to_string(at) + " to " + std::to_string(at + n);
        at += n;
    }
    return whole_difference(both);
}

// Random bytes weighted towards what the reader acts on: sequences whole,
// cut short, over-long or with odd bytes inside, WWIV codes and bare
// lead-ins, controls, glyphs, and long runs of line ends to scroll the view
// to its lowest position.
std::string random_art(std::mt19937& rng, std::size_t length) {
    static const std::vector<std::string> pieces = {
        esc + "[0m", esc + "[1;31m", esc + "[5;33;44m", esc + "[0;1;5;37;40m", esc + "[7m", esc + "[m",
        esc + "[2J", esc + "[K", esc + "[k", esc + "[s", esc + "[u", esc + "[10;5H", esc + "[1;1f", esc + "[H",
        esc + "[23;80H", esc + "[3A", esc + "[B", esc + "[40C", esc + "[2D", esc + "[0C", esc + "[99999A",
        esc + "[65539C", esc + "[;5H", esc + "[1;2;3;4;5;6;7;8;9;10;11;31m", esc + "[0000000000031m",
        esc + "[?7h", esc + "[1\x10" "3m", esc + "[1\x03;32m", esc + "[3\x00" "1m", esc + "[" + esc + "[1m",
        esc + "Q", esc + "[" + std::string(76, '1') + "m", esc + "[" + std::string(77, '1') + "m",
        esc + "[" + std::string(78, ';') + "m", esc + "[" + std::string(120, '2') + "C",
        "\x10" "4", "\x03" "8", "\x03" "9", "\x10", "\x03", "\x03\x03", "\x00", "\x07", "\x08", "\x0a", "\x0d",
        "\r\n", std::string(30, '\n'), std::string(80, '\xdb'), std::string(79, 'x'), "\x1a", "\x7f", "\xff",
        "ab", "Hello, world", esc,
        // The scene's forms: defaults and clamps, lines of the whole drawing,
        // extended and 24-bit colours, whole and cut short.
        esc + "[;7H", esc + "[5H", esc + "[0;0f", esc + "[255D", esc + "[100C", esc + "[999;999H", esc + "[249;80H",
        esc + "[200;5H", esc + "[2;1H", esc + "[300B", esc + "[60A", esc + "[120;40f" + esc + "[s", esc + "[38;5;196m",
        esc + "[48;5;21m", esc + "[38;2;255;128;0m", esc + "[48;2;0;0;170;38;5;9m", esc + "[38;5m", esc + "[48;2;1;2m",
        esc + "[38;7;31m", esc + "[1;255;0;0t", esc + "[0;0;0;170t", esc + "[1;2t", std::string(250, '\n'),
        std::string(120, '\n') + esc + "[A",
    };
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255), coin(0, 3);
    std::string out;
    while (out.size() < length) {
        if (coin(rng) == 0)
            out += static_cast<char>(byte(rng));
        else
            out += pieces[pick(rng)];
    }
    return out;
}

// Every edge the reader has, each as a small input of its own.
const std::vector<std::pair<const char*, std::string>> edges = {
    {"wrap_after_column_80", std::string(160, 'w') + "\r\n" + std::string(81, 'v')},
    {"lowest_view", std::string(300, '\n') + "end" + esc + "[A" + esc + "[23;1Hx" + std::string(90, 'y')},
    {"lead_in_inside_a_sequence", esc + "[1\x10" "4;3\x03" "x1m" + "Z"},
    {"byte_0_inside_a_sequence", esc + "[1\x00;31\x00m" "Z"},
    {"over_long_sequences", esc + "[" + std::string(200, '1') + "mZ" + esc + "[" + std::string(77, '1') + "mY"},
    {"sequence_exactly_filling_esc_buf", esc + "[" + std::string(76, '1') + "mZ"},
    {"hearts_and_arrows", "\x03" + esc + "[31m\x10" "A\x03\x10" "4\x10\x00" + std::string(79, '.') + "\x03"},
    {"a_file_cut_inside_a_sequence", "ab" + esc + "[1;3"},
    {"second_esc_inside", esc + "[2" + esc + "[9C" + esc + esc + "[m"},
    // A parameter's tenth digit and beyond count for nothing: 000000003 is
    // 3, which does nothing, where 0000000034 would be blue.
    {"tenth_digit_of_a_parameter", esc + "[31m" + esc + "[0000000034mX"},
    {"sequence_one_byte_too_long", esc + "[31m" + esc + "[" + std::string(77, '0') + "mX"},
    {"sequence_just_short_enough", esc + "[31m" + esc + "[" + std::string(76, '0') + "mX"},
    // Past the buffer's last line output is dropped until a move brings the
    // cursor back; its last line takes a glyph in column 80.
    {"past_the_buffer_end", std::string(260, '\n') + "dropped" + std::string(200, 'd') + "\r\x08" + esc + "[5C" + esc +
                                "[K" + esc + "[A" + "back" + esc + "[s\n\n" + esc + "[u" + "again"},
    {"column_80_of_the_last_line", esc + "[249;1H" + std::string(79, 'y') + "Z" + "gone" + esc + "[A" + std::string(90, 'w') +
                                       esc + "[249;80H\x03" + "x" + esc + "[249;80H\x10"},
    {"jumps_up_and_down", esc + "[1;1Hone" + esc + "[200;1Htwo" + esc + "[2;1Hthree" + esc + "[23;1H" + std::string(30, '\n') +
                              esc + "[u" + esc + "[226;1H" + esc + "[249;1Hlast" + esc + "[1;1H" + esc + "[249;1H" + "more"},
    {"clear_from_the_lowest_view", std::string(240, '\n') + esc + "[249;1Hxx" + esc + "[44m" + esc + "[2Jz"},
    {"extended_colours", esc + "[38;5;196;48;5;21mA" + esc + "[38;2;1;2;3;48;2;4;5;6mB" + esc + "[38;5mC" + esc +
                             "[1;200;100;0tD" + esc + "[0;9;9tE"},
    {"bare_line_feeds", "a\nb\r\nc\rd\n\n" + std::string(79, 'e') + "\n" + std::string(80, 'f') + "\n"},
};

TEST(ReaderFastPath, MatchesTheByteByByteLoopOnEveryEdge) {
    for (const auto& [name, bytes] : edges) {
        const ScenarioResult r = run_scenario({}, [&bytes = bytes](Drawing& d) {
            std::mt19937 rng(7);
            for (int max_read : {1, 3, 17, 1 << 20}) {
                const std::string diff = compare_loops(d, bytes, rng, max_read);
                ASSERT_EQ(diff, "") << "reads of up to " << max_read << " bytes";
            }
        });
        EXPECT_TRUE(r.body_returned) << name << ": " << r.err;
    }
}

TEST(ReaderFastPath, MatchesTheByteByByteLoopOnRandomArt) {
    const ScenarioResult r = run_scenario({}, [](Drawing& d) {
        std::mt19937 rng(20261223);
        for (int round = 0; round < 300; ++round) {
            const std::string bytes = random_art(rng, 200 + rng() % 6000);
            const std::string diff = compare_loops(d, bytes, rng, round % 3 == 0 ? 7 : 400);
            ASSERT_EQ(diff, "") << "round " << round;
        }
    });
    EXPECT_TRUE(r.body_returned) << r.err;
}

void expect_loops_agree_on(const std::vector<std::filesystem::path>& files) {
    for (const auto& path : files) {
        const std::string bytes = read_file(path);
        const ScenarioResult r = run_scenario({}, [&bytes](Drawing& d) {
            std::mt19937 rng(11);
            for (int max_read : {64, 4096, 1 << 20}) {
                const std::string diff = compare_loops(d, bytes, rng, max_read);
                ASSERT_EQ(diff, "") << "reads of up to " << max_read << " bytes";
            }
        });
        EXPECT_TRUE(r.body_returned) << path.filename() << ": " << r.err;
    }
}

TEST(ReaderFastPath, MatchesTheByteByByteLoopOnTestArt) {
    const auto files = art_files();
    ASSERT_FALSE(files.empty()) << "no test art in " << GLYPHMERE_ART_DIR;
    expect_loops_agree_on(files);
}

TEST(ReaderFastPath, MatchesTheByteByByteLoopOnRealArt) {
    const auto files = sample_files();
    if (files.empty()) GTEST_SKIP() << no_samples_reason();
    expect_loops_agree_on(files);
}

TEST(ReaderFastPath, MatchesTheByteByByteLoopOnSceneArt) {
    const auto files = scene_sample_files();
    if (files.empty()) GTEST_SKIP() << no_scene_samples_reason();
    expect_loops_agree_on(files);
}

}  // namespace
