#pragma once
// What one paint of the main window shows, worked out without any drawing library: which
// rectangles are copied from which skin image, in which order, and which texts are drawn where
// and in which colour. The Qt side (painting/compose_frame) only carries the plan out.
//
// Stored values used as table indexes (they come from files and may hold anything) are stopped
// by one rule, indexIn (base/cell.h): each is clamped into the table it selects from, below
// the first entry giving the first and beyond the last giving the last. So a DPI level 7 shows
// level 4 in use, a slider stop 9 shows the knob on that level's last stop, a waiting button 12
// marks button 7, a pointer speed 0 marks the first speed choice, a lighting mode 9 marks mode 4,
// and a function code above 54 shows the last function name. The values themselves are kept as
// stored; only the lookups are bounded.
#include "base/cell.h"
#include "skin/skin_set.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rivelo {

struct SettingsState;
struct DriverState;
struct AnimationState;
class MacroTable;

// The page shown (currentView).
enum View : std::uint8_t { MainView = 0, AdvancedView = 1, ColorView = 2 };
inline constexpr int kViewCount = 3;

// The view state that pointer handling writes and painting reads.
struct ViewState {
    Cell<std::uint8_t> currentView{MainView};
    Cell<std::int32_t> mainHover{kNoArea};
    Cell<std::int32_t> advancedHover{kNoArea};
    Cell<std::int32_t> colorHover{kNoArea};
    Cell<bool> mouseDown{false};
    // A notice the status line shows in place of "驱动运行中..." until it is dismissed (UI thread
    // only); empty: none.
    std::string statusNotice;
    // The mouse is not there (unplugged, or not yet plugged in): the status line says so, whatever
    // else it would say (UI thread only).
    bool mouseMissing = false;
};

// The images a frame is composed from. Normal, Over and Down are the three looks of the view.
enum class FrameImage : std::uint8_t { Normal, Over, Down, Slider, PreviewGray, PreviewBlue };
inline constexpr int kFrameImageCount = 6;

struct ViewImageNames {
    std::string_view normal;
    std::string_view over;
    std::string_view down;
};
ViewImageNames viewImageNames(View v);
// The file inside the skins folder that image i of view v is decoded from.
std::string_view frameImageName(View v, FrameImage i);
// Number of texts drawn on the view (MainView 37, AdvancedView 37, ColorView 28).
int viewTextCount(View v);
// The frame area that is the view's tab (9, 10, 11).
int viewTab(View v);
// currentView as stored, bounded to the three views.
View viewFromCell(std::uint8_t stored);

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};
inline constexpr Rgb kTextWhite{255, 255, 255};
inline constexpr Rgb kStatusYellow{255, 255, 0};
inline constexpr Rgb kHoverRed{255, 0, 0};

// The point size of every text of the window, its child controls and the panels ("宋体").
inline constexpr int kSkinFontPoints = 10;
// The same in pixels for a screen of the given dots per inch, rounded as the platform does.
constexpr int skinFontPixels(int dpi) {
    return (kSkinFontPoints * dpi + 36) / 72;
}

// Copy the rectangle (srcX, srcY, width, height) of an image to (destX, destY) on the canvas,
// unscaled. A size of 0 or less copies nothing.
struct FrameCopy {
    FrameImage image = FrameImage::Normal;
    std::int32_t srcX = 0;
    std::int32_t srcY = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t destX = 0;
    std::int32_t destY = 0;
    bool operator==(const FrameCopy&) const = default;
};

enum class TextAlign : std::uint8_t {
    Centred,     // centred in the area both ways
    ButtonField, // 5 pixels from the area's left edge, centred vertically
    StatusLine   // centred, but never over the lamp: kept right of kStatusLampRoom
};

// The status line's lamp (the yellow dot) takes the first 20 pixels of its area. The line's text
// is cut to the rest, statusTextRoom pixels wide, by the painter that knows the font.
inline constexpr int kStatusLampRoom = 20;
int statusTextRoom(const SkinArea& statusArea);

struct FrameText {
    std::string text; // UTF-8, never empty in a plan
    Rgb colour;
    SkinArea area; // position and size only (text unused)
    TextAlign align = TextAlign::Centred;
    int index = 0; // f, the text's number on the view (0 .. viewTextCount - 1)
};

struct FramePlan {
    View view = MainView;
    std::vector<FrameCopy> copies; // in drawing order, later ones cover earlier ones
    std::vector<FrameText> texts;  // in drawing order
};

// The macro editor state that painting shows.
struct MacroEditorView {
    bool recording = false;
    int pressCount = 0;
    int releaseCount = 0;
};

struct FrameSources {
    const ViewState& view;
    const SettingsState& settings;
    const DriverState& driver;
    const AnimationState& animation;
    const MacroTable& macros;
    MacroEditorView editor;
};

// The layers of one frame of view v, in order: the area under the pointer, the view's marks, the
// frame areas 0..16, then the texts. Rewrites the built texts of the skin (mainAreas[1] on every
// view; advancedAreas[4], [14] and [15] on AdvancedView). plan is cleared first and its storage
// reused.
void planFrame(View v, const FrameSources& src, SkinSet& skin, FramePlan& plan);

// The areas a frame of view v may copy from the view's over and down looks: every area of the
// view's own table (the one under the pointer, the view's marks) and the frame areas 0..16 of the
// main table. Areas without pixels are left out. A window needs no more of those looks than this.
std::vector<SkinArea> lookAreas(View v, const SkinSet& skin);

// The status line: "驱动运行中..." while the driver runs (or in its place a notice, when there is
// one), else the request to press the waiting button, whose number blinks (a blank while it is
// dark).
std::string statusLineText(bool settingsConfirmed, int blinkButton, bool blinkLit,
                           std::string_view notice = {});
// The whole status line of a frame, before the painter cuts it to its room: the unplugged
// mouse's notice, or statusLineText of the driver, the blink and the view's notice.
std::string statusLineOf(const ViewState& view, const DriverState& driver,
                         const AnimationState& animation);
// The notice of a Wayland session where host-played keys and buttons cannot reach native Wayland
// programs (no portal, no uinput rule): riveloctl input, like the program's stderr, says what to
// install or allow on that desktop.
inline constexpr const char* kNoticeNoWaylandInput =
    "宏按键到不了 Wayland 程序：见 riveloctl input";
// Which path plays the macros of a Wayland session, said once at start.
inline constexpr const char* kNoticeInputPortal = "宏按键经桌面的远程桌面门户发送";
inline constexpr const char* kNoticeInputUinput = "宏按键经 uinput 虚拟设备发送";
inline constexpr const char* kNoticeInputVirtualKeyboard = "宏按键经合成器的虚拟键盘发送";
inline constexpr const char* kNoticeInputKwin = "宏按键经 KWin 的模拟输入发送";
// The remote-desktop portal's answers: its dialog is up (the press that asked was not played),
// the user refused (not asked again in this run), it failed, the desktop ended the session.
inline constexpr const char* kNoticePortalAsking = "请在桌面的对话框中允许宏按键，再按一次";
inline constexpr const char* kNoticePortalRefused = "桌面拒绝了宏按键，本次运行不再询问";
inline constexpr const char* kNoticePortalFailed = "远程桌面门户失败，宏按键无效";
inline constexpr const char* kNoticePortalEnded = "桌面结束了宏按键的会话";
// DPI shown for a slider stop: 0 → 3200, 1 → 1200, 2 → 1600, 3 → 2000, 4 → 2400, others 1200.
int dpiValueForStop(int stop);
// The text of a button's function field: the name of the macro it plays for the codes that play
// a macro in use, else the function's name from the skin.
std::string buttonFieldText(std::int32_t code, const SkinSet& skin, const MacroTable& macros);
// The mainAreas entry of the slider stop shown for DPI level i at a stored stop (clamped into
// 0..4).
int sliderArea(int level, std::int32_t stop);

// Where a text of width w and height t is drawn (its top-left corner): centred in the area with
// each division truncating toward zero (a text wider than its area overhangs both sides), or 5
// pixels from the left edge for a button field.
struct TextPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const TextPosition&) const = default;
};
TextPosition placeText(const SkinArea& area, TextAlign align, std::int32_t w, std::int32_t t);

} // namespace rivelo
