/*
 * Turns pointer presses and releases into changes of view, settings and hover state, plus an
 * ordered list of commands for the window. pressAt and releaseAt both begin with trackPointer,
 * which stores what lies under the point; the handlers then work from those stored hovers and not
 * from coordinates. Tabs, save, import, export and the page controls act on the press, while
 * cancel, apply, profile choice, minimise, close and factory reset act on the release. Most
 * setting changes are made here before the matching command is pushed, so a command reports a
 * value already in place.
 */
#include "presentation/window_rules.h"

#include <algorithm>
#include <limits>

namespace rivelo {

namespace {

std::int32_t saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Which hover values a view paints: the frame everywhere, and its own table.
bool showsColorHover(View v) {
    return v == ColorView;
}
bool showsAdvancedHover(View v) {
    return v == AdvancedView;
}

// An area of the view's own pages is under the pointer (not one of another view's tables).
bool onShownArea(View v, const ViewState& view) {
    // hoverAt fills in all three hovers whatever the view, so a hover from a page that is not
    // shown has to be filtered out here.
    return view.mainHover.load() != kNoArea ||
           (showsColorHover(v) && view.colorHover.load() != kNoArea) ||
           (showsAdvancedHover(v) && view.advancedHover.load() != kNoArea);
}

bool inRange(std::int32_t i, int first, int count) {
    return i >= first && i < first + count;
}

// The tab of another view: that view is shown.
bool switchView(View from, std::int32_t area, ViewState& view, WindowCommands& out) {
    View to = from;
    if (area == main_area::kMainTab) {
        to = MainView;
    } else if (area == main_area::kAdvancedTab) {
        to = AdvancedView;
    } else if (area == main_area::kColorTab) {
        to = ColorView;
    } else {
        return false;
    }
    // The tab of the view already shown is not a switch; the press then goes on to the other
    // handlers.
    if (to == from) {
        return false;
    }
    // The new view is stored before the command is pushed, so the command carries the old view as
    // its second value for whoever needs it.
    view.currentView = static_cast<std::uint8_t>(to);
    out.push(WindowAction::SwitchView, to, from);
    return true;
}

// The frame's press commands, the same on every view.
bool framePress(std::int32_t area, WindowCommands& out) {
    switch (area) {
    case main_area::kSave:
        out.push(WindowAction::Save);
        return true;
    case main_area::kImportProfile:
        out.push(WindowAction::ImportProfile);
        return true;
    case main_area::kExportProfile:
        out.push(WindowAction::ExportProfile);
        return true;
    default:
        return false;
    }
}

void mainViewPress(std::int32_t area, SettingsState& settings, WindowCommands& out) {
    auto& p = settings.profile;
    // A press on no area at all drags the window.
    if (area == kNoArea) {
        out.push(WindowAction::StartSystemMove);
    } else if (inRange(area, main_area::kButtonFieldFirst, kButtonCount)) {
        const int button = area - main_area::kButtonFieldFirst + 1;
        out.push(WindowAction::OpenFunctionPanel, button, area);
    } else if (inRange(area, main_area::kLevelEnableFirst, kDpiLevels)) {
        const int level = area - main_area::kLevelEnableFirst;
        // Switching a level off can also move the level in use, so one press may give two
        // commands: the switch first, then the new level. The flag sent is the final state, which
        // stays 1 when the last enabled level refuses to go off.
        const auto t = toggleLevelEnabled(p, level);
        out.push(WindowAction::ToggleLevel, level, t.enabled ? 1 : 0);
        if (t.levelMoved) {
            out.push(WindowAction::SetLevel, t.dpiLevel);
        }
    } else if (area == main_area::kWheel0 || area == main_area::kWheel1) {
        const int wheel = area == main_area::kWheel0 ? 0 : 1;
        p.wheelStatus = wheel;
        out.push(WindowAction::Wheel, wheel);
    } else if (inRange(area, main_area::kChooseLevelFirst, kDpiLevels)) {
        const int level = area - main_area::kChooseLevelFirst;
        // A press on a disabled level's name changes nothing and sends nothing, so this path
        // cannot select a level that is switched off.
        if (p.dpiSetEnabled[static_cast<std::size_t>(level)].load() != 0) {
            p.dpiLevel = level;
            out.push(WindowAction::SetLevel, level);
        }
    } else if (inRange(area, main_area::kSliderFirst, kDpiLevels * kDpiStops)) {
        // The areas run level by level with kDpiStops stops each, so division gives the level and
        // the remainder the stop.
        const int level = (area - main_area::kSliderFirst) / kDpiStops;
        const int stop = (area - main_area::kSliderFirst) % kDpiStops;
        settings.setDpiStop(level, static_cast<std::uint8_t>(stop));
        out.push(WindowAction::SliderStop, level, stop);
    }
}

void colorViewPress(std::int32_t mainArea, std::int32_t colorArea, SettingsState& settings,
                    WindowCommands& out) {
    if (inRange(colorArea, color_area::kModeFirst, color_area::kModeCount)) {
        const int mode = colorArea - color_area::kModeFirst;
        settings.profile.ledStatus = static_cast<std::uint8_t>(mode);
        out.push(WindowAction::LightingMode, mode);
    } else if (colorArea == kNoArea && mainArea == kNoArea) {
        out.push(WindowAction::StartSystemMove);
    }
}

void advancedViewPress(std::int32_t mainArea, std::int32_t advancedArea, WindowCommands& out) {
    // The area's index is passed on as it is. This view changes no setting here, and the page's
    // own areas are looked at before the frame.
    if (advancedArea != kNoArea) {
        out.push(WindowAction::MacroArea, advancedArea);
    } else if (mainArea == kNoArea) {
        out.push(WindowAction::StartSystemMove);
    }
}

// The window goes away from under the pointer: no later move would clear what it points at.
void forgetMainHover(ViewState& view, InteractionState& state) {
    // Both values are cleared because trackPointer compares against lastMainHover. Were it kept, a
    // window shown again with the pointer on the same button would see no change and not repaint
    // the highlight.
    view.mainHover = kNoArea;
    state.lastMainHover = kNoArea;
}

} // namespace

int mainHitTestLast(View v) {
    // Off the main view the test stops at the frame, so the main page's hidden fields and sliders
    // cannot be hit through another page.
    return v == MainView ? main_area::kHitTestLastMain : main_area::kFrameLast;
}

Hover hoverAt(View v, const SkinSet& skin, std::int32_t px, std::int32_t py) {
    Hover h;
    // The colour and advanced tables are tested on every view, even when not shown, so callers
    // must pick the hover that belongs to their view.
    h.main = hitTest(skin.mainAreas, mainHitTestLast(v), px, py);
    h.color = hitTest(skin.colorAreas, color_area::kHitTestLast, px, py);
    h.advanced = hitTest(skin.advancedAreas, advanced_area::kHitTestLast, px, py);
    return h;
}

Repaint combine(Repaint a, Repaint b) {
    // The larger enumerator wins, so Repaint's values have to stay ordered from the least painted
    // to the most.
    return std::max(a, b);
}

Repaint trackPointer(const SkinSet& skin, ViewState& view, InteractionState& state, std::int32_t px,
                     std::int32_t py) {
    const View v = viewFromCell(view.currentView.load());
    const Hover h = hoverAt(v, skin, px, py);
    view.mainHover = h.main;
    view.colorHover = h.color;
    view.advancedHover = h.advanced;

    // Compared before the last hovers are overwritten below. The colour and advanced hovers count
    // only on the view that paints them, so moving over a hidden page's areas causes no repaint.
    bool changed = h.main != state.lastMainHover;
    changed = changed || (showsColorHover(v) && h.color != state.lastColorHover);
    changed = changed || (showsAdvancedHover(v) && h.advanced != state.lastAdvancedHover);
    state.lastMainHover = h.main;
    state.lastColorHover = h.color;
    state.lastAdvancedHover = h.advanced;
    if (!changed) {
        return Repaint::None;
    }
    // A hover change on the advanced view repaints only that page's region, even if it was the
    // frame's hover that changed.
    return v == AdvancedView ? Repaint::AdvancedRegion : Repaint::Whole;
}

void WindowCommands::push(WindowAction action, std::int32_t a, std::int32_t b) {
    // Once the list is full, further commands are dropped without notice, so kCapacity has to
    // cover the longest sequence one press or release can push.
    if (size_ < kCapacity) {
        items_[size_++] = WindowCommand{action, a, b};
    }
}

namespace {

// A press on the main view deals with an open function panel: it is closed.
bool closesPanel(View v, InteractionState& state) {
    if (v != MainView || !state.panelOpen) {
        return false;
    }
    // Cleared in the same step as it is reported, so one open panel is closed by one press only.
    state.panelOpen = false;
    return true;
}

} // namespace

bool onBackground(View v, const Hover& h) {
    if (h.main != kNoArea) {
        return false;
    }
    // Each view asks only about its own table; a hit in another view's table still counts as
    // background.
    switch (v) {
    case ColorView:
        return h.color == kNoArea;
    case AdvancedView:
        return h.advanced == kNoArea;
    case MainView:
        break;
    }
    return true;
}

RightPress rightPressAt(const SkinSet& skin, std::int32_t px, std::int32_t py,
                        const ViewState& view, InteractionState& state) {
    const View v = viewFromCell(view.currentView.load());
    RightPress out;
    // Independent of the window menu: an open panel closes wherever the right button goes down on
    // the main view. The hit test below leaves the stored hovers alone, unlike a left press.
    out.closePanel = closesPanel(v, state);
    out.windowMenu = onBackground(v, hoverAt(v, skin, px, py));
    return out;
}

WindowCommands pressAt(const SkinSet& skin, std::int32_t px, std::int32_t py, ViewState& view,
                       InteractionState& state, SettingsState& settings) {
    WindowCommands out;
    // Must come first, since everything below reads the hovers it stores. Without it a press would
    // act on the area of the last pointer move.
    out.repaint = trackPointer(skin, view, state, px, py);
    // Taken before switchView can change the cell, so the whole press is handled as one on the
    // view it landed on.
    const View v = viewFromCell(view.currentView.load());
    // The pressed look is set only over an area of this view. A press on the background keeps the
    // smaller repaint that trackPointer asked for.
    if (onShownArea(v, view)) {
        view.mouseDown = true;
        out.repaint = Repaint::Whole;
    }
    // Pushed ahead of the other commands, so pressing another function field first closes the old
    // panel and then opens the new one.
    if (closesPanel(v, state)) {
        out.push(WindowAction::ClosePanel);
    }

    const std::int32_t area = view.mainHover.load();
    // The order matters: a tab ends the press, then the frame's commands are tried, and only what
    // is left reaches the page's own handler.
    if (switchView(v, area, view, out)) {
        out.repaint = Repaint::Whole;
        return out;
    }
    if (framePress(area, out)) {
        return out;
    }
    switch (v) {
    case MainView:
        mainViewPress(area, settings, out);
        break;
    case ColorView:
        colorViewPress(area, view.colorHover.load(), settings, out);
        break;
    case AdvancedView:
        advancedViewPress(area, view.advancedHover.load(), out);
        break;
    }
    return out;
}

WindowCommands releaseAt(const SkinSet& skin, std::int32_t px, std::int32_t py, ViewState& view,
                         InteractionState& state, SettingsState& settings) {
    WindowCommands out;
    // The returned repaint is not needed, because the end of the pressed look repaints the whole
    // window anyway.
    trackPointer(skin, view, state, px, py);
    view.mouseDown = false;
    out.repaint = Repaint::Whole;

    // Goes by where the button is let go; the place it was pressed is not consulted.
    const std::int32_t area = view.mainHover.load();
    if (area == main_area::kCancel) {
        forgetMainHover(view, state);
        // Cancel and close both hide the window, but only cancel gives up unsent changes, and it
        // does so before hiding.
        out.push(WindowAction::DropUnsentChanges);
        out.push(WindowAction::HideToTray);
    } else if (area == main_area::kApply) {
        out.push(WindowAction::Apply);
    } else if (inRange(area, main_area::kProfileFirst, kProfileCount)) {
        // The first profile area is profile 1, matching how currentProfile is counted.
        const int profile = area - main_area::kProfileFirst + 1;
        settings.currentProfile = profile;
        out.push(WindowAction::ChooseProfile, profile);
    } else if (area == main_area::kMinimise) {
        forgetMainHover(view, state);
        out.push(WindowAction::Minimise);
    } else if (area == main_area::kClose) {
        forgetMainHover(view, state);
        out.push(WindowAction::HideToTray);
    } else if (area == main_area::kFactoryReset) {
        out.push(WindowAction::FactoryReset);
    }
    return out;
}

Repaint releaseTakenElsewhere(const SkinSet& skin, std::int32_t px, std::int32_t py,
                              ViewState& view, InteractionState& state) {
    // Brings hover and pressed state up to date as releaseAt does but pushes no command, so a
    // release that belongs to something else does not also trigger the button beneath it.
    trackPointer(skin, view, state, px, py);
    view.mouseDown = false;
    return Repaint::Whole;
}

LevelToggle toggleLevelEnabled(ProfileSettings& p, int level) {
    LevelToggle t;
    // Filled in before the range test, so the result holds the current level even when nothing is
    // toggled.
    t.dpiLevel = p.dpiLevel.load();
    if (level < 0 || level >= kDpiLevels) {
        return t;
    }
    const auto enabled = [&](int l) { return p.dpiSetEnabled[static_cast<std::size_t>(l)] != 0; };
    auto& cell = p.dpiSetEnabled[static_cast<std::size_t>(level)];
    if (!enabled(level)) {
        cell = 1;
        t.enabled = true;
        // Switching a level on leaves the level in use alone.
        return t;
    }
    cell = 0;
    // A level outside 0..3 from a file is the level shown in use, the nearest real one.
    const int inUse = static_cast<int>(indexIn(p.dpiLevel.load(), kDpiLevels));
    int next = -1;
    // Looks upwards from the next level and wraps round. With four levels, of which 0 and 2 are
    // on, switching off 2 tries 3 and then 0, giving 0. The final step returns to the level
    // itself, which is already off, so next stays -1 when no other is on.
    for (int i = 1; i <= kDpiLevels && next < 0; ++i) {
        const int l = (level + i) % kDpiLevels;
        next = enabled(l) ? l : -1;
    }
    if (next < 0) {
        // It was the last enabled level (a file may hold a level in use that is disabled).
        cell = 1;
        next = level;
    }
    // Read again instead of assumed off, because the last enabled level may just have been put
    // back.
    t.enabled = enabled(level);
    // The level in use moves only when it is the one toggled. The comparison uses the stored
    // value, so a stored 9 with only level 3 enabled is corrected to 3 and reported as moved,
    // though level 3 stays on.
    if (level == inUse && next != t.dpiLevel) {
        p.dpiLevel = next;
        t.dpiLevel = next;
        t.levelMoved = true;
    }
    return t;
}

bool noOtherLeftClick(const ProfileSettings& p, int button) {
    for (int b = 1; b <= kButtonCount; ++b) {
        // The given button is skipped, so the answer is true whether or not that button itself
        // holds the left click.
        if (b != button && p.buttonFunction[static_cast<std::size_t>(b - 1)] == kFnLeftClick) {
            return false;
        }
    }
    return true;
}

FunctionPanelRequest functionPanelRequest(const SkinSet& skin, const ProfileSettings& p, int button,
                                          std::int32_t windowLeft, std::int32_t windowTop) {
    FunctionPanelRequest r;
    // A button number outside the range is brought to a valid one before it indexes the skin's
    // fields.
    r.button = static_cast<int>(indexIn(button - 1, kButtonCount)) + 1;
    const auto& field =
        skin.mainAreas[static_cast<std::size_t>(main_area::kButtonFieldFirst + r.button - 1)];
    // The panel's corner is the lower left corner of the button's field in screen coordinates. The
    // sums are made in 64 bits and then clamped, so an extreme window position cannot overflow.
    r.x = saturate(std::int64_t{windowLeft} + field.x);
    r.y = saturate(std::int64_t{windowTop} + field.y + field.height);
    // With no other left click, giving this button another function could leave the mouse without
    // one, so the warning is asked for first.
    r.warnFirst = noOtherLeftClick(p, r.button);
    return r;
}

} // namespace rivelo
