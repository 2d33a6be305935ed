// The SAUCE trailer a save writes back: its record's count of comment lines
// always matches the comment block written before it, whatever the loaded
// record said.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "ansi/trailer.h"
#include "editor/drawing.h"
#include "scenario.h"

namespace {

// A 128-byte record whose comment count is `comments`.
std::string record(int comments) {
    std::string r = "SAUCE00";
    r.resize(sauce_record_bytes, ' ');
    r[104] = static_cast<char>(comments);
    return r;
}

std::string comment_block(int lines) { return "COMNT" + std::string(64 * static_cast<std::size_t>(lines), 'c'); }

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
            std::uint8_t out[1 + max_trailer_bytes];
            const std::size_t n = saved_trailer(trailer, 5, 1, out);
            std::ofstream("saved.bin", std::ios::binary) << std::string(reinterpret_cast<const char*>(out), n);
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

}  // namespace
