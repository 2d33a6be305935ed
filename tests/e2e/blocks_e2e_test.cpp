// A block marked, copied and pasted in a real terminal, every key sent as
// the bytes a terminal sends for it.
#include <gtest/gtest.h>

#include <string>

#include "tmux.h"

namespace {

const std::string esc = "\x1b";
const std::string up = esc + "[A", down = esc + "[B", right = esc + "[C", home = esc + "[H";
const std::string alt_m = esc + "m", alt_v = esc + "v", alt_z = esc + "z", page_down = esc + "[6~";

TEST(BlocksE2e, MarkCopyAndPasteWithRealKeyBytes) {
    Tmux t;
    ASSERT_TRUE(start_in_editor(t));
    t.bytes("AB\rCD");
    ASSERT_TRUE(t.wait_for([](const Screen& s) { return s.text(3) == "AB" && s.text(4) == "CD"; }, "two rows").matched);

    // Marked from the top-left: the block in reverse colours, row 25 saying
    // what the keys do.
    t.bytes(up + home + alt_m + right + down);
    const Screen marked = t.wait_for([](const Screen& s) { return s.text(25).starts_with("Block 2x2"); }, "the block");
    ASSERT_TRUE(marked.matched);
    EXPECT_NE(marked.text(25).find("C copy"), std::string::npos) << marked.dump();
    EXPECT_NE(marked.text(25).find("Esc leave"), std::string::npos) << marked.dump();
    for (int row = 3; row <= 4; ++row)
        for (int col = 1; col <= 2; ++col) EXPECT_EQ(marked.cell(col, row).attr(), 0x70) << col << "," << row;
    EXPECT_EQ(marked.cell(3, 3).attr(), 0x0F) << "outside the block";

    t.bytes("c");
    const Screen copied = t.wait_for([](const Screen& s) { return s.text(25).starts_with("Set:"); }, "the status line");
    EXPECT_NE(copied.text(25).find("X:1 Y:1"), std::string::npos) << "the cursor on the block's corner";
    EXPECT_EQ(copied.cell(1, 3).attr(), 0x0F) << "the mark is gone";

    // Pasted a page down and ten columns right, then taken back.
    t.bytes(page_down + std::string(10, ' ') + alt_v);
    const Screen pasted = t.wait_for(
        [](const Screen& s) { return s.text(24) == "          AB" && s.text(25).find("X:11 Y:23") != std::string::npos; },
        "the paste");
    ASSERT_TRUE(pasted.matched);
    EXPECT_EQ(pasted.text(3), "CD") << "the view scrolled a line" << pasted.dump();
    EXPECT_EQ(pasted.cell(11, 24).attr(), 0x0F);
    t.bytes(alt_z);
    EXPECT_TRUE(t.wait_for([](const Screen& s) { return s.text(24).empty(); }, "the paste taken back").matched);
}

}  // namespace
