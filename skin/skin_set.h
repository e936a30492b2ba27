#pragma once
// The skin set: where every clickable or labelled place of the main window, the macro page, the
// lighting page and the warning dialog lies, and what text it carries. Everything is read from the
// layout files of the skins folder at start-up; nothing of the layout is built into the program.
// Areas are found by their index; the index roles are the constants below.
#include "settings/function_table.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rivelo {

class UiHost;

// One layout entry, in pixels of the window image (origin top-left). Covers
// x <= px < x + width and y <= py < y + height; an area of size 0 (or a negative size) covers
// nothing.
struct SkinArea {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string text;         // UTF-8, possibly empty
    std::string caption = {}; // the text the skin's images carry (UTF-8, possibly empty): for
                              // screen readers, where the program draws none
    std::string style = {};   // how the skin draws it ("button", "tab", "field", "label"...)

    bool contains(std::int32_t px, std::int32_t py) const {
        // Widened so that areas near the 32-bit limits never overflow.
        const auto l = static_cast<std::int64_t>(x);
        const auto t = static_cast<std::int64_t>(y);
        return px >= l && py >= t && px < l + width && py < t + height;
    }
};

// A control rectangle: left, top, right, bottom (right and bottom exclusive). The third and
// fourth numbers are edges, not sizes.
struct SkinRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

inline constexpr int kMainAreaCount = 80;
// index = button function code 0..kFunctionCodeCount - 1
inline constexpr int kFunctionNameCount = kFunctionCodeCount;
inline constexpr int kColorAreaCount = 12;
inline constexpr int kAdvancedAreaCount = 20;
inline constexpr int kWarningAreaCount = 3;
inline constexpr std::int32_t kNoArea = 255; // hover value: nothing under the pointer

// Index roles of mainAreas.
namespace main_area {
inline constexpr int kSave = 0;
inline constexpr int kStatusLine = 1;
inline constexpr int kCancel = 2;
inline constexpr int kApply = 3;
inline constexpr int kProfileFirst = 4; // profiles 1..5 are 4..8 (currentProfile + 3)
inline constexpr int kMainTab = 9;
inline constexpr int kAdvancedTab = 10;
inline constexpr int kColorTab = 11;
inline constexpr int kMinimise = 12;
inline constexpr int kClose = 13;
inline constexpr int kImportProfile = 14;
inline constexpr int kExportProfile = 15;
inline constexpr int kFactoryReset = 16;
inline constexpr int kFrameLast = 16;        // 0..16: the frame common to all three views
inline constexpr int kButtonFieldFirst = 17; // buttons 1..7 are 17..23
inline constexpr int kLevelEnableFirst = 27; // DPI levels 1..4 are 27..30
inline constexpr int kWheel0 = 32;
inline constexpr int kWheel1 = 33;
inline constexpr int kChooseLevelFirst = 41; // 41..44
inline constexpr int kSliderFirst = 45;      // level i stop s: 45 + 5 i + s
inline constexpr int kLevelInUseFirst = 65;  // 65..68
inline constexpr int kWaitMarkBase = 68;     // button b (1..7): 68 + b
inline constexpr int kHitTestLastMain = 64;  // looked up on MainView: 0..64
} // namespace main_area

namespace advanced_area {
inline constexpr int kImportMacros = 0;
inline constexpr int kExportMacros = 1;
inline constexpr int kAddMacro = 2;
inline constexpr int kDeleteMacro = 3;
inline constexpr int kRecord = 4;
inline constexpr int kRepeatCount = 5;
inline constexpr int kRepeatOption = 6;
inline constexpr int kLoopOption = 7;
inline constexpr int kSpeedFirst = 8; // pointer-speed choices 8, 9, 10 (the dpiSpeed values)
inline constexpr int kSpeedCount = 3;
inline constexpr int kPressCount = 14;
inline constexpr int kReleaseCount = 15;
inline constexpr int kHitTestLast = 11;
} // namespace advanced_area

namespace color_area {
inline constexpr int kModeFirst = 0; // lighting modes 0..3
inline constexpr int kModeCount = 4;
inline constexpr int kDpiValue = 9;
inline constexpr int kPreview = 11;
inline constexpr int kHitTestLast = 4;
} // namespace color_area

namespace warning_area {
inline constexpr int kOk = 0;
inline constexpr int kCancel = 1;
inline constexpr int kMessage = 2;
} // namespace warning_area

// The whole skin set as read from the layout files. Filled once at start-up; afterwards only the
// painting rewrites the texts of mainAreas[1] and advancedAreas[4], [14], [15].
struct SkinSet {
    std::array<SkinArea, kMainAreaCount> mainAreas{};
    std::array<std::string, kFunctionNameCount> functionNames{}; // entry 0 always empty
    std::array<SkinArea, kColorAreaCount> colorAreas{};
    std::array<SkinArea, kAdvancedAreaCount> advancedAreas{};
    SkinRect repeatCountRect; // "EDIT" 3, control 10004
    SkinRect macroNameRect;   // "EDIT" 4, control 10000
    SkinRect macroListRect;   // "MACRODISPLAY" 1, control 10001
    SkinRect stepListRect;    // "MACRODISPLAY" 2, control 10002
    std::array<SkinArea, kWarningAreaCount> warningAreas{};
    std::int32_t maskWidth = 0; // size of main_mask.jpg = size of every painted frame
    std::int32_t maskHeight = 0;
};

// File names inside the skins folder.
namespace skin_file {
inline constexpr std::string_view kMainLayout = "skin_main.ini";
inline constexpr std::string_view kAdvancedLayout = "skin_advance.ini";
inline constexpr std::string_view kColorLayout = "skin_color.ini";
inline constexpr std::string_view kWarningLayout = "LBWarning.ini";
inline constexpr std::string_view kMainMask = "main_mask.jpg";
inline constexpr std::string_view kSlider = "dpi_slider.jpg";
inline constexpr std::string_view kPreviewGray = "color_normal_gray.jpg";
inline constexpr std::string_view kPreviewBlue = "color_over_blue.jpg";
inline constexpr std::string_view kMenuMask = "menu_mask.jpg";
inline constexpr std::string_view kMenuNormal = "menu_normal.jpg";
inline constexpr std::string_view kMenuOver = "menu_over.jpg";
inline constexpr std::string_view kMenuDown = "menu_down.jpg";
inline constexpr std::string_view kSubMenuMask = "advanced menu_mask.jpg";
inline constexpr std::string_view kSubMenuNormal = "advanced menu_normal.jpg";
inline constexpr std::string_view kSubMenuOver = "advanced menu_over.jpg";
inline constexpr std::string_view kSubMenuDown = "advanced menu_down.jpg";
inline constexpr std::string_view kWarningMask = "warning_mask.bmp";
inline constexpr std::string_view kWarningNormal = "warning_normal.jpg";
inline constexpr std::string_view kWarningOver = "warning_over.jpg";

// Every image of a skin: the three views in their three looks, the mask, the slider, the lighting
// preview, the two panels and the warning dialog.
inline constexpr std::string_view kAllImages[] = {"main_normal.jpg",
                                                  "main_over.jpg",
                                                  "main_down.jpg",
                                                  "advanced_normal.jpg",
                                                  "advanced_over.jpg",
                                                  "advanced_down.jpg",
                                                  "color_normal_pink.jpg",
                                                  "color_over_red.jpg",
                                                  "color_down_purple.jpg",
                                                  kMainMask,
                                                  kSlider,
                                                  kPreviewGray,
                                                  kPreviewBlue,
                                                  kMenuMask,
                                                  kMenuNormal,
                                                  kMenuOver,
                                                  kMenuDown,
                                                  kSubMenuMask,
                                                  kSubMenuNormal,
                                                  kSubMenuOver,
                                                  kSubMenuDown,
                                                  kWarningMask,
                                                  kWarningNormal,
                                                  kWarningOver};
} // namespace skin_file

// Why a loaded skin cannot make a usable window ("" when it can): an area table without a single
// area of some size, or not one function name (what a layout file of random bytes reads as).
std::string skinLayoutProblem(const SkinSet& skin);

// Sections of the layout files.
inline constexpr std::string_view kAreaSection = "BUTTONPOS";
inline constexpr std::string_view kFunctionNameSection = "FUN_STRING";
inline constexpr std::string_view kEditSection = "EDIT";
inline constexpr std::string_view kMacroDisplaySection = "MACRODISPLAY";

// Record fields (1-based as in the layout files): "BUTTONPOS" x, y, width, height in fields 2..5
// and the text in field 6; "FUN_STRING" the name in field 1; "EDIT" and "MACRODISPLAY" left, top,
// right, bottom in fields 2..5. Numbers convert like every stored number (ini::toNumber).
SkinArea areaFromRecord(const std::array<std::string, 7>& r);
SkinRect rectFromRecord(const std::array<std::string, 7>& r);

// The window layout, read at start-up before the profile: skin_main.ini "BUTTONPOS" 0..79 and
// "FUN_STRING" 1..kFunctionNameCount - 1, then skin_color.ini "BUTTONPOS" 0..11, skin_advance.ini
// "BUTTONPOS" 0..19, "EDIT" 3 and 4, "MACRODISPLAY" 1 and 2, each record read on its own. Stops at
// the first missing file, after its one "找不到配置文件" message, and returns false: the caller
// then closes the program. A record with more than six commas shows "加载ini错误！" and is still
// used.
bool loadSkinLayout(SkinSet& skin, const std::string& skinsFolder, UiHost& ui);
// The warning dialog's layout, read at start-up after the profile: LBWarning.ini "BUTTONPOS" 0..2.
bool loadWarningLayout(SkinSet& skin, const std::string& skinsFolder, UiHost& ui);

// The first area of table[0..last] (last clamped into the table) that contains the point, or
// kNoArea; the lower index wins where areas overlap.
template <std::size_t N>
std::int32_t hitTest(const std::array<SkinArea, N>& table, int last, std::int32_t px,
                     std::int32_t py) {
    const int end = last < 0 ? -1 : (last >= static_cast<int>(N) ? static_cast<int>(N) - 1 : last);
    for (int i = 0; i <= end; ++i) {
        if (table[static_cast<std::size_t>(i)].contains(px, py)) {
            return i;
        }
    }
    return kNoArea;
}

} // namespace rivelo
