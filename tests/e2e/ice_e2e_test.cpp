// iCE colours in the real program: a file whose SAUCE record says iCE
// colours, loaded in tmux, shows its blink bit as the bright background and
// nothing blinks; Alt-E turns them off and the same cells blink on the dark
// background again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files.h"
#include "tmux.h"

namespace {

TEST(IceInTerminal, AFlaggedFileShowsBrightBackgrounds) {
    const std::string art = read_file(std::filesystem::path(GLYPHMERE_ART_DIR) / "ice-colours.ans");
    ASSERT_FALSE(art.empty());
    const std::string dir = make_temp_dir("ice-e2e");
    ASSERT_FALSE(dir.empty());
    std::ofstream(dir + "/SCREEN.ANS", std::ios::binary) << art;
    Tmux t;
    ASSERT_TRUE(start_in_editor(t, dir));
    t.keys({"M-l"});
    ASSERT_TRUE(t.wait_for_text("SCREEN.ANS___").matched);
    t.keys({"Enter"});
    // Row 5 of the picture, screen row 7: red, then its bright form.
    constexpr int row = 7, dark_col = 2, bright_col = 18;
    const auto shows = [](const Screen& s, bool ice) {
        return (s.text(25).find(" iCE") != std::string::npos) == ice && s.text(row).find("light red") != std::string::npos;
    };
    Screen s = t.wait_for([&](const Screen& sc) { return shows(sc, true); }, "the picture in iCE colours");
    ASSERT_TRUE(s.matched);
    EXPECT_EQ(s.cell(dark_col, row).pc_bg(), 4) << s.dump();
    EXPECT_EQ(s.cell(bright_col, row).pc_bg(), 12) << "light red behind \"light red\"";
    EXPECT_EQ(s.cell(bright_col, row).pc_fg(), 0);
    for (int col = 1; col <= 80; ++col) EXPECT_FALSE(s.cell(col, row).blink) << "column " << col;

    t.keys({"M-e"});
    s = t.wait_for([&](const Screen& sc) { return shows(sc, false); }, "the picture blinking");
    ASSERT_TRUE(s.matched);
    EXPECT_EQ(s.cell(bright_col, row).pc_bg(), 4) << s.dump();
    EXPECT_TRUE(s.cell(bright_col, row).blink);
    EXPECT_FALSE(s.cell(dark_col, row).blink);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
