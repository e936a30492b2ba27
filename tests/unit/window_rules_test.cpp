/*
 * Drives the window's pointer rules without a window: hit test, hover tracking, press, release,
 * DPI level switches and the placing of the function panel. Most tests build a World, which joins
 * a made-up grid skin to the view, interaction and settings state, then feed it points and compare
 * the outcome with a table. A press or release both changes that state and returns commands with a
 * repaint request, so the tests look at both sides. Calls on one World build on each other,
 * because hovers, the pressed flag and the open panel carry over. The last tests use the layout
 * the program ships instead of the grid.
 */
#include "presentation/window_rules.h"

#include "settings/profile_settings.h"
#include "skin/skin_frame.h"
#include "skin/skin_set.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace rivelo {

// Serves failure messages only. With no default case, a compiler that checks switches over enums
// can point out an action that has no name here; a value outside the enum prints as "?".
static const char* actionName(WindowAction a) {
    switch (a) {
    case WindowAction::ClosePanel:
        return "ClosePanel";
    case WindowAction::Save:
        return "Save";
    case WindowAction::ImportProfile:
        return "ImportProfile";
    case WindowAction::ExportProfile:
        return "ExportProfile";
    case WindowAction::SwitchView:
        return "SwitchView";
    case WindowAction::OpenFunctionPanel:
        return "OpenFunctionPanel";
    case WindowAction::StartSystemMove:
        return "StartSystemMove";
    case WindowAction::DropUnsentChanges:
        return "DropUnsentChanges";
    case WindowAction::HideToTray:
        return "HideToTray";
    case WindowAction::Apply:
        return "Apply";
    case WindowAction::ChooseProfile:
        return "ChooseProfile";
    case WindowAction::Minimise:
        return "Minimise";
    case WindowAction::FactoryReset:
        return "FactoryReset";
    case WindowAction::ToggleLevel:
        return "ToggleLevel";
    case WindowAction::SetLevel:
        return "SetLevel";
    case WindowAction::SliderStop:
        return "SliderStop";
    case WindowAction::Wheel:
        return "Wheel";
    case WindowAction::LightingMode:
        return "LightingMode";
    case WindowAction::MacroArea:
        return "MacroArea";
    }
    return "?";
}

// Readable failures: {SliderStop 2 2}.
static void PrintTo(const WindowCommand& c, std::ostream* os) {
    *os << "{" << actionName(c.action) << " " << c.a << " " << c.b << "}";
}

namespace {

using Cmds = std::vector<WindowCommand>;
// Stands for "no area" in the expected Hover values, whose three places are the main, colour and
// macro page hovers, in that order.
constexpr auto N = kNoArea;

// Copies the commands into a vector, which the tests can compare and print as a whole. The repaint
// request is not carried over, so a test that cares about it must check it separately.
Cmds list(const WindowCommands& c) {
    return Cmds(c.begin(), c.end());
}

// The operands default to 0 and take part in the comparison, so a command listed without operands
// is expected to carry zeros.
WindowCommand cmd(WindowAction a, std::int32_t x = 0, std::int32_t y = 0) {
    return WindowCommand{a, x, y};
}

// A grid of 20 x 20 cells, 24 pixels apart, ten to a row. Main area i lies in cell i. The colour
// page's areas lie in cells 20..31 (over main areas 20..31, which only the main view tests), the
// macro page's areas in cells 70..89 (over main areas 70..79, which no view tests, and below the
// table).
SkinArea cell(int i) {
    // Cell 17 is column 7 of row 1, so its area starts at x = 24 * 7 + 2 = 170 and y = 24 + 2 = 26
    // and covers 170..189 by 26..45. Neighbouring cells leave a gap of 4 pixels that belongs to no
    // area.
    return SkinArea{24 * (i % 10) + 2, 24 * (i / 10) + 2, 20, 20, ""};
}
constexpr int kColorCell = 20;
constexpr int kAdvancedCell = 70;
constexpr int kEmptyCell = 95; // nothing at all

// Sets the rectangles of the three area tables and nothing else, so no skin file is needed.
SkinSet gridSkin() {
    SkinSet s;
    for (int i = 0; i < kMainAreaCount; ++i) {
        s.mainAreas[static_cast<std::size_t>(i)] = cell(i);
    }
    for (int i = 0; i < kColorAreaCount; ++i) {
        s.colorAreas[static_cast<std::size_t>(i)] = cell(kColorCell + i);
    }
    for (int i = 0; i < kAdvancedAreaCount; ++i) {
        s.advancedAreas[static_cast<std::size_t>(i)] = cell(kAdvancedCell + i);
    }
    return s;
}

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
// The halves round down, which keeps the point inside any area at least one pixel wide and high.
// For cell 17 it is (180, 36).
Point centre(const SkinArea& a) {
    return {a.x + a.width / 2, a.y + a.height / 2};
}
Point centreOfCell(int i) {
    return centre(cell(i));
}
Point mainCentre(int i) {
    return centreOfCell(i);
}
// Colour area 3 lies in cell 23, the same place as the field of button 7, so a single point can
// hit both tables and the view decides which one counts.
Point colorCentre(int i) {
    return centreOfCell(kColorCell + i);
}
Point advancedCentre(int i) {
    return centreOfCell(kAdvancedCell + i);
}

// The live state of the window at rest: factory profile 1, nothing pointed at.
struct World {
    SkinSet skin = gridSkin();
    ViewState view;
    InteractionState state;
    SettingsState settings;

    // The view is kept as a small integer, hence the cast here and viewFromCell in current(). The
    // factory values give the tests known levels, stops and button functions to start from.
    explicit World(View v = MainView) {
        view.currentView = static_cast<std::uint8_t>(v);
        settings.applyFactoryProfile();
        settings.currentProfile = 1;
    }
    // The three calls below share one skin and one set of state, so a series of them acts like one
    // pointer at work. None of them moves the pointer for another: a press does not need a move
    // before it.
    Repaint move(Point p) { return trackPointer(skin, view, state, p.x, p.y); }
    WindowCommands press(Point p) { return pressAt(skin, p.x, p.y, view, state, settings); }
    WindowCommands release(Point p) { return releaseAt(skin, p.x, p.y, view, state, settings); }
    View current() const { return viewFromCell(view.currentView.load()); }
};

// --- Hit test -------------------------------------------------------------------------------

TEST(WindowHitTest, EachViewLooksUpItsTablesAndRanges) {
    const SkinSet skin = gridSkin();
    // Used for the edge cases. An area holds its left and top edges but not its right and bottom
    // ones: offsets 0 and 19 are inside a 20 pixel area, offset 20 is not.
    const SkinArea field = cell(17);
    struct Case {
        const char* name;
        View view;
        Point at;
        Hover want;
    };
    // The colour and macro page tables are looked up even on views that do not show them, so
    // colour area 0 on the main view reports main area 20 as well. The main table is cut short on
    // the other views, where only the frame counts. The last case puts y at the largest 32-bit
    // value, which must give no area instead of wrapping round.
    const Case cases[] = {
        {"frame on the main view", MainView, mainCentre(16), {16, N, N}},
        {"main view tests up to 64", MainView, mainCentre(64), {64, N, N}},
        {"65 is only drawn", MainView, mainCentre(65), {N, N, N}},
        {"other views test the frame only", ColorView, mainCentre(17), {N, N, N}},
        {"frame on the macro page", AdvancedView, mainCentre(13), {13, N, N}},
        {"colour mode on its view", ColorView, colorCentre(3), {N, 3, N}},
        {"colour area over a main area", MainView, colorCentre(0), {kColorCell, 0, N}},
        {"colour areas tested up to 4", ColorView, colorCentre(5), {N, N, N}},
        {"macro page areas on every view", MainView, advancedCentre(11), {N, N, 11}},
        {"macro page tests up to 11", AdvancedView, advancedCentre(12), {N, N, N}},
        {"left and top edges inside", MainView, {field.x, field.y}, {17, N, N}},
        {"last pixel inside", MainView, {field.x + 19, field.y + 19}, {17, N, N}},
        {"right edge outside", MainView, {field.x + 20, field.y}, {N, N, N}},
        {"bottom edge outside", MainView, {field.x, field.y + 20}, {N, N, N}},
        {"far outside", MainView, {-5000, std::numeric_limits<std::int32_t>::max()}, {N, N, N}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hoverAt(c.view, skin, c.at.x, c.at.y), c.want) << c.name;
    }
}

TEST(WindowHitTest, OverlappingAreasGoToTheLowerIndex) {
    World w;
    // Slider stop 46 laid over the right half of stop 45.
    w.skin.mainAreas[46] = SkinArea{cell(45).x + 10, cell(45).y, 20, 20, ""};
    // Stop 45 covers x 122..141 and the moved stop 46 covers 132..151, so x = 137 lies in both.
    // The press has to settle the tie as the hover does: it sets stop 0 of the first level, not
    // stop 1.
    const Point overlap{cell(45).x + 15, cell(45).y + 5};
    EXPECT_EQ(hoverAt(MainView, w.skin, overlap.x, overlap.y).main, 45);
    EXPECT_EQ(list(w.press(overlap)), Cmds{cmd(WindowAction::SliderStop, 0, 0)});
}

// --- Pointer tracking -----------------------------------------------------------------------

TEST(WindowPointer, RepaintsWhenAHoverTheViewShowsChanges) {
    struct Case {
        const char* name;
        View view;
        Point from;
        Point to;
        Repaint want;
    };
    // The first case moves from the centre of an area to its corner. What counts is the area's
    // number, not the coordinates, so nothing is repainted.
    const Case cases[] = {
        {"same area", MainView, mainCentre(17), {cell(17).x, cell(17).y}, Repaint::None},
        {"onto an area", MainView, centreOfCell(kEmptyCell), mainCentre(3), Repaint::Whole},
        {"off an area", MainView, mainCentre(3), centreOfCell(kEmptyCell), Repaint::Whole},
        {"area to area", MainView, mainCentre(3), mainCentre(4), Repaint::Whole},
        {"onto a lighting mode", ColorView, centreOfCell(kEmptyCell), colorCentre(2),
         Repaint::Whole},
        {"frame on the macro page", AdvancedView, mainCentre(3), mainCentre(2),
         Repaint::AdvancedRegion},
        {"macro page area", AdvancedView, centreOfCell(kEmptyCell), advancedCentre(4),
         Repaint::AdvancedRegion},
        // Another view's tables are remembered, not painted.
        {"hidden macro area", MainView, centreOfCell(kEmptyCell), advancedCentre(4), Repaint::None},
        {"hidden macro area on the lighting page", ColorView, centreOfCell(kEmptyCell),
         advancedCentre(4), Repaint::None},
        {"hidden lighting mode", AdvancedView, centreOfCell(kEmptyCell), colorCentre(1),
         Repaint::None},
    };
    // The first move only sets the starting hover and its repaint is ignored; the second one is
    // measured.
    for (const auto& c : cases) {
        World w(c.view);
        w.move(c.from);
        const Repaint got = w.move(c.to);
        EXPECT_EQ(got, c.want) << c.name;
        // The stored hovers must match a fresh hit test even where no repaint was asked for. A
        // hover of a hidden table is therefore kept up to date without being painted.
        const Hover h = hoverAt(c.view, w.skin, c.to.x, c.to.y);
        EXPECT_EQ(w.view.mainHover.load(), h.main) << c.name;
        EXPECT_EQ(w.view.colorHover.load(), h.color) << c.name;
        EXPECT_EQ(w.view.advancedHover.load(), h.advanced) << c.name;
        EXPECT_EQ(w.state.lastColorHover, h.color) << c.name;
        EXPECT_EQ(w.state.lastAdvancedHover, h.advanced) << c.name;
    }
}

// --- Press ----------------------------------------------------------------------------------

struct PressCase {
    const char* name;
    View view;
    Point at;
    Cmds want;
    // The pressed flag wanted after the press. In the tables below it is false exactly where a
    // system move starts, since such a press is a drag and not a press on an area.
    bool mouseDown;
};

void expectPresses(const std::vector<PressCase>& cases) {
    for (const auto& c : cases) {
        // A new World for each case keeps one press from influencing the next. No move comes
        // first, so the press has to find its area from its own coordinates.
        World w(c.view);
        // With the third level off, one table can cover both directions of the enable mark, and a
        // press on a level that is disabled.
        w.settings.profile.dpiSetEnabled[2] = 0;
        const auto out = w.press(c.at);
        EXPECT_EQ(list(out), c.want) << c.name;
        EXPECT_EQ(w.view.mouseDown.load(), c.mouseDown) << c.name;
        // A press on an area needs the pressed look painted. For a drag the tables leave the
        // repaint open.
        if (c.mouseDown) {
            EXPECT_EQ(out.repaint, Repaint::Whole) << c.name;
        }
    }
}

// SwitchView carries the new view first and the view being left second. ToggleLevel carries the
// level, counted from 0, and its new state.
TEST(WindowPress, MainView) {
    using A = WindowAction;
    // Operands follow from the area number. Fields 17..23 give buttons 1..7. Stops start at 45
    // with five to a level, so 57 is 12 = 2 * 5 + 2, stop 2 of level index 2, and 64 is 19 = 3 * 5
    // + 4. Mark 27 switches off the level in use, so a SetLevel to the next enabled level, index
    // 1, follows the toggle.
    expectPresses({
        {"save", MainView, mainCentre(0), {cmd(A::Save)}, true},
        {"status line", MainView, mainCentre(1), {}, true},
        {"cancel acts on release", MainView, mainCentre(2), {}, true},
        {"profile acts on release", MainView, mainCentre(5), {}, true},
        {"own tab", MainView, mainCentre(9), {}, true},
        {"macro page",
         MainView,
         mainCentre(10),
         {cmd(A::SwitchView, AdvancedView, MainView)},
         true},
        {"lighting page",
         MainView,
         mainCentre(11),
         {cmd(A::SwitchView, ColorView, MainView)},
         true},
        {"import", MainView, mainCentre(14), {cmd(A::ImportProfile)}, true},
        {"export", MainView, mainCentre(15), {cmd(A::ExportProfile)}, true},
        {"factory reset acts on release", MainView, mainCentre(16), {}, true},
        {"button 1 field", MainView, mainCentre(17), {cmd(A::OpenFunctionPanel, 1, 17)}, true},
        {"button 7 field", MainView, mainCentre(23), {cmd(A::OpenFunctionPanel, 7, 23)}, true},
        {"label", MainView, mainCentre(24), {}, true},
        {"enable mark of level 1, in use",
         MainView,
         mainCentre(27),
         {cmd(A::ToggleLevel, 0, 0), cmd(A::SetLevel, 1)},
         true},
        {"enable mark of level 3", MainView, mainCentre(29), {cmd(A::ToggleLevel, 2, 1)}, true},
        {"wheel standard", MainView, mainCentre(32), {cmd(A::Wheel, 0)}, true},
        {"wheel reversed", MainView, mainCentre(33), {cmd(A::Wheel, 1)}, true},
        {"level 2", MainView, mainCentre(42), {cmd(A::SetLevel, 1)}, true},
        {"disabled level 3", MainView, mainCentre(43), {}, true},
        {"first stop", MainView, mainCentre(45), {cmd(A::SliderStop, 0, 0)}, true},
        {"stop 57", MainView, mainCentre(57), {cmd(A::SliderStop, 2, 2)}, true},
        {"last stop", MainView, mainCentre(64), {cmd(A::SliderStop, 3, 4)}, true},
        {"only drawn", MainView, mainCentre(66), {cmd(A::StartSystemMove)}, false},
        {"no area", MainView, centreOfCell(kEmptyCell), {cmd(A::StartSystemMove)}, false},
        // A drag from a spot that only another view's table covers leaves no pressed look behind.
        {"hidden macro area", MainView, advancedCentre(0), {cmd(A::StartSystemMove)}, false},
    });
}

TEST(WindowPress, ColourView) {
    using A = WindowAction;
    // Colour areas 0..3 choose a mode, while area 4 takes the press but has no command. Area 9
    // lies beyond the tested range, so a press there counts as background and starts a drag, as
    // does a field that belongs to the main view.
    expectPresses({
        {"main view", ColorView, mainCentre(9), {cmd(A::SwitchView, MainView, ColorView)}, true},
        {"macro page",
         ColorView,
         mainCentre(10),
         {cmd(A::SwitchView, AdvancedView, ColorView)},
         true},
        {"own tab", ColorView, mainCentre(11), {}, true},
        {"save", ColorView, mainCentre(0), {cmd(A::Save)}, true},
        {"export", ColorView, mainCentre(15), {cmd(A::ExportProfile)}, true},
        {"apply acts on release", ColorView, mainCentre(3), {}, true},
        {"mode 0", ColorView, colorCentre(0), {cmd(A::LightingMode, 0)}, true},
        {"mode 3", ColorView, colorCentre(3), {cmd(A::LightingMode, 3)}, true},
        {"label 4", ColorView, colorCentre(4), {}, true},
        {"not tested", ColorView, colorCentre(9), {cmd(A::StartSystemMove)}, false},
        {"button field of the main view",
         ColorView,
         mainCentre(18),
         {cmd(A::StartSystemMove)},
         false},
        {"no area", ColorView, centreOfCell(kEmptyCell), {cmd(A::StartSystemMove)}, false},
        {"hidden macro area", ColorView, advancedCentre(2), {cmd(A::StartSystemMove)}, false},
    });
}

TEST(WindowPress, FrameOfTheMacroPage) {
    using A = WindowAction;
    // MacroArea passes on the index of the area itself. The tested range ends at 11, so a press on
    // area 12 falls through to the background.
    expectPresses({
        {"main view",
         AdvancedView,
         mainCentre(9),
         {cmd(A::SwitchView, MainView, AdvancedView)},
         true},
        {"lighting page",
         AdvancedView,
         mainCentre(11),
         {cmd(A::SwitchView, ColorView, AdvancedView)},
         true},
        {"own tab", AdvancedView, mainCentre(10), {}, true},
        {"import", AdvancedView, mainCentre(14), {cmd(A::ImportProfile)}, true},
        {"macro page area", AdvancedView, advancedCentre(3), {cmd(A::MacroArea, 3)}, true},
        {"record", AdvancedView, advancedCentre(4), {cmd(A::MacroArea, 4)}, true},
        {"last macro page area", AdvancedView, advancedCentre(11), {cmd(A::MacroArea, 11)}, true},
        {"not tested", AdvancedView, advancedCentre(12), {cmd(A::StartSystemMove)}, false},
        {"no area", AdvancedView, centreOfCell(kEmptyCell), {cmd(A::StartSystemMove)}, false},
        {"hidden lighting mode", AdvancedView, colorCentre(0), {cmd(A::StartSystemMove)}, false},
    });
}

TEST(WindowPress, ChangesTheSettingsItReports) {
    // One World goes through the whole sequence, so the order of the steps matters: the later
    // level checks rest on the level chosen and the level disabled before them.
    World w;
    w.press(mainCentre(57));
    EXPECT_EQ(w.settings.profile.dpiSet[2].load(), 2);
    // sliderArea is the way back from a stop to its area: 45 + 2 * 5 + 2 = 57.
    EXPECT_EQ(sliderArea(2, w.settings.profile.dpiSet[2].load()), 57);
    EXPECT_EQ(w.settings.dpiApplied[2].load(), kFactoryDpiStops[2]); // nothing is sent

    w.press(mainCentre(33));
    EXPECT_EQ(w.settings.profile.wheelStatus.load(), 1);
    w.press(mainCentre(32));
    EXPECT_EQ(w.settings.profile.wheelStatus.load(), 0);

    // Area 44 selects level index 3. The press on area 42 further down must leave it alone,
    // because level index 1 has been disabled in between.
    w.press(mainCentre(44));
    EXPECT_EQ(w.settings.profile.dpiLevel.load(), 3);
    w.settings.profile.dpiSetEnabled[1] = 0;
    w.press(mainCentre(42)); // disabled: nothing
    EXPECT_EQ(w.settings.profile.dpiLevel.load(), 3);

    // Switching off the level in use moves on to the next enabled one.
    EXPECT_EQ(list(w.press(mainCentre(30))),
              (Cmds{cmd(WindowAction::ToggleLevel, 3, 0), cmd(WindowAction::SetLevel, 0)}));
    // Level index 3 was in use and is now off. The search for a replacement wraps from 3 to 0,
    // which is enabled, so it never gets to the disabled level 1.
    EXPECT_EQ(w.settings.profile.dpiSetEnabled[3].load(), 0);
    EXPECT_EQ(w.settings.profile.dpiLevel.load(), 0);

    // Tabs act on the press itself, so the view has changed before any release. The press on
    // colour area 2 depends on that: on the main view the same point would not set a lighting
    // mode.
    w.press(mainCentre(11));
    EXPECT_EQ(w.current(), ColorView);
    w.press(colorCentre(2));
    EXPECT_EQ(w.settings.profile.ledStatus.load(), 2);
    w.press(mainCentre(10));
    EXPECT_EQ(w.current(), AdvancedView);
    w.press(mainCentre(9));
    EXPECT_EQ(w.current(), MainView);
}

TEST(WindowPress, AnyPressOnTheMainViewClosesTheOpenPanel) {
    using A = WindowAction;
    struct Case {
        const char* name;
        Point at;
        Cmds want;
    };
    // ClosePanel comes first in the list, so a caller that works through the commands in order
    // closes the old panel before it opens another.
    const Case cases[] = {
        {"another field", mainCentre(19), {cmd(A::ClosePanel), cmd(A::OpenFunctionPanel, 3, 19)}},
        {"an area", mainCentre(0), {cmd(A::ClosePanel), cmd(A::Save)}},
        {"a label", mainCentre(25), {cmd(A::ClosePanel)}},
        {"no area", centreOfCell(kEmptyCell), {cmd(A::ClosePanel), cmd(A::StartSystemMove)}},
    };
    for (const auto& c : cases) {
        World w;
        w.state.panelOpen = true;
        EXPECT_EQ(list(w.press(c.at)), c.want) << c.name;
        EXPECT_FALSE(w.state.panelOpen) << c.name;
        // Reporting OpenFunctionPanel does not set panelOpen, so the second press at the same
        // point finds no panel. It repeats the other commands and gives exactly one fewer.
        EXPECT_EQ(w.press(c.at).size(), c.want.size() - 1) << c.name; // closed once
    }
}

TEST(WindowPress, ARightPressClosesTheOpenPanelAsALeftPressDoes) {
    struct Case {
        const char* name;
        View v;
        bool panelOpen;
        Point at;
        // The first flag asks for the open panel to be closed, the second is true when the point
        // lies on the background. They are independent: a press on an area with the panel open
        // gives {true, false}.
        RightPress want;
    };
    const Case cases[] = {
        {"background, panel open", MainView, true, centreOfCell(kEmptyCell), {true, true}},
        {"an area, panel open", MainView, true, mainCentre(0), {true, false}},
        {"a function field, panel open", MainView, true, mainCentre(19), {true, false}},
        {"background, no panel", MainView, false, centreOfCell(kEmptyCell), {false, true}},
        {"an area, no panel", MainView, false, mainCentre(0), {false, false}},
        {"colour view background", ColorView, false, centreOfCell(kEmptyCell), {false, true}},
        {"a lighting mode", ColorView, false, colorCentre(2), {false, false}},
        {"a macro page area", AdvancedView, false, advancedCentre(3), {false, false}},
    };
    for (const auto& c : cases) {
        World w(c.v);
        w.state.panelOpen = c.panelOpen;
        EXPECT_EQ(rightPressAt(w.skin, c.at.x, c.at.y, w.view, w.state), c.want) << c.name;
        // The right press clears the flag itself and does not wait for a left press to do it.
        EXPECT_FALSE(w.state.panelOpen && c.v == MainView) << c.name;
        // Closed once: the next press, right or left, has no panel to close.
        EXPECT_FALSE(rightPressAt(w.skin, c.at.x, c.at.y, w.view, w.state).closePanel) << c.name;
        // A press may return no command, so the list is checked for being empty before its first
        // element is read.
        const auto left = w.press(c.at);
        EXPECT_TRUE(left.empty() || left[0].action != WindowAction::ClosePanel) << c.name;
    }
}

TEST(WindowPress, ActsOnThePressPointEvenWithoutAMove) {
    World w;
    w.move(mainCentre(13));
    w.release(mainCentre(13)); // close to the tray: the window goes away under the pointer
    // The release has cleared the stored hover, and no move follows. The press must run its own
    // hit test at the point it is given; going by mainHover it would find no area and begin a
    // drag.
    EXPECT_EQ(w.view.mainHover.load(), N);
    // Shown again under a still pointer, over the save area: the press is not a drag.
    EXPECT_EQ(list(w.press(mainCentre(0))), Cmds{cmd(WindowAction::Save)});
    EXPECT_TRUE(w.view.mouseDown.load());
}

// --- Release --------------------------------------------------------------------------------

TEST(WindowRelease, FrameCommandsOnEveryView) {
    using A = WindowAction;
    struct Case {
        const char* name;
        int area;
        Cmds want;
        // False for the commands that take the window away, areas 2, 12 and 13. The pointer is
        // then no longer over the area, so the hover is cleared.
        bool leavesHover; // mainHover stays on the area
        int profile;      // currentProfile afterwards
    };
    // Profile areas start at 4, so area 8 chooses profile 8 - 3 = 5. The release also stores the
    // choice in currentProfile, while the other commands leave it at 1.
    const Case cases[] = {
        {"save acts on press", 0, {}, true, 1},
        {"cancel", 2, {cmd(A::DropUnsentChanges), cmd(A::HideToTray)}, false, 1},
        {"apply", 3, {cmd(A::Apply)}, true, 1},
        {"profile 1", 4, {cmd(A::ChooseProfile, 1)}, true, 1},
        {"profile 5", 8, {cmd(A::ChooseProfile, 5)}, true, 5},
        {"tab acts on press", 10, {}, true, 1},
        {"minimise", 12, {cmd(A::Minimise)}, false, 1},
        {"close", 13, {cmd(A::HideToTray)}, false, 1},
        {"factory reset", 16, {cmd(A::FactoryReset)}, true, 1},
    };
    for (const View v : {MainView, AdvancedView, ColorView}) {
        for (const auto& c : cases) {
            World w(v);
            // Pressing area 10 can switch to the macro page before the release comes. The expected
            // result does not change with it, because the frame areas answer a release alike on
            // the three views.
            w.press(mainCentre(c.area));
            ASSERT_TRUE(w.view.mouseDown.load());
            const auto out = w.release(mainCentre(c.area));
            EXPECT_EQ(list(out), c.want) << c.name << " on view " << static_cast<int>(v);
            // The pressed look has to be taken off, so a whole repaint is due even when the
            // release has no command.
            EXPECT_EQ(out.repaint, Repaint::Whole) << c.name;
            EXPECT_FALSE(w.view.mouseDown.load()) << c.name;
            EXPECT_EQ(w.view.mainHover.load(), c.leavesHover ? c.area : N) << c.name;
            EXPECT_EQ(w.settings.currentProfile.load(), c.profile) << c.name;
        }
    }
}

TEST(WindowRelease, MainViewAreasHaveNoReleaseCommand) {
    // A sample of the areas that act on the press: a button field, an enable mark, and the first
    // and last slider stops. A command on release too would carry out the click twice.
    for (const int area : {17, 27, 45, 64}) {
        World w;
        EXPECT_TRUE(w.release(mainCentre(area)).empty()) << area;
    }
    World w(ColorView);
    EXPECT_TRUE(w.release(colorCentre(1)).empty());
}

TEST(WindowRelease, PressAndReleaseAreNotPaired) {
    World w;
    // Each call goes by its own point and keeps no memory of where the other happened. Pressing a
    // stop and releasing over area 3 therefore does both things, while the reverse order does
    // neither.
    EXPECT_EQ(list(w.press(mainCentre(57))), Cmds{cmd(WindowAction::SliderStop, 2, 2)});
    EXPECT_EQ(list(w.release(mainCentre(3))), Cmds{cmd(WindowAction::Apply)});
    EXPECT_EQ(list(w.press(mainCentre(3))), Cmds{});
    EXPECT_EQ(list(w.release(mainCentre(57))), Cmds{});
}

TEST(WindowRelease, BackUnderTheSamePointerTheHoverLookReturns) {
    // These areas clear the hover on release. Moving to the same point afterwards is then a change
    // from no area to this one and asks for a repaint. Had the hover been kept, the move would
    // report None.
    for (const int area : {2, 12, 13}) {
        World w;
        w.move(mainCentre(area));
        w.release(mainCentre(area));
        EXPECT_EQ(w.move(mainCentre(area)), Repaint::Whole) << area;
        EXPECT_EQ(w.view.mainHover.load(), area) << area;
    }
}

TEST(WindowRelease, AReleaseTakenByAPanelEndsThePressWithNoCommand) {
    // Pressed on button 3's field, released over a panel: at the point of a profile area (whose
    // release would choose it) and far from every area.
    World w;
    w.press(mainCentre(19));
    ASSERT_TRUE(w.view.mouseDown.load());
    const Point profile = mainCentre(5);
    // The hover moves to area 5 and the pressed flag goes out, but profile 5 - 3 = 2 is not
    // chosen. An ordinary release at this point would have chosen it.
    EXPECT_EQ(releaseTakenElsewhere(w.skin, profile.x, profile.y, w.view, w.state), Repaint::Whole);
    EXPECT_FALSE(w.view.mouseDown.load());
    EXPECT_EQ(w.view.mainHover.load(), 5);
    EXPECT_EQ(w.settings.currentProfile.load(), 1);
    // The hover follows the pointer from there, with its hover look.
    EXPECT_EQ(w.move(mainCentre(6)), Repaint::Whole);

    w.press(mainCentre(19));
    // The smallest 32-bit value checks that a point far off the window ends the press too and
    // leaves no hover, without trouble in the edge arithmetic.
    constexpr auto kFar = std::numeric_limits<std::int32_t>::min();
    releaseTakenElsewhere(w.skin, kFar, kFar, w.view, w.state);
    EXPECT_FALSE(w.view.mouseDown.load());
    EXPECT_EQ(w.view.mainHover.load(), N);
}

// --- DPI level switches ---------------------------------------------------------------------

TEST(ToggleLevelEnabled, KeepsTheLevelInUseEnabled) {
    using En = std::array<int, kDpiLevels>;
    struct Case {
        const char* name;
        En enabled;
        // The stored level before the toggle, which may be out of range; level below is the one
        // whose switch is used.
        int dpiLevel;
        int level;
        En wantEnabled;
        int wantLevel;
        // In order: whether the level is enabled afterwards, whether the stored level in use was
        // changed, and the level in use afterwards.
        LevelToggle want;
    };
    // A replacement is searched upwards with a wrap: from 2, levels 3 and 0 are off, so 1 is
    // taken. The last enabled level stays on, whether in use or not. A stored level out of range
    // counts as the nearest valid one: 7 is read as 3 and written back as 3, so a change is
    // reported although nothing was switched off. A switch number outside 0 to 3 changes nothing.
    const Case cases[] = {
        {"enable", {1, 0, 1, 1}, 0, 1, {1, 1, 1, 1}, 0, {true, false, 0}},
        {"disable, not in use", {1, 1, 1, 1}, 0, 2, {1, 1, 0, 1}, 0, {false, false, 0}},
        {"in use: next enabled", {1, 1, 1, 1}, 1, 1, {1, 0, 1, 1}, 2, {false, true, 2}},
        {"in use: skips 3 and 0", {0, 1, 1, 0}, 2, 2, {0, 1, 0, 0}, 1, {false, true, 1}},
        {"in use: 3 wraps to 0", {1, 0, 0, 1}, 3, 3, {1, 0, 0, 0}, 0, {false, true, 0}},
        {"only enabled level", {0, 0, 1, 0}, 2, 2, {0, 0, 1, 0}, 2, {true, false, 2}},
        // Values a file may hold.
        {"level 7 is level 4 in use", {0, 0, 0, 1}, 7, 3, {0, 0, 0, 1}, 3, {true, true, 3}},
        {"level -1 is level 1 in use", {1, 1, 0, 0}, -1, 0, {0, 1, 0, 0}, 1, {false, true, 1}},
        {"last enabled, not in use", {0, 0, 1, 0}, 0, 2, {0, 0, 1, 0}, 0, {true, false, 0}},
        {"no such level", {1, 1, 1, 1}, 0, 4, {1, 1, 1, 1}, 0, {false, false, 0}},
        {"negative level", {1, 1, 1, 1}, 0, -1, {1, 1, 1, 1}, 0, {false, false, 0}},
    };
    for (const auto& c : cases) {
        ProfileSettings p;
        // The settings are written and read back element by element, since each is a cell of its
        // own and not part of a plain int array.
        for (int i = 0; i < kDpiLevels; ++i) {
            p.dpiSetEnabled[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(c.enabled[static_cast<std::size_t>(i)]);
        }
        p.dpiLevel = c.dpiLevel;
        const LevelToggle got = toggleLevelEnabled(p, c.level);
        En after{};
        for (int i = 0; i < kDpiLevels; ++i) {
            after[static_cast<std::size_t>(i)] = p.dpiSetEnabled[static_cast<std::size_t>(i)];
        }
        EXPECT_EQ(after, c.wantEnabled) << c.name;
        EXPECT_EQ(p.dpiLevel.load(), c.wantLevel) << c.name;
        EXPECT_EQ(got, c.want) << c.name;
    }
}

// --- Function panel -------------------------------------------------------------------------

TEST(FunctionPanel, OpensUnderTheFieldAndWarnsWhenTheLeftClickWouldGo) {
    using Buttons = std::array<std::int32_t, kButtonCount>;
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    const SkinSet skin = gridSkin();
    const SkinArea f1 = cell(17);
    const SkinArea f5 = cell(21);
    const SkinArea f7 = cell(23);
    struct Case {
        const char* name;
        Buttons functions;
        int button;
        Point window;
        FunctionPanelRequest want;
    };
    // The panel's corner is the window position plus the left and bottom edges of the field: field
    // 5 starts at (26, 50), so a window at (100, 50) gives x = 126 and y = 50 + 50 + 20 = 120.
    // Function 1 is the left click, and the warning is due when no button other than the one being
    // changed has it. Button 9 is treated as 7, and sums beyond the largest 32-bit value stop
    // there.
    const Case cases[] = {
        {"another button clicks left",
         {1, 2, 3, 5, 4, 13, 6},
         5,
         {100, 50},
         {5, 100 + f5.x, 50 + f5.y + f5.height, 300, 300, false}},
        {"the only left click",
         {1, 2, 3, 5, 4, 13, 6},
         1,
         {0, 0},
         {1, f1.x, f1.y + 20, 300, 300, true}},
        {"no left click at all",
         {0, 0, 0, 0, 0, 0, 0},
         7,
         {-40, -30},
         {7, f7.x - 40, f7.y - 10, 300, 300, true}},
        {"two left clicks",
         {1, 0, 0, 1, 0, 0, 0},
         1,
         {0, 0},
         {1, f1.x, f1.y + 20, 300, 300, false}},
        {"button beyond 7",
         {1, 2, 3, 5, 4, 13, 6},
         9,
         {0, 0},
         {7, f7.x, f7.y + 20, 300, 300, false}},
        {"far edge of the screen",
         {1, 2, 3, 5, 4, 13, 6},
         1,
         {kMax, kMax},
         {1, kMax, kMax, 300, 300, true}},
    };
    for (const auto& c : cases) {
        ProfileSettings p;
        for (int b = 0; b < kButtonCount; ++b) {
            p.buttonFunction[static_cast<std::size_t>(b)] =
                c.functions[static_cast<std::size_t>(b)];
        }
        EXPECT_EQ(functionPanelRequest(skin, p, c.button, c.window.x, c.window.y), c.want)
            << c.name;
    }
}

// --- The shipped skin -----------------------------------------------------------------------

struct ShippedSkin : ::testing::Test {
    // The layout is read from the resources directory, found relative to the fixtures. A message
    // to the host counts as a failure even if loading reports success, and the fatal assertions
    // keep a test from running on a half-loaded skin.
    void SetUp() override {
        test::RecordingUiHost ui;
        ASSERT_TRUE(loadSkinLayout(skin, RIVELO_FIXTURES "/../../resources/skin", ui));
        ASSERT_TRUE(ui.takeMessages().empty());
    }
    SkinSet skin;
};

TEST_F(ShippedSkin, EveryTestedAreaIsHitAtItsCentre) {
    // Checks areas 0 to last of one table on a view, with hoverOf picking that table's hover. As
    // overlaps go to the lower index, a failure can mean that an earlier area covers the centre of
    // a later one.
    const auto expectOwnCentre = [&](View v, const auto& table, int last, auto hoverOf) {
        for (int i = 0; i <= last; ++i) {
            const SkinArea& a = table[static_cast<std::size_t>(i)];
            // An area without width or height has no pixel to hit, so its centre cannot find it.
            if (a.width <= 0 || a.height <= 0) {
                continue;
            }
            const Point c = centre(a);
            EXPECT_EQ(hoverOf(hoverAt(v, skin, c.x, c.y)), i) << "view " << static_cast<int>(v);
        }
    };
    const auto mainOf = [](const Hover& h) { return h.main; };
    // The last index tested differs by view: the main view goes through the full tested range of
    // the main table, the other two only through the frame.
    expectOwnCentre(MainView, skin.mainAreas, main_area::kHitTestLastMain, mainOf);
    expectOwnCentre(AdvancedView, skin.mainAreas, main_area::kFrameLast, mainOf);
    expectOwnCentre(ColorView, skin.mainAreas, main_area::kFrameLast, mainOf);
    expectOwnCentre(ColorView, skin.colorAreas, color_area::kHitTestLast,
                    [](const Hover& h) { return h.color; });
    expectOwnCentre(AdvancedView, skin.advancedAreas, advanced_area::kHitTestLast,
                    [](const Hover& h) { return h.advanced; });
}

TEST_F(ShippedSkin, DragFromTheMainViewOverAHiddenLightingMode) {
    ViewState view;
    InteractionState state;
    SettingsState settings;
    // Left of the button fields, where the lighting page has its first mode.
    const SkinArea& mode = skin.colorAreas[0];
    // Four pixels in from the left edge and four up from the bottom one, so the point is near a
    // corner of the mode and not at its centre.
    const Point p{mode.x + 4, mode.y + mode.height - 4};
    // Makes sure the premise holds: the point is over the hidden mode and over no main area. If
    // the layout changed, the drag expected below would otherwise prove nothing.
    ASSERT_EQ(hoverAt(MainView, skin, p.x, p.y), (Hover{N, 0, N}));
    const auto out = pressAt(skin, p.x, p.y, view, state, settings);
    EXPECT_EQ(list(out), Cmds{cmd(WindowAction::StartSystemMove)});
    // The mode is not shown on this view, so its hover must not turn the drag into a press.
    EXPECT_FALSE(view.mouseDown.load());
}

TEST_F(ShippedSkin, PanelOpensUnderTheFirstField) {
    SettingsState s;
    s.applyFactoryProfile();
    const SkinArea& f = skin.mainAreas[main_area::kButtonFieldFirst];
    // Button 2 belongs to the second field, hence the + 1 below. No warning is due, since button 1
    // still has the left click in the factory profile.
    const auto r = functionPanelRequest(skin, s.profile, 2, 300, 200);
    const SkinArea& f2 = skin.mainAreas[main_area::kButtonFieldFirst + 1];
    EXPECT_EQ(r, (FunctionPanelRequest{2, 300 + f2.x, 200 + f2.y + f2.height, 300, 300, false}));
    // Button 1 holds the only left click there, so changing it must warn.
    EXPECT_TRUE(functionPanelRequest(skin, s.profile, 1, 0, 0).warnFirst);
    EXPECT_EQ(functionPanelRequest(skin, s.profile, 1, 0, 0).y, f.y + f.height);
}

} // namespace
} // namespace rivelo
