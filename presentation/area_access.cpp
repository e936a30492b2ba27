/*
 * Describes one stop for a screen reader by combining the skin's area with the live settings,
 * which are only read. areaAccess derives the role from the area's style, the checkable flag from
 * the role, and asks checkedNow about the current choice only when the area is checkable. Stops of
 * the colour and advanced tables are complete at that point. Stops of the main table go on to have
 * their name or value adjusted by index range.
 */
#include "presentation/area_access.h"

namespace rivelo {
namespace {

AreaRole roleOf(const std::string& style) {
    if (style == "tab") {
        return AreaRole::PageTab;
    }
    // Styles that offer one choice out of a group. A style missing from this list ends as a push
    // button, which is not checkable, so checkedNow would not be asked about it.
    if (style == "profile" || style == "mode" || style == "segment" || style == "level" ||
        style == "stop" || style == "option") {
        return AreaRole::RadioButton;
    }
    if (style == "check") {
        return AreaRole::CheckBox;
    }
    if (style == "field") {
        return AreaRole::ComboBox;
    }
    return AreaRole::PushButton;
}

// The text painted on the area comes first; the caption is the fallback for an area that paints
// none.
const std::string& shownText(const SkinArea& a) {
    return a.text.empty() ? a.caption : a.text;
}

// Whether the choice the area stands for is the one made now.
bool checkedNow(View v, KeyStop stop, const SettingsState& s) {
    const ProfileSettings& p = s.profile;
    const int i = stop.index;
    if (stop.table == AreaTable::Color) {
        return i < kLightingModes && p.ledStatus.load() == i;
    }
    if (stop.table == AreaTable::Advanced) {
        // Areas before the first speed area give a negative number and are rejected by the range
        // test, so they read as unchecked.
        const int speed = i - advanced_area::kSpeedFirst;
        return speed >= 0 && speed < advanced_area::kSpeedCount &&
               p.dpiSpeed.load() == kFirstPointerSpeed + speed;
    }
    using namespace main_area;
    if (i >= kProfileFirst && i < kProfileFirst + kProfileCount) {
        // Profiles count from 1 and areas from 0: the first profile area is checked when
        // currentProfile is 1.
        return s.currentProfile.load() == i - kProfileFirst + 1;
    }
    if (i >= kMainTab && i <= kColorTab) {
        // The order here must match the index order of the three tabs, since the offset from
        // kMainTab picks the entry.
        static constexpr View kTabs[] = {MainView, AdvancedView, ColorView};
        return kTabs[i - kMainTab] == v;
    }
    if (i >= kLevelEnableFirst && i < kLevelEnableFirst + kDpiLevels) {
        return p.dpiSetEnabled[static_cast<std::size_t>(i - kLevelEnableFirst)].load() != 0;
    }
    if (i == kWheel0 || i == kWheel1) {
        return p.wheelStatus.load() == i - kWheel0;
    }
    if (i >= kChooseLevelFirst && i < kChooseLevelFirst + kDpiLevels) {
        return p.dpiLevel.load() == i - kChooseLevelFirst;
    }
    if (i >= kSliderFirst && i < kSliderFirst + kDpiLevels * kDpiStops) {
        // Slider areas lie level after level, kDpiStops to each, so the quotient is the level and
        // the remainder the stop: offset kDpiStops is level 1, stop 0.
        const int level = (i - kSliderFirst) / kDpiStops;
        return p.dpiSet[static_cast<std::size_t>(level)].load() == (i - kSliderFirst) % kDpiStops;
    }
    return false;
}

} // namespace

AreaAccess areaAccess(const SkinSet& skin, View v, KeyStop stop, const SettingsState& settings) {
    using namespace main_area;
    const SkinArea& a = areaOf(skin, stop);
    AreaAccess out;
    out.role = roleOf(a.style);
    out.checkable = out.role == AreaRole::RadioButton || out.role == AreaRole::CheckBox ||
                    out.role == AreaRole::PageTab;
    out.checked = out.checkable && checkedNow(v, stop, settings);
    out.name = shownText(a);
    // The index ranges below belong to the main table; the same number in another table means a
    // different area.
    if (stop.table != AreaTable::Main) {
        return out;
    }
    const int i = stop.index;
    if (i == kMinimise || i == kClose) {
        // The name is emptied because a reader of AreaAccess takes nameSource only in place of an
        // empty name.
        out.name.clear();
        out.nameSource = i == kMinimise ? kAccessMinimise : kAccessClose;
    } else if (i >= kButtonFieldFirst && i < kButtonFieldFirst + kButtonCount) {
        const int button = i - kButtonFieldFirst;
        out.name.clear();
        out.nameSource = kAccessButton;
        out.nameNumber = button + 1;
        const int code = settings.profile.buttonFunction[static_cast<std::size_t>(button)].load();
        // The code comes from the settings, so it is checked before it indexes the names. Code 0
        // or one beyond the table leaves the value empty.
        if (code > 0 && code < static_cast<int>(skin.functionNames.size())) {
            out.value = skin.functionNames[static_cast<std::size_t>(code)];
        }
    } else if (i >= kLevelEnableFirst && i < kLevelEnableFirst + kDpiLevels) {
        // "档位 2 启用": the level's name, then the switch's.
        out.name = shownText(skin.mainAreas[static_cast<std::size_t>(kChooseLevelFirst + i -
                                                                     kLevelEnableFirst)]) +
                   " " + out.name;
    } else if (i >= kSliderFirst && i < kSliderFirst + kDpiLevels * kDpiStops) {
        // "档位 2 1600": the level's name, then the stop's DPI.
        const int level = (i - kSliderFirst) / kDpiStops;
        out.name = shownText(skin.mainAreas[static_cast<std::size_t>(kChooseLevelFirst + level)]) +
                   " " + out.name;
    }
    return out;
}

} // namespace rivelo
