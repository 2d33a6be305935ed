// The real program on terminals smaller than its 80x25 screen. At 80x24, the
// size most terminals open at, it runs whole: every screen is the one it shows
// at 80x25 less a row (the title line, or row 25 of a whole page), and the
// same keys do the same things. Below that it shows a notice that keeps no
// key but the two that leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tmux.h"

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Row `row` of a full-size screen, as a terminal of 24 rows shows it when
// `spare` is left out: the row counted from 1, or 0 where it is not shown.
int shown_row(int row, int spare) { return row == spare ? 0 : row < spare ? row : row - 1; }

// Where the small screen does not show the full one less its spare row,
// cell for cell, glyphs and colours; empty where it does.
std::string difference(const Screen& small, const Screen& full, int spare) {
    if (small.height != 24 || small.width != 80)
        return "the small screen is " + std::to_string(small.width) + "x" + std::to_string(small.height);
    for (int row = 1; row <= 25; ++row) {
        const int at = shown_row(row, spare);
        if (at == 0) continue;
        for (int col = 1; col <= 80; ++col) {
            const ScreenCell &a = small.cell(col, at), &b = full.cell(col, row);
            // A blank shows no foreground, so the program leaves whichever is in force.
            const bool same_look = a.ch == U' ' ? a.pc_bg() == b.pc_bg() && a.blink == b.blink : a.attr() == b.attr();
            if (a.ch != b.ch || !same_look) {
                char where[160];
                std::snprintf(where, sizeof where, "row %d column %d: U+%04X in %02X at 80x24, U+%04X in %02X at 80x25",
                              row, col, static_cast<unsigned>(a.ch), a.attr(), static_cast<unsigned>(b.ch), b.attr());
                return where;
            }
        }
    }
    return "";
}

struct Cursor {
    int col = 0, row = 0;  // counted from 1
    bool visible = false;
};

Cursor cursor_of(const Tmux& t) {
    Cursor c;
    int visible = 0;
    std::sscanf(t.format("#{cursor_x} #{cursor_y} #{cursor_flag}").c_str(), "%d %d %d", &c.col, &c.row, &visible);
    ++c.col, ++c.row;
    c.visible = visible;
    return c;
}

// The column (from 1) where a text of code page 437 glyphs starts on a row,
// or 0.
int column_of(const Screen& s, int row, std::string_view cp437) {
    const auto at = s.bytes(row).find(cp437);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// The File menu line that begins with `text` is the highlighted one (white;
// the others are cyan).
std::function<bool(const Screen&)> file_menu_lit(std::string_view text) {
    return [text](const Screen& s) {
        const int row = s.find_row(text);
        return row > 0 && s.cell(column_of(s, row, text), row).pc_fg() == 15;
    };
}

std::function<bool(const Screen&)> has(std::string_view text) {
    return [text](const Screen& s) { return s.contains(text); };
}
std::function<bool(const Screen&)> lacks(std::string_view text) {
    return [text](const Screen& s) { return !s.contains(text); };
}

struct Step {
    // tmux key names, sent one by one; a name tmux does not know ("Hello")
    // is typed as it stands.
    std::vector<std::string> keys;
    const char* what;
    std::function<bool(const Screen&)> done;  // on the full-size screen
    bool page = false;                        // a whole page: its row 25 is the one left out
    // Where a step shows only in the cursor: its column and row (0: any).
    int cursor_col = 0, cursor_row = 0;
};

// The same program twice, at 80x25 and at 80x24, given the same keys.
class Twin {
public:
    Twin() : full_(80, 25), small_(80, 24) {}

    bool start() { return full_.start(Tmux::glyphmere()) && small_.start(Tmux::glyphmere()); }

    void step(const Step& s) {
        SCOPED_TRACE(s.what);
        for (const Tmux* t : {&full_, &small_})
            for (const std::string& k : s.keys) t->keys({k});
        const Screen full = full_.wait_for(
            [&](const Screen& x) {
                if (!s.done(x)) return false;
                if (!s.cursor_row) return true;
                const Cursor c = cursor_of(full_);
                return c.col == s.cursor_col && c.row == s.cursor_row;
            },
            s.what);
        ASSERT_TRUE(full.matched);
        const int spare = s.page ? 25 : 1;
        const Cursor c = cursor_of(full_);
        std::string why;
        const Screen small = small_.wait_for(
            [&](const Screen& x) {
                const Cursor d = cursor_of(small_);
                const int row = shown_row(c.row, spare);
                const bool cursor_right =
                    !c.visible || row == 0 ? !d.visible : d.visible && d.col == c.col && d.row == row;
                why = difference(x, full, spare);
                if (why.empty() && !cursor_right)
                    why = "the cursor at " + std::to_string(d.col) + "," + std::to_string(d.row) +
                          (d.visible ? "" : " (hidden)") + " at 80x24, " + std::to_string(c.col) + "," +
                          std::to_string(c.row) + (c.visible ? "" : " (hidden)") + " at 80x25";
                return why.empty();
            },
            std::string("the same screen at 80x24 as at 80x25 without row ") + std::to_string(spare));
        if (!small.matched) ADD_FAILURE() << why << "\nat 80x25:\n" << full.dump();
    }

    const Tmux& full() const { return full_; }
    const Tmux& small() const { return small_; }

private:
    Tmux full_, small_;
};

// The background picker's X stands on swatch n.
std::function<bool(const Screen&)> background_chosen(int n) {
    return [n](const Screen& s) {
        const int row = s.find_row("Background Color");
        return row > 0 && column_of(s, row + 1, "X") == 31 + 3 * n;
    };
}

std::function<bool(const Screen&)> status_has(std::string_view text) {
    return [text](const Screen& s) { return s.text(25).find(text) != std::string::npos; };
}

TEST(SmallTerminalE2e, At80x24EveryScreenAndKeyWorksAsAt80x25LessOneRow) {
    Twin twin;
    ASSERT_TRUE(twin.start());
    const std::vector<Step> steps = {
        {{}, "the title page", has("presented by"), true},
        {{"Enter"}, "the quick start page", has("quick start"), true},
        {{"Enter"}, "the menu bar", [](const Screen& s) { return s.text(1).starts_with("Tarnwick:Glyphmere"); }},
        {{"Right"}, "File highlighted", [](const Screen& s) { return s.cell(32, 2).pc_bg() == 4; }},
        {{"Left"}, "item 0 highlighted", [](const Screen& s) { return s.cell(1, 2).pc_bg() == 4; }},
        {{"Enter"}, "the About box", has("From Tarnwick")},
        {{"x"}, "the About box closed", lacks("From Tarnwick")},
        {{"Right", "Enter"}, "the File menu", file_menu_lit("Load(ALT-L)")},
        {{"Down"}, "Save highlighted", file_menu_lit("Save(ALT-S")},
        {{"Down"}, "Return To Editing highlighted", file_menu_lit("Return To Editing")},
        {{"Down"}, "Load highlighted again", file_menu_lit("Load(ALT-L)")},
        {{"Up"}, "Return To Editing highlighted from above", file_menu_lit("Return To Editing")},
        {{"Up"}, "Save highlighted from below", file_menu_lit("Save(ALT-S")},
        {{"Escape"}, "Esc highlights Return To Editing", file_menu_lit("Return To Editing")},
        {{"Enter"}, "back on the menu bar", lacks("Return To Editing")},
        {{"Escape"}, "the editor", status_has("X:1 Y:1")},
        {{"Hello"}, "typing", status_has("X:6 Y:1")},
        {{"BSpace"}, "Backspace", status_has("X:5 Y:1")},
        {{"Enter"}, "Enter", status_has("X:1 Y:2")},
        {{"Left"}, "Left wraps to column 80", status_has("X:80 Y:2")},
        {{"Right"}, "Right wraps to column 1", status_has("X:1 Y:2")},
        {{"End"}, "End", status_has("X:80 Y:2")},
        {{"Home"}, "Home", status_has("X:1 Y:2")},
        {{"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8"}, "F1 to F8", status_has("X:9 Y:2")},
        {{"F10"}, "F10: the next set", status_has("Set:B")},
        {{"F9"}, "F9: the set before", status_has("Set:A")},
        {{"Home", "IC"}, "Ins", [](const Screen& s) { return s.cell(2, 4).ch == U'Ç'; }},
        {{"DC"}, "Del", [](const Screen& s) { return s.cell(1, 4).ch == U'Ç'; }},
        {{"Up"}, "Up", status_has("X:1 Y:1")},
        {{"M-i"}, "Alt-I: a line inserted", [](const Screen& s) { return s.text(4).starts_with("Hell"); }},
        {{"M-d"}, "Alt-D: the line deleted", [](const Screen& s) { return s.text(3).starts_with("Hell"); }},
        {std::vector<std::string>(24, "Down"), "Down past the window's foot: the view scrolls", status_has("Y:25")},
        {std::vector<std::string>(24, "Up"), "Up past the window's top: the view scrolls back",
         [](const Screen& s) { return s.text(25).find("Y:1 ") != std::string::npos && s.text(3).starts_with("Hell"); }},
        {{"M-f"}, "the foreground picker", has("color:15")},
        {{"Left"}, "a colour to the left", has("color:14")},
        {{"Up"}, "blinking", has("color:142")},
        {{"Down"}, "steady", has("color:14")},
        {{"x"}, "the picker closed", lacks("Foreground Color")},
        {{"M-b"}, "the background picker", has("Background Color")},
        {{"Right"}, "a background to the right", background_chosen(1)},
        {{"Left"}, "back to black", background_chosen(0)},
        {{"x"}, "the background picker closed", lacks("Background Color")},
        {{"some"}, "typing in the picked colours", status_has("X:5 Y:1")},
        {{"M-h"}, "the help page", has("Alt-H shows this page"), true},
        {{"Down"}, "the help page closed by an arrow", status_has("Set:A")},
        {{"M-s"}, "the save's first question", has("cursors position, save(Y/N)")},
        {{"y"}, "the file name", has("SCREEN.ANS___")},
        {{"BSpace", "BSpace", "BSpace", "X"}, "the name edited", has("SCREEN.X___")},
        {{"Enter"}, "the WWIV question", has("whenever possible(Y/N)")},
        {{"y"}, "which WWIV codes", has("CTRL-<C>'s(menus etc)?")},
        {{"p"}, "saved, and row 25 says so", has("Saved SCREEN.X (")},
        {{"M-l"}, "the load's file name, the saved one, the drawing cleared", has("SCREEN.X___")},
        {{"BSpace", "Q", "Enter"}, "an error box for a name that is not there", has("File or path NOT FOUND")},
        {{"x"}, "the drawing back after the error", [](const Screen& s) { return s.text(3).starts_with("some"); }},
        {{"M-l"}, "the load's name again", has("SCREEN.X___")},
        {{"Enter"}, "the saved file loaded",
         [](const Screen& s) {
             return s.text(25).starts_with("Set:") && s.text(3) == "some" && s.text(4) == "Çüéâäàåç";
         }},
        {{"M-c"}, "Alt-C: the drawing cleared", [](const Screen& s) { return s.text(3).empty() && s.text(4).empty(); }},
        {{"Down"}, "a line down, away from where the menu bar puts the cursor", status_has("X:1 Y:2")},
        {{"Escape"}, "the menu bar again", [](const Screen&) { return true; }, false, 1, 3},
        {{"Right", "Right"}, "Edit highlighted", [](const Screen& s) { return s.cell(41, 2).pc_bg() == 4; }},
        {{"Enter"}, "Edit leads nowhere: item 0 highlighted again", [](const Screen& s) { return s.cell(1, 2).pc_bg() == 4; }},
        {{"Right", "Enter"}, "the File menu once more", file_menu_lit("Load(ALT-L)")},
        {{"Down", "Enter"}, "Save from the File menu", has("cursors position, save(Y/N)")},
        {{"n"}, "not saved: the File menu again", file_menu_lit("Save(ALT-S")},
        {{"Down", "Enter"}, "Return To Editing", lacks("Return To Editing")},
        {{"Right", "Right", "Right"}, "Draw highlighted", [](const Screen& s) { return s.cell(50, 2).pc_bg() == 4; }},
        {{"Enter", "z"}, "Draw enters the editor", status_has("X:2 Y:2")},
        {{"Escape"}, "and back", [](const Screen& s) { return s.cell(1, 2).pc_bg() == 4; }, false, 1, 3},
        {{"Left", "Enter"}, "Exit asks: the z typed since the save is in no file",
         has("The drawing is not saved. Exit anyway? (Y/N)")},
    };
    for (const Step& s : steps) {
        twin.step(s);
        if (HasFatalFailure()) return;
    }
    // The save at each size wrote the same file.
    const std::string saved = contents(twin.full().work_dir() + "/SCREEN.X");
    EXPECT_NE(saved.find("some"), std::string::npos) << saved;
    EXPECT_EQ(contents(twin.small().work_dir() + "/SCREEN.X"), saved);

    // Exit: the farewell on the restored terminal at either size.
    for (const Tmux* t : {&twin.full(), &twin.small()}) t->keys({"y"});
    for (const Tmux* t : {&twin.full(), &twin.small()}) {
        EXPECT_EQ(t->wait_exit(), 0);
        const Screen s = t->wait_for_text("[exit 0]");
        EXPECT_GT(s.find_row("Thankyou for supporting Tarnwick"), 0) << s.dump();
        const TerminalState state = t->terminal_state();
        EXPECT_TRUE(state.restored()) << state.describe();
    }
}

// The notice of a terminal too small, its words kept whole at any width, and
// the whole screen again as soon as there is room for it.
TEST(SmallTerminalE2e, BelowTwentyFourRowsANoticeThenTheWholeScreenOnceThereIsRoom) {
    Tmux reference;  // the same program on a terminal of the right size
    ASSERT_TRUE(reference.start(Tmux::glyphmere()));
    reference.wait_for(has("presented by"), "the title page");
    const Screen page0 = reference.capture();

    Tmux t(60, 20);
    ASSERT_TRUE(t.start(Tmux::glyphmere()));
    Screen s = t.wait_for_text("this one is 60x20.");
    EXPECT_TRUE(s.contains("Glyphmere needs a terminal of at least 80x24;")) << s.dump();
    EXPECT_TRUE(s.contains("leave with Esc or Ctrl-C")) << s.dump();

    struct Size {
        int width, height;
        int shows;  // the rows of page 0 it shows: 25, 24, or 0 for the notice
    };
    const Size sizes[] = {
        {80, 23, 0}, {80, 24, 24}, {80, 25, 25}, {79, 25, 0}, {100, 30, 25}, {81, 24, 24}, {40, 10, 0}, {80, 25, 25},
    };
    for (const Size& size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE("resized to " + name);
        t.resize(size.width, size.height);
        if (size.shows == 0) {
            // Wrapped at the terminal's width, the notice keeps its words.
            s = t.wait_for([&](const Screen& x) { return x.contains(name) && !x.contains("presented by"); },
                           "the notice for " + name);
            continue;
        }
        s = t.wait_for(
            [&](const Screen& x) {
                for (int row = 1; row <= size.shows; ++row)
                    for (int col = 1; col <= 80; ++col)
                        if (x.cell(col, row).ch != page0.cell(col, row).ch ||
                            x.cell(col, row).attr() != page0.cell(col, row).attr())
                            return false;
                return true;
            },
            "rows 1 to " + std::to_string(size.shows) + " of the title page at " + name);
        for (int row = 1; row <= size.height; ++row)
            for (int col = row <= size.shows ? 81 : 1; col <= size.width; ++col)
                EXPECT_EQ(s.cell(col, row).ch, U' ') << "outside the screen at " << col << "," << row;
    }
    EXPECT_FALSE(t.exit_status()) << "the program ended on a resize";
}

// Keys typed at the notice do nothing, then or later; Esc and Ctrl-C leave
// as a hang-up does: the drawing kept, the terminal restored, status 1, and
// a line that says why.
TEST(SmallTerminalE2e, AtTheNoticeKeysAreDroppedAndEscOrCtrlCLeaveKeepingTheDrawing) {
    struct Case {
        const char* key;
        bool drawn;  // something drawn before the terminal shrank
    };
    const Case cases[] = {{"Escape", true}, {"C-c", true}, {"Escape", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.drawn ? " with a drawing" : " with nothing drawn"));
        Tmux t;
        ASSERT_TRUE(start_in_editor(t));
        if (c.drawn) {
            t.type("kept");
            t.wait_for_text("X:5 Y:1");
        }
        t.resize(80, 23);
        t.wait_for_text("this one is 80x23.");
        // Every one of these would show at once in the editor.
        t.type("zz");
        t.keys({"Enter", "F1", "M-c", "M-h"});
        t.type("z");
        t.resize(80, 25);
        // A key that shows, to know that everything before it was read.
        const Screen back = t.wait_for_text(c.drawn ? "X:5 Y:1" : "X:1 Y:1");
        EXPECT_EQ(back.text(3), c.drawn ? "kept" : "") << back.dump();
        t.resize(80, 23);
        t.wait_for_text("this one is 80x23.");
        t.keys({c.key});
        EXPECT_EQ(t.wait_exit(), 1);
        const Screen after = t.wait_for_text("[exit 1]");
        EXPECT_GT(after.find_row("glyphmere: left at the notice that 80x23 is too small"), 0) << after.dump();
        const bool said_where = after.find_row("glyphmere: the drawing is saved in glyphmere.save") > 0;
        EXPECT_EQ(said_where, c.drawn) << after.dump();
        const std::string rescued = contents(t.work_dir() + "/glyphmere.save");
        if (c.drawn)
            EXPECT_NE(rescued.find("kept"), std::string::npos) << rescued;
        else
            EXPECT_FALSE(std::filesystem::exists(t.work_dir() + "/glyphmere.save"));
        EXPECT_EQ(rescued.find('z'), std::string::npos) << rescued;
        const TerminalState state = t.terminal_state();
        EXPECT_TRUE(state.restored()) << state.describe();
    }
}

}  // namespace
