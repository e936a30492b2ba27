#pragma once
// The rules of the main window's pointer handling, without any window system: which area is under
// the pointer, what a move asks to repaint, what a press and a release of the left button do on
// each view, how a DPI level is switched on and off, and where a function panel opens. The window
// routes its mouse events here and performs the commands it gets back.
//
// The rules change the live state themselves where a click only changes a cell (the hover values,
// mouseDown, currentView, currentProfile, the DPI levels and stops, the wheel, the lighting mode);
// everything that reads or writes a file, talks to the mouse, opens or hides a window or starts a
// thread comes back as a command for the window.
#include "settings/function_table.h"
#include "settings/profile_settings.h"
#include "skin/skin_frame.h"
#include "skin/skin_set.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace rivelo {

// Size of a function panel when it is placed (its window shape then cuts it to its image).
inline constexpr std::int32_t kFunctionPanelSize = 300;

// The window's own cells of pointer handling, kept on the UI thread.
struct InteractionState {
    // The hover values for which a repaint was last asked.
    std::int32_t lastMainHover = kNoArea;
    std::int32_t lastAdvancedHover = kNoArea;
    std::int32_t lastColorHover = kNoArea;
    // A function panel was opened and no press on the main view has dealt with it yet. The window
    // sets it when it shows a panel; the next press on the main view clears it and closes the
    // panel.
    bool panelOpen = false;
};

// The three hover values of one pointer position.
struct Hover {
    std::int32_t main = kNoArea;
    std::int32_t color = kNoArea;
    std::int32_t advanced = kNoArea;
    bool operator==(const Hover&) const = default;
};

// The last mainAreas entry looked up on a view: 0..64 on the main view, the frame 0..16 on the
// others.
int mainHitTestLast(View v);
// The areas under a point of the window (frame coordinates): mainAreas over mainHitTestLast(v),
// colorAreas 0..4 and advancedAreas 0..11 on every view, each the lowest index that holds it.
Hover hoverAt(View v, const SkinSet& skin, std::int32_t px, std::int32_t py);

// What to repaint. Ordered: a later value covers an earlier one.
enum class Repaint : std::uint8_t {
    None,
    AdvancedRegion, // the window less the macro page's controls
    Whole,          // the whole window
};
Repaint combine(Repaint a, Repaint b);

// Pointer tracking, on every move: stores the three hover values of the point and says what to
// repaint. A change of a hover value that the view shows repaints (the whole window, or on the
// macro page the region around its controls, so they are not painted over); the others are only
// remembered, so a view switched to already knows what lies under the pointer. A hover change is
// painted at once, so the look follows the pointer.
Repaint trackPointer(const SkinSet& skin, ViewState& view, InteractionState& state, std::int32_t px,
                     std::int32_t py);

// What a press or a release asks the window to do.
enum class WindowAction : std::uint8_t {
    // Performed by the window.
    ClosePanel,        // destroy the open function panel, if it still exists
    Save,              // saveProfile (config.ini, currentProfile)
    ImportProfile,     // importProfile
    ExportProfile,     // exportProfile
    SwitchView,        // a = the view shown now, b = the view left (currentView is already a):
                       // leaving the macro page destroys its four controls; the main view starts
                       // a WaitBlinker, the colour view a LedPreview, unless one runs; the macro
                       // page is shown as showAdvancedView does (controls, macro list)
    OpenFunctionPanel, // a = button 1..7, b = its function field (mainAreas index 16 + a):
                       // openFunctionPanel (see functionPanelRequest)
    StartSystemMove,   // the window is dragged with the pointer
    DropUnsentChanges, // saveDpiLevel (config.ini, 6), then loadProfile (config.ini, 6): every
                       // change not yet sent is dropped except the DPI level
    HideToTray,        // hideToTray
    Apply,             // sendSettings
    ChooseProfile,     // a = profile 1..5, already currentProfile: loadProfile (config.ini, a);
                       // nothing is sent
    Minimise,          // minimise the window
    FactoryReset,      // factoryReset
    // Already done by the rules; the window only repaints.
    ToggleLevel,  // a = DPI level 0..3, b = 1 when it is now enabled, 0 when disabled
    SetLevel,     // a = the DPI level now in use (dpiLevel)
    SliderStop,   // a = DPI level 0..3, b = its stop 0..4 (dpiSet)
    Wheel,        // a = wheelStatus 0 or 1
    LightingMode, // a = ledStatus 0..3
    // Performed by the macro page.
    MacroArea, // a = advancedAreas index 0..11 pressed on the macro page
};

struct WindowCommand {
    WindowAction action = WindowAction::ClosePanel;
    std::int32_t a = 0;
    std::int32_t b = 0;
    bool operator==(const WindowCommand&) const = default;
};

// The commands of one press or release, to perform in order, and what to repaint after them. No
// event gives more than three commands.
class WindowCommands {
public:
    static constexpr std::size_t kCapacity = 4;

    void push(WindowAction action, std::int32_t a = 0, std::int32_t b = 0);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const WindowCommand& operator[](std::size_t i) const { return items_[i]; }
    const WindowCommand* begin() const { return items_.data(); }
    const WindowCommand* end() const { return items_.data() + size_; }

    Repaint repaint = Repaint::None;

private:
    std::array<WindowCommand, kCapacity> items_{};
    std::size_t size_ = 0;
};

// The left button goes down at a point of the window. The hover values are first brought to the
// point. mouseDown becomes true when an area that the view shows is under the pointer (a drag never
// leaves it set, since its release may never come). Then, on the main view, an open function panel
// is closed, and the area's command follows: the frame (0..16) on every view, then the main view's
// own areas, or the colour view's lighting modes. A press on no area with a meaning there drags the
// window. The macro page's own areas come back as MacroArea, for the macro page.
WindowCommands pressAt(const SkinSet& skin, std::int32_t px, std::int32_t py, ViewState& view,
                       InteractionState& state, SettingsState& settings);

// True when a point of the window, with these hover values, lies on no area that has a meaning
// on view v (where a press drags the window and a right-click opens the window menu).
bool onBackground(View v, const Hover& h);

// What a press of the right button at a point of the window asks for.
struct RightPress {
    bool closePanel = false; // destroy the open function panel first, as a left press does
    bool windowMenu = false; // then open the window menu at the pointer
    bool operator==(const RightPress&) const = default;
};
// The right button goes down at a point of the window. On the main view an open function panel is
// closed first, as any left press there closes it; then the window menu opens where the point lies
// on the view's background (onBackground). A press on an area only closes the panel.
RightPress rightPressAt(const SkinSet& skin, std::int32_t px, std::int32_t py,
                        const ViewState& view, InteractionState& state);

// The left button comes up at a point of the window, on any view: mouseDown becomes false, the
// whole window is repainted and the frame's release commands run: cancel to the tray (2), apply
// (3), profile choice (4..8), minimise (12), close to the tray (13), factory reset (16). Cancel,
// minimise and close clear mainHover (and its remembered value), since the window goes away from
// under the pointer. Press and release are not paired: each acts on the area under the pointer at
// its own moment.
WindowCommands releaseAt(const SkinSet& skin, std::int32_t px, std::int32_t py, ViewState& view,
                         InteractionState& state, SettingsState& settings);

// The left button came up over another window of the program (a function panel took the release
// of a press that began on this window): mouseDown becomes false and the hover values are brought
// to the point, so the areas under the pointer show their hover look again. No release command
// runs. Returns what to repaint: the whole window.
Repaint releaseTakenElsewhere(const SkinSet& skin, std::int32_t px, std::int32_t py,
                              ViewState& view, InteractionState& state);

// Switches DPI level l (0..3) on or off. A disabled level is enabled. An enabled one is disabled;
// if it was the level in use, the next enabled level counting on from it (3 wraps to 0) becomes
// dpiLevel, and when there is none it stays in use and enabled. The last enabled level is never
// switched off. A dpiLevel outside 0..3 (from a file) counts as the level shown in use, the
// nearest real one. A level l outside 0..3 changes nothing.
struct LevelToggle {
    bool enabled = false;      // level l is enabled afterwards
    bool levelMoved = false;   // dpiLevel changed
    std::int32_t dpiLevel = 0; // dpiLevel afterwards
    bool operator==(const LevelToggle&) const = default;
};
LevelToggle toggleLevelEnabled(ProfileSettings& p, int level);

// What openFunctionPanel needs for button b (1..7, clamped): the screen position of the panel
// (under the button's function field: the window's left edge + the field's x, the window's top
// edge + the field's y + height), its size, and whether the left-click warning is asked first (no
// button other than b has the left click).
struct FunctionPanelRequest {
    int button = 1; // configuredButton
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = kFunctionPanelSize;
    std::int32_t height = kFunctionPanelSize;
    bool warnFirst = false;
    bool operator==(const FunctionPanelRequest&) const = default;
};
FunctionPanelRequest functionPanelRequest(const SkinSet& skin, const ProfileSettings& p, int button,
                                          std::int32_t windowLeft, std::int32_t windowTop);
// True when no button other than b (1..7) has the left click.
bool noOtherLeftClick(const ProfileSettings& p, int button);

} // namespace rivelo
