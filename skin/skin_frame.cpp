/*
 * Works out one frame of the main window as data: a list of image copies and a list of texts.
 * planFrame empties the plan, then adds the area under the pointer, the view's marks, the frame
 * areas and the texts. That order matters, because later copies cover earlier ones. The marks come
 * from the profile, the driver, the animation and the macro table, and stored choices are clamped
 * with indexIn before they select a table entry. The skin is passed as mutable because some texts
 * are built here and written back into its areas before they are planned.
 */
#include "skin/skin_frame.h"

#include "base/text_codec.h"
#include "base/text_language.h"
#include "device/driver_state.h"
#include "services/animations.h"
#include "settings/function_table.h"
#include "settings/macro_table.h"
#include "settings/profile_settings.h"

#include <algorithm>
#include <limits>

namespace rivelo {

namespace {

// Rows follow the View values 0, 1, 2, since a view is cast straight to the row index. The colour
// view's over and down pictures also serve as the red and purple swatches in planColorMarks.
constexpr std::array<ViewImageNames, kViewCount> kViewImages{{
    {"main_normal.jpg", "main_over.jpg", "main_down.jpg"},
    {"advanced_normal.jpg", "advanced_over.jpg", "advanced_down.jpg"},
    {"color_normal_pink.jpg", "color_over_red.jpg", "color_down_purple.jpg"},
}};

// These counts bound the loop in planTexts. On the main view its index goes into mainAreas without
// a clamp, so the first number must not exceed that table's size.
constexpr std::array<int, kViewCount> kTextCounts{37, 37, 28};
// Each tab must lie within the frame areas, because planFrameAreas compares it only with indexes
// up to kFrameLast.
constexpr std::array<int, kViewCount> kViewTabs{main_area::kMainTab, main_area::kAdvancedTab,
                                                main_area::kColorTab};

constexpr int kButtonFieldIndent = 5;

// The window offers exactly the lighting modes and pointer-speed choices a profile may hold.
static_assert(color_area::kModeCount == kLightingModes);
// planAdvancedMarks turns a stored speed into an area index by subtracting kSpeedFirst, clamping
// and adding it back. That marks the right choice only while the profile's speed numbers and the
// area numbers start at the same value.
static_assert(advanced_area::kSpeedFirst == kFirstPointerSpeed &&
              advanced_area::kSpeedCount == kPointerSpeedChoices);

// Placement sums are made in 64 bits and narrowed here. An x of 2147483647 plus an indent of 5
// stays at 2147483647 instead of wrapping to a negative position.
std::int32_t saturate(std::int64_t v) {
    if (v < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (v > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(v);
}

// Copy area a of image i to the same place.
void copyArea(FramePlan& plan, const SkinArea& a, FrameImage i) {
    // Layout entries without pixels add nothing, so callers can pass an area without testing its
    // size first.
    if (a.width <= 0 || a.height <= 0) {
        return;
    }
    plan.copies.push_back({i, a.x, a.y, a.width, a.height, a.x, a.y});
}

template <std::size_t N> const SkinArea& at(const std::array<SkinArea, N>& table, int i) {
    return table[indexIn(i, N)];
}

// Empty texts are dropped here, which keeps the promise that a plan holds none. The numbers in
// FrameText::index can therefore have gaps. Of the area only position and size are taken, so its
// strings are not copied for each frame.
void addText(FramePlan& plan, std::string_view text, Rgb colour, const SkinArea& area,
             TextAlign align, int f) {
    if (text.empty()) {
        return;
    }
    FrameText t;
    t.text.assign(text);
    t.colour = colour;
    t.area.x = area.x;
    t.area.y = area.y;
    t.area.width = area.width;
    t.area.height = area.height;
    t.align = align;
    t.index = f;
    plan.texts.push_back(std::move(t));
}

void planMainMarks(const FrameSources& src, const SkinSet& skin, FramePlan& plan) {
    const auto& s = src.settings;
    const auto& p = s.profile;
    // The level in use.
    const auto level = static_cast<int>(indexIn(p.dpiLevel.load(), kDpiLevels));
    copyArea(plan, skin.mainAreas[main_area::kLevelInUseFirst + level], FrameImage::Down);
    // The knob of every level at its chosen stop, then the level's enable mark.
    for (int i = 0; i < kDpiLevels; ++i) {
        const auto& a = skin.mainAreas[static_cast<std::size_t>(
            sliderArea(i, p.dpiSet[static_cast<std::size_t>(i)].load()))];
        // The knob is cut from the top-left corner of its own image, so source and destination
        // differ and copyArea does not fit. Its size test has to be repeated here.
        if (a.width > 0 && a.height > 0) {
            plan.copies.push_back({FrameImage::Slider, 0, 0, a.width, a.height, a.x, a.y});
        }
        // Only a stored 1 counts as enabled; a 2 shows no mark, just like 0.
        if (p.dpiSetEnabled[static_cast<std::size_t>(i)].load() == 1) {
            copyArea(plan,
                     skin.mainAreas[static_cast<std::size_t>(main_area::kLevelEnableFirst + i)],
                     FrameImage::Down);
        }
    }
    copyArea(plan,
             skin.mainAreas[p.wheelStatus.load() == 0 ? main_area::kWheel0 : main_area::kWheel1],
             FrameImage::Down);
    // The waiting mark of the button the user must press blinks between its two looks (not while
    // the mouse is away: there is nothing to press).
    if (!src.driver.settingsConfirmed.load() && !src.view.mouseMissing) {
        // Waiting buttons count from 1, the clamp from 0. A stored 12 becomes 11, is clamped to 6
        // and marks kWaitMarkBase + 7; a stored 0 becomes -1, is clamped to 0 and marks button 1.
        const auto button =
            static_cast<int>(indexIn(src.driver.blinkButton.load() - 1, kButtonCount));
        copyArea(plan,
                 skin.mainAreas[static_cast<std::size_t>(main_area::kWaitMarkBase + 1 + button)],
                 src.animation.blinkLit.load() ? FrameImage::Over : FrameImage::Down);
    }
}

void planAdvancedMarks(const FrameSources& src, const SkinSet& skin, FramePlan& plan) {
    const auto& p = src.settings.profile;
    if (src.editor.recording) {
        copyArea(plan, skin.advancedAreas[advanced_area::kRecord], FrameImage::Down);
    }
    const auto speed = indexIn(static_cast<int>(p.dpiSpeed.load()) - advanced_area::kSpeedFirst,
                               advanced_area::kSpeedCount);
    copyArea(plan, skin.advancedAreas[advanced_area::kSpeedFirst + speed], FrameImage::Down);
    if (p.loopMode.load() != 0) {
        copyArea(plan, skin.advancedAreas[advanced_area::kLoopOption], FrameImage::Down);
    }
    // This mark follows the macro selected in the table, while the loop mark above follows the
    // profile, so choosing another macro can change it without any change to the profile.
    if (src.macros.record(src.macros.selected()).repeatMode() == 1) {
        copyArea(plan, skin.advancedAreas[advanced_area::kRepeatOption], FrameImage::Down);
    }
}

void planColorMarks(const FrameSources& src, const SkinSet& skin, FramePlan& plan) {
    const auto mode = indexIn(src.settings.profile.ledStatus.load(), color_area::kModeCount);
    copyArea(plan, skin.colorAreas[color_area::kModeFirst + mode], FrameImage::Down);
    // The lighting preview: dark, or the colour of the level it shows (blue, pink, red, purple).
    const auto& swatch = skin.colorAreas[color_area::kPreview];
    // Dark wins over the colour: the gray swatch is planned and the function returns before the
    // level is looked at.
    if (src.animation.ledPreviewDark.load()) {
        copyArea(plan, swatch, FrameImage::PreviewGray);
        return;
    }
    // The clamp leaves 0 to 3, so the default branch is the fourth level. Red and purple are cut
    // from this view's own over and down looks at the swatch's place; blue has an image of its
    // own.
    switch (indexIn(src.animation.ledPreviewColor.load(), kDpiLevels)) {
    case 0:
        copyArea(plan, swatch, FrameImage::PreviewBlue);
        break;
    case 1:
        break; // the pink of the normal image shows
    case 2:
        copyArea(plan, swatch, FrameImage::Over);
        break;
    default:
        copyArea(plan, swatch, FrameImage::Down);
        break;
    }
}

} // namespace

// The returned views point at string literals, so they stay valid for the whole run.
ViewImageNames viewImageNames(View v) {
    return kViewImages[indexIn(static_cast<int>(v), kViewCount)];
}

std::string_view frameImageName(View v, FrameImage i) {
    const auto names = viewImageNames(v);
    switch (i) {
    case FrameImage::Normal:
        return names.normal;
    case FrameImage::Over:
        return names.over;
    case FrameImage::Down:
        return names.down;
    case FrameImage::Slider:
        return skin_file::kSlider;
    case FrameImage::PreviewGray:
        return skin_file::kPreviewGray;
    case FrameImage::PreviewBlue:
        return skin_file::kPreviewBlue;
    }
    // Reached only for a value outside the enumeration, since each enumerator returns above.
    return names.normal;
}

int viewTextCount(View v) {
    return kTextCounts[indexIn(static_cast<int>(v), kViewCount)];
}
int viewTab(View v) {
    return kViewTabs[indexIn(static_cast<int>(v), kViewCount)];
}
// A stored 9 gives ColorView. The switches on View have no default branch and rely on this bound.
View viewFromCell(std::uint8_t stored) {
    return static_cast<View>(indexIn(stored, kViewCount));
}

// A notice counts only once the settings are confirmed; before that the request to press a button
// takes the line. With button 3 the text between waitBefore and waitAfter alternates between "3"
// and one space.
std::string statusLineText(bool settingsConfirmed, int blinkButton, bool blinkLit,
                           std::string_view notice) {
    if (settingsConfirmed) {
        return notice.empty() ? std::string(coreTexts().runningStatus) : std::string(notice);
    }
    return coreTexts().waitBefore + (blinkLit ? std::to_string(blinkButton) : std::string(" ")) +
           coreTexts().waitAfter;
}

// The missing mouse is tested first, in step with planMainMarks, which drops the waiting mark in
// the same state.
std::string statusLineOf(const ViewState& view, const DriverState& driver,
                         const AnimationState& animation) {
    return view.mouseMissing
               ? noticeText(notice_text::kMouseUnplugged)
               : statusLineText(driver.settingsConfirmed.load(), driver.blinkButton.load(),
                                animation.blinkLit.load(), view.statusNotice);
}

// The stops do not rise evenly: stop 0 is the highest value, while 1 to 4 climb from 1200 in steps
// of 400. An unknown stop gives 1200, not the value of the nearest stop.
int dpiValueForStop(int stop) {
    switch (stop) {
    case 0:
        return 3200;
    case 1:
        return 1200;
    case 2:
        return 1600;
    case 3:
        return 2000;
    case 4:
        return 2400;
    default:
        return 1200;
    }
}

// Macro names are converted from UTF-16 because plan texts are UTF-8. A macro code whose slot is
// not in use falls through to the clamped name lookup.
std::string buttonFieldText(std::int32_t code, const SkinSet& skin, const MacroTable& macros) {
    // A macro code in use shows its macro's name.
    if (const auto slot = macroSlotOf(code); slot && *slot < macros.count()) {
        return utf16ToUtf8(macros.record(*slot).name());
    }
    return skin.functionNames[indexIn(code, kFunctionNameCount)];
}

// The slider areas lie in one block, kDpiStops entries per level. With five stops, level index 2
// at stop 3 is kSliderFirst + 13. Clamping both parts keeps a bad stop on its own level instead of
// running into the next one.
int sliderArea(int level, std::int32_t stop) {
    const auto i = static_cast<int>(indexIn(level, kDpiLevels));
    const int first = main_area::kSliderFirst + kDpiStops * i;
    return first + static_cast<int>(indexIn(stop, kDpiStops));
}

// An area 15 pixels wide gives a room of 0, not -5.
int statusTextRoom(const SkinArea& statusArea) {
    return std::max(0, statusArea.width - kStatusLampRoom);
}

TextPosition placeText(const SkinArea& area, TextAlign align, std::int32_t w, std::int32_t t) {
    TextPosition p;
    // C++ division truncates toward zero, as the placement asks.
    p.y = saturate(area.y + (static_cast<std::int64_t>(area.height) - t) / 2);
    // Widening before the subtraction keeps extreme sizes from overflowing. In an area 100 wide, a
    // text of 130 gets an offset of -15 and overhangs both sides; at 10 against 13 the offset is
    // -1, not -2.
    const std::int64_t centred = area.x + (static_cast<std::int64_t>(area.width) - w) / 2;
    switch (align) {
    case TextAlign::ButtonField:
        p.x = saturate(static_cast<std::int64_t>(area.x) + kButtonFieldIndent);
        break;
    // With x 100, width 200 and a text of 170, the centred start 115 would touch the lamp, so 120
    // is used and the text ends at 290, inside the area's 300.
    case TextAlign::StatusLine:
        // A text that fits the room right of the lamp ends inside the area.
        p.x = saturate(std::max(centred, static_cast<std::int64_t>(area.x) + kStatusLampRoom));
        break;
    case TextAlign::Centred:
        p.x = saturate(centred);
        break;
    }
    return p;
}

// This list has to cover whatever the planning functions copy from the over and down looks. A mark
// taken from another table must be added here too. The main view returns early so that its frame
// areas are not listed twice.
std::vector<SkinArea> lookAreas(View v, const SkinSet& skin) {
    std::vector<SkinArea> out;
    const auto add = [&out](const SkinArea& a) {
        if (a.width > 0 && a.height > 0) {
            out.push_back(a);
        }
    };
    const auto addAll = [&add](const auto& table) {
        for (const auto& a : table) {
            add(a);
        }
    };
    switch (viewFromCell(v)) {
    case MainView:
        addAll(skin.mainAreas); // the frame areas among them
        return out;
    case AdvancedView:
        addAll(skin.advancedAreas);
        break;
    case ColorView:
        addAll(skin.colorAreas);
        break;
    }
    for (int i = 0; i <= main_area::kFrameLast; ++i) {
        add(skin.mainAreas[static_cast<std::size_t>(i)]);
    }
    return out;
}

namespace {

// 1 and 2: the area under the pointer, from the view's own table, then the view's marks.
void planPointerAndMarks(View v, const FrameSources& src, SkinSet& skin, FramePlan& plan,
                         FrameImage pointerLook) {
    const auto& vs = src.view;
    // The hover index is range-checked, not clamped: a value outside the table must light nothing,
    // whereas a clamp would light the first or last area.
    auto pointer = [&](const auto& table, std::int32_t h) {
        if (h >= 0 && h < static_cast<std::int32_t>(table.size())) {
            copyArea(plan, table[static_cast<std::size_t>(h)], pointerLook);
        }
    };
    switch (v) {
    case MainView:
        pointer(skin.mainAreas, vs.mainHover.load());
        planMainMarks(src, skin, plan);
        break;
    case AdvancedView:
        pointer(skin.advancedAreas, vs.advancedHover.load());
        planAdvancedMarks(src, skin, plan);
        break;
    case ColorView:
        pointer(skin.colorAreas, vs.colorHover.load());
        planColorMarks(src, skin, plan);
        break;
    }
}

// 3. The frame areas common to all views: the profile being edited, then the area under the
// pointer, then the tab of this view.
void planFrameAreas(View v, const FrameSources& src, SkinSet& skin, FramePlan& plan,
                    FrameImage pointerLook) {
    const std::int32_t mainHover = src.view.mainHover.load();
    // Profiles count from 1, so profile 1 gives kProfileFirst and profile 3 gives kProfileFirst +
    // 2. The result is only compared with i, never used as an index, so it needs no clamp.
    const std::int64_t profileArea = static_cast<std::int64_t>(src.settings.currentProfile.load()) +
                                     main_area::kProfileFirst - 1;
    const int tab = viewTab(v);
    for (int i = 0; i <= main_area::kFrameLast; ++i) {
        const auto& a = skin.mainAreas[static_cast<std::size_t>(i)];
        // The chain gives each area one look at most. The edited profile stays down even under the
        // pointer, while this view's tab takes the pointer's look when hovered.
        if (i == profileArea) {
            copyArea(plan, a, FrameImage::Down);
        } else if (i == mainHover) {
            copyArea(plan, a, pointerLook);
        } else if (i == tab) {
            copyArea(plan, a, FrameImage::Down);
        }
    }
}

// The text of field f of the colour view (k: its index in the view's own table).
void planColorText(const FrameSources& src, SkinSet& skin, FramePlan& plan, int f, int k) {
    const auto& a = at(skin.colorAreas, k);
    // The DPI value is computed for each frame and goes straight into the plan, leaving the skin's
    // text alone. The preview swatch gets no text, as planColorMarks shows it by colour.
    if (k == color_area::kDpiValue) {
        addText(plan, std::to_string(dpiValueForStop(src.settings.appliedStopAtLevel())),
                src.view.colorHover.load() == color_area::kDpiValue ? kHoverRed : kTextWhite, a,
                TextAlign::Centred, f);
    } else if (k != color_area::kPreview) {
        addText(plan, a.text, kTextWhite, a, TextAlign::Centred, f);
    }
}

// The text of field f of the macro view (k: its index in the view's own table).
void planAdvancedText(const FrameSources& src, SkinSet& skin, FramePlan& plan, int f, int k) {
    // A reference into the skin, not a copy: the record label and the two counters replace the
    // text held there before addText reads it. Three presses show as "↓3".
    auto& a = skin.advancedAreas[indexIn(k, kAdvancedAreaCount)];
    if (k == advanced_area::kRecord) {
        a.text = src.editor.recording ? coreTexts().stopArea : coreTexts().recordArea;
    } else if (k == advanced_area::kPressCount) {
        a.text = "↓" + std::to_string(src.editor.pressCount);
    } else if (k == advanced_area::kReleaseCount) {
        a.text = "↑" + std::to_string(src.editor.releaseCount);
    }
    addText(plan, a.text, k == src.view.advancedHover.load() ? kHoverRed : kTextWhite, a,
            TextAlign::Centred, f);
}

// 4. Texts.
void planTexts(View v, const FrameSources& src, SkinSet& skin, FramePlan& plan) {
    const auto& vs = src.view;
    // Must come before the loop, which reads the status line from mainAreas like any other frame
    // text and would otherwise plan the previous frame's wording.
    skin.mainAreas[main_area::kStatusLine].text = statusLineOf(vs, src.driver, src.animation);
    const std::int32_t mainHover = vs.mainHover.load();
    const int count = viewTextCount(v);
    for (int f = 0; f < count; ++f) {
        const Rgb colour = f == main_area::kStatusLine ? kStatusYellow : kTextWhite;
        // Button fields are tested first because the next branch accepts every text of the main
        // view and would show the layout's text instead of the assigned function or macro.
        if (v == MainView && f >= main_area::kButtonFieldFirst &&
            f < main_area::kButtonFieldFirst + kButtonCount) {
            const auto button = static_cast<std::size_t>(f - main_area::kButtonFieldFirst);
            const auto code = src.settings.profile.buttonFunction[button].load();
            addText(plan, buttonFieldText(code, skin, src.macros),
                    f == mainHover ? kHoverRed : kTextWhite,
                    skin.mainAreas[static_cast<std::size_t>(f)], TextAlign::ButtonField, f);
        } else if (f <= main_area::kFrameLast || v == MainView) {
            const auto& a = skin.mainAreas[static_cast<std::size_t>(f)];
            addText(plan, a.text, colour, a,
                    f == main_area::kStatusLine ? TextAlign::StatusLine : TextAlign::Centred, f);
        } else if (v == ColorView) {
            // Beyond the frame areas, f minus kButtonFieldFirst is the index in the view's own
            // table. The unshifted f still goes along as the text's number on the view.
            planColorText(src, skin, plan, f, f - main_area::kButtonFieldFirst);
        } else {
            planAdvancedText(src, skin, plan, f, f - main_area::kButtonFieldFirst);
        }
    }
}

} // namespace

void planFrame(View v, const FrameSources& src, SkinSet& skin, FramePlan& plan) {
    // Bounded once here, so that the helpers and plan.view all work with the same valid view.
    v = viewFromCell(v);
    plan.view = v;
    plan.copies.clear();
    plan.texts.clear();
    // Read once, so the pointer layer and the frame areas use the same look even if the button
    // changes while the plan is being made.
    const FrameImage pointerLook = src.view.mouseDown.load() ? FrameImage::Down : FrameImage::Over;
    // The pointer's area goes in before the marks, so a chosen option keeps its down look while
    // the pointer is over it.
    planPointerAndMarks(v, src, skin, plan, pointerLook);
    planFrameAreas(v, src, skin, plan, pointerLook);
    planTexts(v, src, skin, plan);
}

} // namespace rivelo
