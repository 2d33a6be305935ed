// Pop-up windows: the frame and title geometry, the colours in force
// afterwards, and the exact restore of what they covered.
#include <gtest/gtest.h>

#include <string>

#include "scenario.h"
#include "screen_setup.h"
#include "screen/console.h"
#include "screen/frontend.h"
#include "screen/popup.h"

namespace {

// The inside runs from left to left + width and from top to top + height, both ends included:
// columns 20 to 40 and rows 4 to 9, which is 21 by 6 cells. The frame lies one cell further out,
// on columns 19 and 41 and rows 3 and 10.
TEST(Popup, FilesTitleCentredOnTheTopEdge) {
    const auto r = run_scenario({}, [] { popup(20, 4, 20, 5, "FILES", 9, 1, 3); });
    ASSERT_TRUE(r.body_returned) << r.err;
    const ScreenImage& s = r.screen;
    EXPECT_EQ(cell(s, 19, 3), (Cell{201, 0x19}));
    EXPECT_EQ(cell(s, 41, 3), (Cell{187, 0x19}));
    EXPECT_EQ(cell(s, 19, 10), (Cell{200, 0x19}));
    EXPECT_EQ(cell(s, 41, 10), (Cell{188, 0x19}));
    for (int c = 20; c <= 40; ++c) {
        EXPECT_EQ(cell(s, c, 10), (Cell{205, 0x19})) << c;
        // Columns 28 to 32 of the top edge belong to the title and are checked separately below.
        if (c < 28 || c > 32) {
            EXPECT_EQ(cell(s, c, 3), (Cell{205, 0x19})) << c;
        }
    }
    EXPECT_EQ(row_text(s, 3, 28, 5), "FILES");
    // The title keeps the text colour 9 but has its own background, 3, where the frame has
    // background 1.
    for (int c = 28; c <= 32; ++c) EXPECT_EQ(cell(s, c, 3).attr, 0x39);
    for (int row = 4; row <= 9; ++row) {
        EXPECT_EQ(cell(s, 19, row), (Cell{186, 0x19}));
        EXPECT_EQ(cell(s, 41, row), (Cell{186, 0x19}));
        for (int c = 20; c <= 40; ++c) EXPECT_EQ(cell(s, c, row), (Cell{' ', 0x19}));
    }
    // The inside is the window, cursor at its top-left, colours text on back.
    EXPECT_EQ(r.info.left, 20);
    EXPECT_EQ(r.info.top, 4);
    EXPECT_EQ(r.info.right, 40);
    EXPECT_EQ(r.info.bottom, 9);
    EXPECT_EQ(r.cursor_col, 20);
    EXPECT_EQ(r.cursor_row, 4);
    EXPECT_EQ(r.attr, 0x19);
}

// The expected starts follow left + width / 2 - length / 2 with both halves rounded down: one
// letter starts at 20 + 10 - 0 = 30, twenty at 20 + 10 - 10 = 20, and a title cut to nineteen at
// 20 + 10 - 9 = 21.
TEST(Popup, TitleCutting) {
    struct Case {
        std::string title;
        std::string shown;
        int start;
    };
    const Case cases[] = {
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST", 20},     // exactly width: whole, at left
        {"ABCDEFGHIJKLMNOPQRSTUVWXY", "ABCDEFGHIJKLMNOPQRS", 21},  // longer: width-1 shown
        {"ABCDEFGHIJKLMNOPQRSTU", "ABCDEFGHIJKLMNOPQRS", 21},
        {"X", "X", 30},
    };
    for (const Case& c : cases) {
        const auto r = run_scenario({}, [&c] { popup(20, 4, 20, 5, c.title.c_str(), 9, 1, 3); });
        ASSERT_TRUE(r.body_returned) << r.err;
        EXPECT_EQ(row_text(r.screen, 3, c.start, static_cast<int>(c.shown.size())), c.shown) << c.title;
        // A title that starts at the left edge of the inside touches the corner on column 19;
        // otherwise the cell before it is still the horizontal edge.
        EXPECT_EQ(cell(r.screen, c.start - 1, 3).ch, c.start - 1 == 19 ? 201 : 205) << c.title;
        // The cell just behind the title. Even the full twenty characters end at column 39, so
        // column 40 still shows the edge.
        const int after = c.start + static_cast<int>(c.shown.size());
        EXPECT_EQ(cell(r.screen, after, 3).ch, after == 41 ? 187 : 205) << c.title;
    }
}

TEST(Popup, ColoursInForceAfterOpenAndClose) {
    // frame is the attribute of the drawn frame, while after_open and after_close are the ones
    // later writes use. They are kept apart because a text colour of 0 draws a black frame but
    // leaves white, 15, in force.
    struct Case {
        int text, back, title_back;
        Attr frame, after_open;
        int close_text, close_back;
        Attr after_close;
    };
    // Backgrounds keep their low three bits, so 15 acts as 7 and 14 as 6: text 4 on 14 gives 0x64.
    // With text 0 the colour left in force is 15, which turns 0 on 0 into 0x0F.
    const Case cases[] = {
        {0, 15, 15, 0x70, 0x7F, 0, 15, 0x7F},  // pickers: black frame, white writes, grey inside
        {5, 4, 15, 0x45, 0x45, 4, 14, 0x64},   // error box: 14 as a background acts as 6
        {1, 15, 4, 0x71, 0x71, 0, 0, 0x0F},    // about box
    };
    for (const Case& c : cases) {
        const auto r = run_scenario({}, [&c] {
            popup(20, 4, 20, 5, "T", c.text, c.back,
                  c.title_back);
            // Both readings are made while the box is open, because the close changes the
            // attribute and puts back the cell under the frame.
            WindowInfo info;
            gettextinfo(&info);
            // Video memory is indexed from 0 by row, so 2 * 80 + 18 is row 3, column 19, the top
            // left corner of the frame.
            const Cell frame_cell = video_memory()[2 * 80 + 18];
            popup(20, 4, 20, 5, "", c.close_text, c.close_back, 0);
            // Printing the readings on the restored screen lets the checks outside the scenario
            // find them on row 1, for example as "7F 70".
            cprintf("%02X %02X", info.attribute, frame_cell.attr);
        });
        ASSERT_TRUE(r.body_returned) << r.err;
        char expected[16];
        std::snprintf(expected, sizeof expected, "%02X %02X", c.after_open, c.frame);
        EXPECT_EQ(row_text(r.screen, 1, 1, 5), expected) << "text colour " << c.text;
        EXPECT_EQ(r.attr, c.after_close) << "text colour " << c.text;
    }
}

// The box lies partly inside a smaller window, so the close has to bring back that window as well
// as the cells, and not simply the full screen.
TEST(Popup, OpenThenCloseRestoresEveryCellAndTheWindow) {
    const auto r = run_scenario({}, [] {
        paint_pattern();
        window(5, 6, 60, 20);
        // Moves the cursor off the window's top left corner, so finding it at column 5, row 6
        // afterwards shows that a close homes it and does not return it to its old place.
        gotoxy(7, 7);
        const ScreenImage before = whole_screen();
        popup(10, 10, 30, 7, "About", 1, 15, 4);
        // Sixty characters in an inside 31 columns wide run onto a second row, so the restore also
        // has to remove written text.
        cputs("inside text that wraps around the inside of the box and more");
        // An empty title means close; the coordinates repeat those of the open.
        popup(10, 10, 30, 7, "", 0, 0, 0);
        const ScreenImage after = whole_screen();
        EXPECT_EQ(describe_differences(before, after), "");
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(r.info.left, 5);
    EXPECT_EQ(r.info.top, 6);
    EXPECT_EQ(r.info.right, 60);
    EXPECT_EQ(r.info.bottom, 20);
    EXPECT_EQ(r.cursor_col, 5) << "cursor at the restored window's top-left";
    EXPECT_EQ(r.cursor_row, 6);
}

// The boxes overlap: Outer's inside is columns 10 to 40 and Inner's 20 to 50. Inner therefore
// covers part of Outer, its text and the pattern, and the closes must come in reverse order for
// each to uncover what was there before.
TEST(Popup, NestedPopupsRestoreInTurn) {
    const auto r = run_scenario({}, [] {
        paint_pattern();
        const ScreenImage base = whole_screen();
        popup(10, 5, 30, 10, "Outer", 1, 7, 4);
        cputs("outer");
        const ScreenImage outer = whole_screen();
        popup(20, 8, 30, 10, "Inner", 2, 3, 4);
        popup(20, 8, 30, 10, "", 0, 0, 0);
        EXPECT_EQ(describe_differences(outer, whole_screen()), "");
        // With Inner gone the window must be Outer's inside again, whose bottom is 5 + 10 = 15.
        WindowInfo info;
        gettextinfo(&info);
        EXPECT_EQ(info.left, 10);
        EXPECT_EQ(info.bottom, 15);
        popup(10, 5, 30, 10, "", 0, 0, 0);
        EXPECT_EQ(describe_differences(base, whole_screen()), "");
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(r.info.left, 1);
    EXPECT_EQ(r.info.bottom, 25);
}

// At most four boxes can be open. A caller whose fifth open is refused still makes its closing
// call, and that call must be absorbed, or it would take away the fourth box while its owner is
// still using it.
TEST(Popup, FifthOpenAndStrayCloseAreRefusedSafely) {
    const auto r = run_scenario({}, [] {
        paint_pattern();
        const ScreenImage base = whole_screen();
        for (int i = 0; i < 4; ++i) popup(5 + i * 5, 5, 20, 5, "P", 1, 7, 4);
        const ScreenImage four = whole_screen();
        popup(40, 12, 20, 5, "Fifth", 2, 3, 4);  // refused: nothing drawn
        EXPECT_EQ(describe_differences(four, whole_screen()), "");
        popup(40, 12, 20, 5, "", 0, 0, 0);  // pairs with the refused open
        EXPECT_EQ(describe_differences(four, whole_screen()), "");
        // Closes from the newest box to the oldest, since neighbouring boxes overlap and each
        // covers part of the one before.
        for (int i = 3; i >= 0; --i) popup(5 + i * 5, 5, 20, 5, "", 0, 0, 0);
        EXPECT_EQ(describe_differences(base, whole_screen()), "");
        popup(10, 10, 20, 5, "", 0, 0, 0);  // none open: nothing happens
        EXPECT_EQ(describe_differences(base, whole_screen()), "");
        EXPECT_EQ(popups_open(), 0);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    EXPECT_EQ(r.signal, 0);
}

TEST(Popup, FrameOffTheScreenIsClippedAndNeverScrolls) {
    const auto r = run_scenario({}, [] {
        paint_pattern();
        const ScreenImage base = whole_screen();
        // The inside ends at column 79 and row 24, which puts the bottom right corner of the frame
        // at column 80, row 25. Ordinary console output there would move the cursor on and scroll
        // the screen.
        popup(60, 20, 19, 4, "Corner", 1, 7, 4);  // frame corner in the screen's last cell
        EXPECT_EQ(video_memory()[0].ch, base[0].ch) << "the screen did not scroll";
        EXPECT_EQ(video_memory()[24 * 80 + 79].ch, 188);
        popup(60, 20, 19, 4, "", 0, 0, 0);
        EXPECT_EQ(describe_differences(base, whole_screen()), "");
        // Here the inside alone would reach column 85 and row 30, so both the drawing and the
        // later restore have to be cut to the screen.
        popup(70, 20, 15, 10, "Edge", 1, 7, 4);  // frame runs past column 80 and row 25
        EXPECT_EQ(video_memory()[0].ch, base[0].ch) << "the screen did not scroll";
        popup(70, 20, 15, 10, "", 0, 0, 0);
        EXPECT_EQ(describe_differences(base, whole_screen()), "");
    });
    ASSERT_TRUE(r.body_returned) << r.err;
}

}  // namespace

namespace {

// Even the left edge of the frame, column 84, is past column 80. Clipping must leave an empty
// area, not one squeezed against the screen's edge, and the close must cope with nothing to put
// back.
TEST(Popup, InsideOffTheScreenClearsNothingElse) {
    const auto r = run_scenario({}, [] {
        paint_pattern();
        const ScreenImage base = whole_screen();
        popup(85, 5, 10, 5, "Off", 1, 7, 4);
        EXPECT_EQ(describe_differences(base, whole_screen()), "") << "nothing of it lies on the screen";
        popup(85, 5, 10, 5, "", 0, 0, 0);
        EXPECT_EQ(describe_differences(base, whole_screen()), "");
    });
    ASSERT_TRUE(r.body_returned) << r.err;
}

}  // namespace
