#include "macro/step_editor.h"
#include "macro/step_text.h"
#include "settings/macro_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivelo {
namespace {

constexpr std::uint8_t L = kStepLeftButton, R = kStepRightButton, M = kStepMiddleButton;

// Five key steps A..E with pauses 10, 20, 30, 40, 50 in slot 0 of two macros.
struct Fixture {
    MacroTable table;
    StepEditor ed{table};
    explicit Fixture(int steps = 5) {
        table.addMacro(u"one");
        table.addMacro(u"two");
        std::vector<MacroStep> s;
        for (int k = 0; k < steps; ++k) {
            s.push_back(
                {static_cast<std::uint8_t>(0x41 + k), 1, static_cast<std::uint16_t>(10 * (k + 1))});
        }
        table.modify(0, [&](MacroRecord& r) { r.setSteps(s); });
    }
    // The right button on a line of macro 0, the menu closing with that line selected (as the
    // list selects it: none past the end).
    void rightClick(int line) {
        const int lines = static_cast<int>(stepListText(table.record(0)).lines.size());
        ed.menuRequested(line, lines, true);
        ed.menuClosed(line < lines ? line : -1, 0);
    }
    std::vector<MacroStep> steps() const {
        std::vector<MacroStep> out;
        const auto r = table.record(0);
        for (int k = 0; k < r.steps(); ++k) {
            out.push_back(r.step(k));
        }
        return out;
    }
};

MacroStep key(char c, std::uint16_t delay) {
    return {static_cast<std::uint8_t>(c), 1, delay};
}

TEST(StepEditor, InsertCommandsOfTheMenu) {
    const struct {
        int id;
        bool after;
        std::uint8_t code, action;
    } cases[] = {
        {32802, false, L, 1}, {32803, false, L, 2}, {32804, false, R, 1}, {32805, false, R, 2},
        {32806, false, M, 1}, {32807, false, M, 2}, {32809, true, L, 1},  {32810, true, L, 2},
        {32811, true, R, 1},  {32812, true, R, 2},  {32813, true, M, 1},  {32814, true, M, 2},
    };
    for (const auto& c : cases) {
        const auto got = insertCommandFor(c.id);
        EXPECT_EQ(got.after, c.after) << c.id;
        EXPECT_EQ(got.code, c.code) << c.id;
        EXPECT_EQ(got.action, c.action) << c.id;
    }
    EXPECT_EQ(insertCommandFor(32808).code, 0);
    EXPECT_EQ(insertCommandFor(kCmdDelete).code, 0);
}

TEST(StepEditor, Inserts) {
    const struct Case {
        const char* name;
        int steps;
        int line;
        int id;
        std::vector<MacroStep> want;
        int selected; // currentLine afterwards
    } cases[] = {
        {"before, on the key line of step 2",
         5,
         4,
         32802,
         {key('A', 10), key('B', 20), {L, 1, 30}, key('C', 30), key('D', 40), key('E', 50)},
         6},
        {"after, on the key line of step 2",
         5,
         4,
         32811,
         {key('A', 10), key('B', 20), key('C', 30), {R, 1, 30}, key('D', 40), key('E', 50)},
         6},
        {"after, on the last key line",
         5,
         8,
         32814,
         {key('A', 10), key('B', 20), key('C', 30), key('D', 40), key('E', 50), {M, 2, 30}},
         10},
        {"before, on the delay line after step 1",
         5,
         3,
         32803,
         {key('A', 10), {L, 2, 30}, key('B', 20), key('C', 30), key('D', 40), key('E', 50)},
         5},
        {"after, on the delay line after step 1",
         5,
         3,
         32810,
         {key('A', 10), key('B', 20), {L, 2, 30}, key('C', 30), key('D', 40), key('E', 50)},
         5},
        {"after, on an empty list", 0, 0, 32809, {{L, 1, 30}}, 0},
        {"before, on an empty list", 0, 0, 32806, {{M, 1, 30}}, 2},
        {"after, in an empty list clicked low", 0, 4, 32812, {{R, 2, 30}}, 0},
        {"before, on a one-step macro", 1, 0, 32805, {{R, 2, 30}, key('A', 10)}, 2},
    };
    for (const auto& c : cases) {
        Fixture f(c.steps);
        f.rightClick(c.line);
        EXPECT_EQ(f.ed.insert(insertCommandFor(c.id), false), StepEditor::Result::Changed)
            << c.name;
        EXPECT_EQ(f.steps(), c.want) << c.name;
        EXPECT_EQ(f.ed.currentLine, c.selected) << c.name;
    }
}

TEST(StepEditor, TheDelayLineInFrontOfAnAppendedStepShowsTheOldLastPause) {
    Fixture f;
    f.rightClick(8);
    f.ed.insert(insertCommandFor(32814), false);
    const auto lines = stepListText(f.table.record(0)).lines;
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[9], "    50ms");
    EXPECT_EQ(lines[10], "[↑]Middle_Key");
}

TEST(StepEditor, Deletes) {
    const struct Case {
        const char* name;
        int steps;
        int line;
        std::vector<MacroStep> want;
        int selected;
        StepEditor::Result result;
    } cases[] = {
        {"a key line",
         5,
         4,
         {key('A', 10), key('B', 20), key('D', 40), key('E', 50)},
         2,
         StepEditor::Result::Changed},
        {"a delay line: the step above it and its pause",
         5,
         3,
         {key('A', 10), key('C', 30), key('D', 40), key('E', 50)},
         1,
         StepEditor::Result::Changed},
        {"the last step",
         5,
         8,
         {key('A', 10), key('B', 20), key('C', 30), key('D', 40)},
         6,
         StepEditor::Result::Changed},
        {"a one-step macro", 1, 0, {}, 0, StepEditor::Result::Changed},
        {"a macro with no steps", 0, 0, {}, 0, StepEditor::Result::Unchanged},
    };
    for (const auto& c : cases) {
        Fixture f(c.steps);
        f.rightClick(c.line);
        EXPECT_EQ(f.ed.remove(false), c.result) << c.name;
        EXPECT_EQ(f.steps(), c.want) << c.name;
        EXPECT_EQ(f.ed.currentLine, c.selected) << c.name;
    }
}

TEST(StepEditor, DelayEdits) {
    const struct Case {
        const char* name;
        std::string lineText; // what the line shows when the edit ends
        std::uint16_t want;
    } cases[] = {
        {"500 typed", "500", 500},
        {"500ms typed", "500ms", 500},
        {"blanks and ms", "  42 ms and more", 42},
        {"not a number", "abc", 0},
        {"above 65535", "70000", 65535},
        {"far above", "99999999999999", 65535},
        {"negative", "-5", 0},
        {"Escape: the line shows its old text", "    20ms", 20},
        {"empty", "", 0},
        {"a sign alone", "+", 0},
        {"plus sign", "+77", 77},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.rightClick(3); // the pause after step 1 (B, 20)
        ASSERT_TRUE(f.ed.mayEditDelay(false)) << c.name;
        f.ed.commitDelay(c.lineText);
        EXPECT_EQ(f.table.record(0).step(1).delayMs, c.want) << c.name;
        EXPECT_EQ(f.table.record(0).step(0).delayMs, 10) << c.name;
        EXPECT_EQ(f.table.record(0).step(2).delayMs, 30) << c.name;
        EXPECT_EQ(f.table.record(0).steps(), 5) << c.name;
    }
}

TEST(StepEditor, ModifyDelayOpensOnlyOnADelayLine) {
    Fixture f;
    f.rightClick(4);
    EXPECT_FALSE(f.ed.mayEditDelay(false)); // a key line
    f.rightClick(5);
    EXPECT_TRUE(f.ed.mayEditDelay(false));
    EXPECT_FALSE(f.ed.mayEditDelay(true)); // recording
    Fixture empty(0);
    empty.rightClick(1);
    EXPECT_FALSE(empty.ed.mayEditDelay(false)); // no lines
}

TEST(StepEditor, ChangeDelayIsOfferedOverADelayLineOnly) {
    // Five steps make lines 0..8: key lines even, delay lines odd.
    const struct {
        int steps, line;
        bool want;
    } cases[] = {
        {5, 0, false}, {5, 1, true},  {5, 4, false}, {5, 7, true},
        {5, 8, false}, {5, 9, false}, {1, 0, false}, {0, 1, false},
    };
    for (const auto& c : cases) {
        Fixture f(c.steps);
        const int lines = static_cast<int>(stepListText(f.table.record(0)).lines.size());
        const bool open = f.ed.menuRequested(c.line, lines, true);
        EXPECT_EQ(f.ed.delayCommandEnabled(), c.want) << c.steps << " steps, line " << c.line;
        if (open) { // what the menu offers is what the command then does
            f.ed.menuClosed(c.line < lines ? c.line : -1, 0);
            EXPECT_EQ(f.ed.mayEditDelay(false), c.want) << c.steps << " steps, line " << c.line;
        }
    }
}

TEST(StepEditor, OverflowAt254Steps) {
    Fixture f(kMaxSteps);
    const auto before = f.steps();
    f.rightClick(10);
    for (int id : {32802, 32807, 32809, 32814}) {
        EXPECT_EQ(f.ed.insert(insertCommandFor(id), false), StepEditor::Result::Overflow) << id;
        EXPECT_EQ(f.steps(), before) << id;
        EXPECT_EQ(f.ed.currentLine, 10) << id;
    }
}

TEST(StepEditor, NothingWhileRecordingOrWithoutAMacro) {
    Fixture f;
    f.rightClick(4);
    const auto before = f.steps();
    EXPECT_EQ(f.ed.insert(insertCommandFor(32802), true), StepEditor::Result::Ignored);
    EXPECT_EQ(f.ed.remove(true), StepEditor::Result::Ignored);
    f.ed.menuClosed(4, -1); // no macro selected in the macro list
    EXPECT_EQ(f.ed.insert(insertCommandFor(32802), false), StepEditor::Result::Ignored);
    EXPECT_EQ(f.ed.remove(false), StepEditor::Result::Ignored);
    EXPECT_EQ(f.ed.commitDelay("5"), StepEditor::Result::Ignored);
    EXPECT_FALSE(f.ed.mayEditDelay(false));
    EXPECT_EQ(f.steps(), before);
    // A macro list line beyond the twelve slots names the last one.
    f.ed.menuClosed(4, 30);
    EXPECT_EQ(f.ed.menuMacro, 11);
}

TEST(StepEditor, TheMenuOpensOnALineOrAnywhereInAnEmptyList) {
    Fixture f;
    EXPECT_TRUE(f.ed.menuRequested(0, 9, true));
    EXPECT_TRUE(f.ed.menuRequested(8, 9, true));
    EXPECT_FALSE(f.ed.menuRequested(9, 9, true)); // below the last line
    EXPECT_FALSE(f.ed.menuRequested(3, 9, false));
    EXPECT_TRUE(f.ed.menuRequested(7, 0, true));
    EXPECT_EQ(f.ed.currentLine, 7);
    EXPECT_EQ(f.ed.lineCount, 0);
    f.ed.menuClosed(-1, 0);
    EXPECT_EQ(f.ed.menuStep, 0);
    f.ed.menuClosed(7, 0);
    EXPECT_EQ(f.ed.menuStep, 3);
}

TEST(StepEditor, LineUnderPointer) {
    const struct {
        int scroll, h, top, y, want;
    } cases[] = {
        {0, 15, 100, 100, 0}, {0, 15, 100, 114, 0}, {0, 15, 100, 115, 1}, {4, 15, 100, 101, 4},
        {4, 15, 100, 131, 6}, {0, 0, 100, 300, 0},  {0, 15, 100, 90, 0}, // -10 / 15 truncates
        {0, 15, 100, 80, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lineUnderPointer(c.scroll, c.h, c.top, c.y), c.want)
            << c.scroll << " " << c.h << " " << c.top << " " << c.y;
    }
}

TEST(StepEditor, ShowMacroSelectsItsLastLine) {
    Fixture f;
    f.ed.showMacro(0);
    EXPECT_EQ(f.ed.currentLine, 8);
    f.ed.showMacro(1);
    EXPECT_EQ(f.ed.currentLine, 0);
}

} // namespace
} // namespace rivelo
