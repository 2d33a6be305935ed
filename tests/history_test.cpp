// Undo and redo: each kind of step taken back and done again, where a run
// of typing ends, a new change dropping what could have been done again,
// long and random histories, the bound on the history's memory, and when
// Exit asks before a drawing is lost.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "editor/drawing.h"
#include "editor/editor.h"
#include "editor/history.h"
#include "files.h"
#include "scenario.h"
#include "screen/frontend.h"
#include "screen_setup.h"
#include "script_keys.h"
#include "term/scripted.h"
#include "watch.h"

namespace {

constexpr KeyCode undo = key::alt('z'), redo = key::alt('y');

// The whole sequence is repeated, not its single keys: 600 times Alt-I, 'x' and Right makes 1800
// keys in that order. With n at 0 the result is empty.
std::vector<KeyCode> times(int n, std::vector<KeyCode> k) {
    std::vector<KeyCode> out;
    for (int i = 0; i < n; ++i) out.insert(out.end(), k.begin(), k.end());
    return out;
}

// Whichever art file is asked for, the scenario finds it under the one name SCREEN.ANS, so the
// keys that load it need not change with the file.
ScenarioOptions with_art(const std::string& file = "sauce-record.ans") {
    ScenarioOptions o;
    o.files["SCREEN.ANS"] = read_file(std::string(GLYPHMERE_ART_DIR) + "/" + file);
    return o;
}

// Alt-L, the name the field offers (the busy drawing's own) replaced.
const std::vector<KeyCode> load_screen_ans =
    keys(std::vector<KeyCode>{key::alt('l')}, std::vector<KeyCode>(10, key::backspace), typed("SCREEN.ANS"),
         std::vector<KeyCode>{key::enter});

// A case runs its moves, its step, one Alt-Z and one Alt-Y. The step may be many keys, but it has
// to count as a single step, so that one Alt-Z takes all of it back.
TEST(Undo, EachKindOfStepIsTakenBackAndDoneAgain) {
    struct Case {
        const char* name;
        std::vector<KeyCode> moves;  // before the step: moving is no step
        std::vector<KeyCode> step;
        // Set for steps that bring in a file, where the expectations about unsaved work are the
        // other way round.
        bool load = false;
        // The scripted frontend cancels at its first poll. What had been read by then is held to
        // the same rules as a full load: one step, and counted as saved.
        bool stop_the_load = false;
    };
    const Case cases[] = {
        {"a typed run", {}, typed("hello")},
        {"typing and F-keys", {}, {'a', key::f(1), 'b', key::f(8)}},
        {"a run over the end of a row", {key::end, key::left}, typed("abcd")},
        {"Ctrl-G and Ctrl-J in a run", {}, {'a', key::ctrl('g'), key::ctrl('j'), 'b'}},
        {"Backspace", {}, {key::backspace}},
        {"Ins", {}, {key::ins}},
        {"Del", {}, {key::del}},
        {"Del on the last row", {key::pgdn}, {key::del}},
        {"Alt-I", {}, {key::alt('i')}},
        {"Alt-I on the last line", {key::pgdn, key::pgdn, key::pgdn, key::pgdn, key::pgdn, key::pgdn, key::pgdn,
                                    key::pgdn, key::pgdn, key::pgdn, key::pgdn},
         {key::alt('i')}},
        {"Alt-D", {}, {key::alt('d')}},
        {"Alt-D after a scroll", {key::pgdn, key::down}, {key::alt('d')}},
        {"Alt-C", {}, {key::alt('c')}},
        {"Alt-E", {}, {key::alt('e')}},
        {"Alt-T, a title typed", {}, keys(std::vector<KeyCode>{key::alt('t')}, typed("Moon"),
                                          std::vector<KeyCode>{key::enter, key::enter, key::enter})},
        {"a load", {}, load_screen_ans, true},
        {"a stopped load", {}, load_screen_ans, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioOptions o = with_art();
        if (c.stop_the_load)
            o.setup = [] { dynamic_cast<ScriptedFrontend*>(current_frontend())->cancel_at_poll = 1; };
        const auto r = watch_editor(
            keys(c.moves, c.step, std::vector<KeyCode>{undo, redo}), busy_drawing,
            [&c](const std::vector<Seen>& seen) {
                // seen[i] is the drawing after the first i keys, and there are two looks more than
                // keys. For Del on the last row, b is 1 and a is 2: seen[1] is before the step,
                // seen[2] after it, seen[3] after Alt-Z, seen[4] after Alt-Y, and there are 6
                // looks in all.
                const std::size_t b = c.moves.size(), a = b + c.step.size();
                ASSERT_EQ(seen.size(), a + 4);
                const Seen &before = seen[b], &after = seen[a], &undone = seen[a + 1], &redone = seen[a + 2];
                // Without this check a step that did nothing would pass the two comparisons below,
                // since taking back nothing also gives the same drawing.
                EXPECT_NE(drawing_differences(before, after), "") << "the step changed nothing";
                EXPECT_EQ(drawing_differences(before, undone), "") << "Alt-Z";
                EXPECT_EQ(drawing_differences(after, redone), "") << "Alt-Y";
                EXPECT_TRUE(after.view_shown && undone.view_shown && redone.view_shown);
                // Five typed letters, a mix of letters and F-keys or a dialog's keys all count as
                // one, and the moves before them add none.
                EXPECT_EQ(after.undo, 1);
                EXPECT_EQ(undone.undo, 0);
                EXPECT_EQ(undone.redo, 1);
                EXPECT_EQ(redone.undo, 1);
                EXPECT_EQ(redone.redo, 0);
                // A load leaves the drawing as the file has it; anything else is
                // a change that no file holds, until it is taken back.
                EXPECT_EQ(after.unsaved, !c.load);
                // The drawing is the one from before the step either way, but a load moves the
                // saved mark to the contents it brought in. Going back behind it therefore leaves
                // contents that count as unsaved, while taking back a typed change returns to the
                // saved ones.
                EXPECT_EQ(undone.unsaved, c.load);
                if (c.load) {
                    EXPECT_NE(after.trailer, before.trailer) << "the file's trailer came with it";
                }
            },
            o);
        // An ASSERT inside the lambda leaves only the lambda, so the scenario's own end is checked
        // here.
        ASSERT_TRUE(r.body_returned) << r.err;
    }
}

TEST(Undo, ARunOfTypingEndsAtAnyOtherKey) {
    // Some separators are two keys, a picker opened and Enter to close it. Alt-Q is not among the
    // bindings the key page must name, and it ends the run all the same. F9 and F10 end it too,
    // unlike F1 and F8, which the test above types within a run.
    const std::vector<KeyCode> between[] = {
        {key::left}, {key::home}, {key::f(9)}, {key::f(10)}, {key::enter}, {key::alt('f'), key::enter},
        {key::alt('b'), key::enter}, {key::alt('q')}, {key::pgup},
    };
    for (const std::vector<KeyCode>& sep : between) {
        SCOPED_TRACE(::testing::Message() << "key " << std::hex << sep[0]);
        const auto r = watch_editor(keys(typed("ab"), sep, typed("cd"), std::vector<KeyCode>{undo, undo}), busy_drawing,
                                    [&sep](const std::vector<Seen>& seen) {
                                        const std::size_t s = sep.size();
                                        ASSERT_EQ(seen.size(), 8 + s);
                                        // The look after the separator must match the one after
                                        // the first Alt-Z. With a separator of one key these are
                                        // seen[3] and seen[6], and seen[0] must match seen[7]. Had
                                        // the run gone on past the separator, the first Alt-Z
                                        // would have taken all four letters and this line would
                                        // fail.
                                        EXPECT_EQ(drawing_differences(seen[2 + s], seen[5 + s]), "") << "cd taken back";
                                        EXPECT_EQ(drawing_differences(seen[0], seen[6 + s]), "") << "ab taken back";
                                    });
        ASSERT_TRUE(r.body_returned) << r.err;
    }
}

// A mouse report is no key: it ends no run (a drag that changes cells makes
// a step of its own, and begins it by ending the run).
TEST(Undo, AMouseReportInARunOfTypingDoesNotEndIt) {
    // One Alt-Z has to remove both letters. If the mouse report ended the run, only 'b' would go
    // and seen[4] would still hold the 'a'.
    const auto r = watch_editor({'a', key::mouse, 'b', undo}, busy_drawing, [](const std::vector<Seen>& seen) {
        ASSERT_EQ(seen.size(), 6u);
        EXPECT_EQ(drawing_differences(seen[0], seen[4]), "");
    });
    ASSERT_TRUE(r.body_returned) << r.err;
}

TEST(Undo, ANewChangeDropsWhatCouldBeDoneAgain) {
    // Right splits 'a' and 'b' into two steps, so Alt-Z takes back 'b' alone. Typing 'c' then
    // starts a new step while 'b' is still waiting to be done again.
    const auto r = watch_editor(keys(typed("a"), std::vector<KeyCode>{key::right}, typed("b"), std::vector<KeyCode>{undo},
                                     typed("c"), std::vector<KeyCode>{redo}),
                                busy_drawing, [](const std::vector<Seen>& seen) {
                                    ASSERT_EQ(seen.size(), 8u);
                                    EXPECT_EQ(seen[4].redo, 1) << "b could be done again";
                                    EXPECT_EQ(seen[5].redo, 0) << "c dropped it";
                                    EXPECT_EQ(drawing_differences(seen[5], seen[6]), "") << "Alt-Y does nothing";
                                    EXPECT_EQ(text_of(seen[7], 34, 7, 3), "a" + text_of(seen[0], 34, 8, 1) + "c");
                                    // The two steps are 'a' and 'c'; 'b' can no longer be reached
                                    // from either direction.
                                    EXPECT_EQ(seen[7].undo, 2);
                                });
    ASSERT_TRUE(r.body_returned) << r.err;
}

TEST(Undo, NothingToTakeBackOrDoAgainDoesNothing) {
    // What busy_drawing puts into the drawing is not itself a step, so the history starts empty
    // and the first Alt-Z has nothing to remove.
    const auto r = watch_editor({undo, redo, undo}, busy_drawing, [](const std::vector<Seen>& seen) {
        ASSERT_EQ(seen.size(), 5u);
        for (const Seen& s : seen) EXPECT_EQ(drawing_differences(seen[0], s), "");
    });
    ASSERT_TRUE(r.body_returned) << r.err;
    // An empty history is no error: the keys are passed over in silence.
    EXPECT_EQ(r.bells, 0);
}

// 150 steps of every kind, the view scrolling under them: all taken back,
// one Alt-Z more that finds nothing, then all done again.
TEST(Undo, AHundredAndFiftyStepsAreTakenBackAndDoneAgain) {
    // Down does two jobs: it closes the run that 'x' began and it walks down the drawing so that
    // the view scrolls. It is no step itself, so the six entries make six steps out of seven keys.
    const std::vector<KeyCode> kinds[] = {
        {'x', key::down}, {key::ins}, {key::del}, {key::alt('i')}, {key::alt('d')}, {key::backspace},
    };
    std::vector<KeyCode> steps;
    // 150 steps are 25 rounds of the six kinds, 175 keys in all, so n counts keys and not steps.
    for (int i = 0; i < 150; ++i) steps = keys(steps, kinds[i % 6]);
    const std::size_t n = steps.size();
    const auto r = watch_editor(keys(steps, times(151, {undo}), times(151, {redo})), busy_drawing,
                                [n](const std::vector<Seen>& seen) {
                                    ASSERT_EQ(seen.size(), n + 151 + 151 + 2);
                                    // With n at 175, the drawing as made is seen[175], all taken
                                    // back is seen[325], and all done again is seen[476], since
                                    // the spare Alt-Z takes up one look in between. seen[326] and
                                    // seen[477] follow the spare keys and must show no further
                                    // change.
                                    const Seen &made = seen[n], &undone = seen[n + 150], &redone = seen[n + 301];
                                    EXPECT_GT(made.top_line, 30) << "the view moved on";
                                    EXPECT_EQ(made.undo, 150);
                                    EXPECT_EQ(drawing_differences(seen[0], undone), "");
                                    EXPECT_EQ(drawing_differences(undone, seen[n + 151]), "") << "one too many";
                                    EXPECT_EQ(undone.redo, 150);
                                    EXPECT_EQ(drawing_differences(made, redone), "");
                                    EXPECT_EQ(drawing_differences(redone, seen[n + 302]), "") << "one too many";
                                    EXPECT_EQ(redone.undo, 150);
                                    EXPECT_TRUE(undone.view_shown && redone.view_shown);
                                });
    ASSERT_TRUE(r.body_returned) << r.err;
}

// Editing as an artist might, from a fixed seed: keys of every kind, blocks
// and loads among them, Alt-Z and Alt-Y in between. However the history went,
// taking everything back gives the drawing it began with, and doing it all
// again the drawing it ended with.
TEST(Undo, RandomEditingIsAllTakenBackAndDoneAgain) {
    // Alt-Z stands here twice to be picked twice as often as Alt-Y. The last two entries, Alt-C
    // and the load, are thinned out by their position below, so a new entry belongs before them.
    const std::vector<std::vector<KeyCode>> pool = {
        typed("ab"), typed("\xdb\xb0"), {key::f(2)}, {key::f(9)}, {key::backspace}, {key::enter}, {key::ins},
        {key::del}, {key::alt('i')}, {key::alt('d')}, {key::left}, {key::right}, {key::up}, {key::down},
        {key::home}, {key::end}, {key::pgup}, {key::pgdn}, {undo}, {undo}, {redo}, {key::alt('p')},
        {key::alt('m'), key::down, key::right, key::right, 'c'}, {key::alt('m'), key::up, key::left, 'x'},
        {key::alt('m'), key::pgdn, key::end, 'f'}, {key::alt('m'), key::down, 'e'}, {key::alt('m'), key::down, key::esc},
        {key::alt('v')}, {key::alt('c')}, {key::alt('l'), key::enter},
    };
    // Unsigned arithmetic wraps at 32 bits, so a run of the test repeats the same keys and a
    // failure can be reproduced.
    std::uint32_t lcg = 2026;
    std::vector<KeyCode> editing;
    for (int i = 0; i < 300; ++i) {
        // The pick below uses the upper bits, because the low bits of such a generator repeat
        // after a short period.
        lcg = lcg * 1103515245u + 12345u;
        // Alt-C and loads now and then; everything else evenly.
        std::size_t pick = (lcg >> 16) % pool.size();
        // The pool has 30 entries, so picks 28 and 29 are the rare ones. Seven times in eight they
        // turn into entry 0, the typed "ab", which leaves the two together about one round in 120.
        if (pick >= pool.size() - 2 && (lcg >> 8) % 8 != 0) pick = 0;
        editing = keys(editing, pool[pick]);
    }
    editing = keys(editing, typed("Q"));  // a change at the end: nothing is left to do again
    const std::size_t n = editing.size();
    // This has to be more than the steps the editing leaves, or the undoing would stop short of
    // the start. The check that made.undo is below it guards that; presses beyond the last step do
    // nothing.
    const int most = 400;
    const auto r = watch_editor(keys(editing, times(most, {undo}), times(most, {redo})), busy_drawing,
                                [n, most](const std::vector<Seen>& seen) {
                                    ASSERT_EQ(seen.size(), n + 2 * most + 2);
                                    const Seen &made = seen[n], &undone = seen[n + most], &redone = seen[n + 2 * most];
                                    // A history mostly emptied by the Alt-Z keys in the pool would
                                    // prove little, so a fair number of steps must be left.
                                    ASSERT_GT(made.undo, 50);
                                    ASSERT_LT(made.undo, most);
                                    EXPECT_EQ(made.redo, 0);
                                    EXPECT_EQ(undone.undo, 0);
                                    // Against the start only the lines and the trailer are
                                    // compared, while the drawing done again has to pass the full
                                    // comparison with the one that was made.
                                    EXPECT_EQ(undone.lines, seen[0].lines);
                                    EXPECT_EQ(undone.trailer, seen[0].trailer);
                                    EXPECT_EQ(drawing_differences(made, redone), "");
                                    for (std::size_t i = n; i < seen.size(); ++i) ASSERT_TRUE(seen[i].view_shown) << i;
                                },
                                with_art("colour-logo.ans"));
    ASSERT_TRUE(r.body_returned) << r.err;
}

// A drawing step whose images hold every line, before and after: about
// 80 KB of history each.
void replace_every_line(Drawing& d, int step) {
    // The cells may be written only between begin_drawing_step and end_step. Letter and attribute
    // both depend on the step number, so two steps in a row differ in every cell: the top left
    // cell is 'a' with attribute 1 after step 0, and 'b' with attribute 2 after step 1.
    begin_drawing_step(d);
    for (int n = 0; n < buffer_lines; ++n)
        for (int c = 0; c < screen_cols; ++c)
            line_to_change(d, n)[c] = Cell{static_cast<std::uint8_t>('a' + (step + n + c) % 26),
                                            static_cast<Attr>((step + c) % 127 + 1)};
    end_step(d);
}

TEST(UndoBound, TheOldestStepsGoWhenTheHistoryIsFullAndTheNewestStay) {
    const auto r = run_scenario({}, [](Drawing& d) {
        fresh_start(d);
        const int steps = 1000;
        // At about 80 KB a step, a thousand steps come to some 80 MB, which is meant to be more
        // than the history holds.
        for (int i = 0; i < steps; ++i) replace_every_line(d, i);
        EXPECT_LE(history_bytes(), history_capacity);
        const int kept = steps_to_undo();
        const std::size_t step_bytes = history_bytes() / static_cast<std::size_t>(kept);
        // Two images of 249 lines at 160 bytes are 79680 bytes; a smaller average would mean that
        // a step does not hold both images in full.
        EXPECT_GT(step_bytes, 2 * 249 * 160u);
        EXPECT_LT(kept, steps) << "the oldest went";
        EXPECT_GE(static_cast<std::size_t>(kept) * step_bytes, history_capacity * 7 / 8) << "the arena was used";
        // Each Alt-Z gives back the drawing of the step before, back to the
        // oldest step kept; then nothing more.
        for (int k = 1; k <= kept; ++k) {
            ASSERT_TRUE(undo_step(d));
            const int shown = steps - 1 - k;
            ASSERT_EQ(live_line(d, 0)[0].ch, 'a' + shown % 26) << k;
            ASSERT_EQ(live_line(d, 248)[79].attr, (shown + 79) % 127 + 1) << k;
        }
        EXPECT_FALSE(undo_step(d));
        EXPECT_EQ(steps_to_redo(), kept);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
}

// Steps of the usual sizes on a full drawing: a thousand and more all stay.
TEST(UndoBound, AtLeastTheLastThousandStepsStay) {
    // A round makes two steps, Alt-I and the 'x' that Right closes, so 600 rounds give 1200. Esc
    // then leaves the editor, and the body goes on to take them back by direct calls.
    const auto r = run_scenario(keys(times(600, {key::alt('i'), 'x', key::right}), std::vector<KeyCode>{key::esc}),
                                [](Drawing& d) {
                                    fresh_start(d);
                                    busy_drawing(d);
                                    // Taken after busy_drawing and before the editor runs, as this
                                    // is the state that 1200 steps back must reach.
                                    const Seen start = look_at(d);
                                    edit_screen(d);
                                    ASSERT_EQ(steps_to_undo(), 1200);
                                    for (int i = 0; i < 1200; ++i) ASSERT_TRUE(undo_step(d));
                                    EXPECT_FALSE(undo_step(d));
                                    EXPECT_EQ(drawing_differences(start, look_at(d)), "");
                                });
    ASSERT_TRUE(r.body_returned) << r.err;
}

TEST(UndoBound, AStepLargerThanTheWholeHistoryIsMadeButNotKept) {
    const auto r = run_scenario({}, [](Drawing& d) {
        fresh_start(d);
        // A step of ordinary size goes in first, to show that the oversized one pushes out what
        // was kept before it as well as itself.
        replace_every_line(d, 0);
        ASSERT_EQ(steps_to_undo(), 1);
        // A drag over the drawing that goes on and on.
        const long changes = static_cast<long>(history_capacity / 6) + 1000;
        begin_step(d);
        // Lines and columns advance together, and as 249 and 80 have no common factor, all 19920
        // cells are reached before one comes round again. By then the letter has moved on by 4, so
        // the later write is a real change too. change_cell counts columns from 1, live_line from
        // 0.
        for (long i = 0; i < changes; ++i)
            change_cell(d, static_cast<int>(i % buffer_lines), static_cast<int>(i % screen_cols) + 1,
                        Cell{static_cast<std::uint8_t>('A' + i % 26), static_cast<Attr>(i % 128)});
        end_step(d);
        EXPECT_EQ(steps_to_undo(), 0);
        EXPECT_FALSE(undo_step(d));
        const long last = changes - 1;
        // The last change was made long after the history had run out of room, so this shows that
        // the cells are still written when the step can no longer be kept.
        EXPECT_EQ(live_line(d, static_cast<int>(last % buffer_lines))[last % screen_cols],
                  (Cell{static_cast<std::uint8_t>('A' + last % 26), static_cast<Attr>(last % 128)}));
        // With no step to take back, the drawing still has to count as changed: that does not
        // depend on the history.
        EXPECT_TRUE(drawing_unsaved(d));
        // The history works on afterwards.
        replace_every_line(d, 1);
        EXPECT_EQ(steps_to_undo(), 1);
    });
    ASSERT_TRUE(r.body_returned) << r.err;
}

// A step that leaves every cell as it was is still a step, but the drawing
// keeps its contents number.
TEST(DrawingUnsaved, AStepThatChangesNoCellKeepsTheContentsNumber) {
    const auto r = watch_editor({'a', key::left, 'a', key::alt('c'), key::alt('c'), undo, undo},
                                [](Drawing& d) { d.cur_x = 3; },
                                [](const std::vector<Seen>& seen) {
                                    ASSERT_EQ(seen.size(), 9u);
                                    EXPECT_FALSE(seen[0].unsaved);
                                    // The change counts from the keystroke on, without waiting for
                                    // the run to be closed.
                                    EXPECT_TRUE(seen[1].unsaved) << "the run is still open, the change made";
                                    EXPECT_EQ(seen[3].contents, seen[2].contents) << "'a' over 'a'";
                                    // The three steps are the first 'a', the second 'a' that Left
                                    // set apart from it, and Alt-C.
                                    EXPECT_EQ(seen[4].undo, 3) << "but it is a step, and so is Alt-C";
                                    EXPECT_NE(seen[4].contents, seen[3].contents);
                                    EXPECT_EQ(seen[5].contents, seen[4].contents) << "Alt-C of a cleared drawing";
                                    EXPECT_EQ(seen[5].undo, 4);
                                    EXPECT_EQ(drawing_differences(seen[4], seen[6]), "")
                                        << "taking that back changes nothing either";
                                    EXPECT_EQ(drawing_differences(seen[3], seen[7]), "");
                                });
    ASSERT_TRUE(r.body_returned) << r.err;
}

// Exit on the menu bar, with the drawing as keys in the editor left it.
struct ExitCase {
    const char* name;
    std::vector<KeyCode> editing;
    // Whether Exit must put its question after these keys.
    bool asks;
};

constexpr const char* exit_question = "The drawing is not saved. Exit anyway? (Y/N)";

// The whole row is compared: the 44 characters of the question and 36 blanks after them, so
// remains of an earlier text on the row would count as a failure. The question must not grow
// beyond 80 characters, because the count of blanks is unsigned.
bool asks_on(const ScreenImage& s) {
    const std::string q = exit_question;
    return row_text(s, 25) == q + std::string(80 - q.size(), ' ');
}

TEST(ExitQuestion, AsksOnlyWhenTheDrawingHoldsWhatNoFileDoes) {
    const std::vector<KeyCode> save = {key::alt('s'), 'y', key::enter, 'n'};
    // What decides is whether the contents are those last saved or loaded, not how many steps were
    // made. A 'b' typed after a save and taken back asks nothing, while taking back the saved 'a'
    // itself does ask. Copying a block changes no cell and pasting one does.
    const ExitCase cases[] = {
        {"nothing drawn", {}, false},
        {"a character typed", typed("a"), true},
        {"a character typed and taken back", {'a', undo}, false},
        {"taken back and done again", {'a', undo, redo}, true},
        {"typed and saved", keys(typed("a"), save), false},
        {"saved, then a change taken back", keys(typed("a"), save, std::vector<KeyCode>{'b', undo}), false},
        {"saved, then what was saved taken back", keys(typed("a"), save, std::vector<KeyCode>{undo}), true},
        {"a load", {key::alt('l'), key::enter}, false},
        {"a load taken back", {'a', key::alt('l'), key::enter, undo}, true},
        {"a cursor moved, a colour picked", {key::down, key::alt('p'), key::alt('b'), key::enter}, false},
        {"saved, then a block copied", keys(typed("ab"), save, std::vector<KeyCode>{key::home, key::alt('m'), key::right, 'c'}),
         false},
        {"saved, then a block pasted",
         keys(typed("ab"), save, std::vector<KeyCode>{key::home, key::alt('m'), key::right, 'c', key::down, key::alt('v')}),
         true},
        {"Alt-C of a blank drawing", {key::alt('c')}, false},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScenarioOptions o = with_art();
        o.files["help.dat"] = test_help_dat();
        // Esc goes from the editor to the menu bar, where the first item is lit, and Left goes
        // round from there to Exit.
        const std::vector<KeyCode> to_exit = {key::esc, key::left, key::enter};
        // Asked: N, Exit again and Esc, Exit again and Y.
        const std::vector<KeyCode> answers = {'n', key::left, key::enter, key::esc, key::left, key::enter, 'y'};
        const auto r = run_scenario(keys(std::vector<KeyCode>{key::space, key::space, key::esc}, c.editing, to_exit,
                                         c.asks ? answers : std::vector<KeyCode>{}),
                                    {}, o);
        // In a case that should not ask, the script has no key for an answer, so an unexpected
        // question would show up here as running out of keys.
        EXPECT_FALSE(r.ran_out_of_keys) << r.err;
        EXPECT_EQ(r.exit_status, 0);
        int asked = 0;
        for (const ScreenImage& s : r.waits) asked += asks_on(s) ? 1 : 0;
        // The three are the questions answered by N, Esc and Y.
        EXPECT_EQ(asked, c.asks ? 3 : 0);
        if (!c.asks) continue;
        // The wait before Exit was chosen, and the one after N: the menu bar
        // is back with everything below it as it was.
        const std::size_t chosen = 3 + c.editing.size() + 2;
        ASSERT_TRUE(asks_on(r.waits.at(chosen + 1)));
        ASSERT_FALSE(asks_on(r.waits.at(chosen + 2)));
        // Row 25 is included because the question covered it and its old text has to return. The
        // rows above 3 are left out and the menu bar is checked by itself below, since another
        // item is lit now than when Exit was chosen.
        for (int row = 3; row <= 25; ++row)
            EXPECT_EQ(row_text(r.waits[chosen + 2], row), row_text(r.waits[chosen], row)) << "row " << row;
        EXPECT_EQ(row_text(r.waits[chosen + 2], 2, 4, 9), "Glyphmere");
        EXPECT_EQ(cell(r.waits[chosen + 2], 4, 2).attr, 0x4F) << "the menu bar is back, its first item lit";
    }
}

}  // namespace
