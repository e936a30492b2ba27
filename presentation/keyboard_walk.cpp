/*
 * Lists the areas the keyboard can reach and picks the neighbour an arrow leads to. tabStops and
 * viewAreas build their lists from the same index ranges and the same test for pressable areas,
 * but tabStops puts them in reading order and keeps one stop per DPI slider, while viewAreas keeps
 * table order and all slider stops. arrowTarget searches the viewAreas list by distance between
 * centres. The main table's index layout is relied on throughout, because ranges of neighbouring
 * indices are added as blocks.
 */
#include "presentation/keyboard_walk.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <string_view>

namespace rivelo {
namespace {

// An area on the window that a click uses: there, and not a label, a hint or a readout.
bool present(const SkinArea& a) {
    // Whatever style is not named here counts as pressable, so a new purely decorative style has
    // to be added to keep the keyboard off it.
    static constexpr std::string_view kPassive[] = {"label",   "hint", "status", "readout",
                                                    "counter", "mark", "inuse",  "none"};
    return a.width > 0 && a.height > 0 &&
           std::find(std::begin(kPassive), std::end(kPassive), a.style) == std::end(kPassive);
}

// Both ends are included, and neither is checked against the table's size.
void addMain(std::vector<KeyStop>& out, const SkinSet& skin, int first, int last) {
    for (int i = first; i <= last; ++i) {
        if (present(skin.mainAreas[static_cast<std::size_t>(i)])) {
            out.push_back({AreaTable::Main, i});
        }
    }
}

void addTable(std::vector<KeyStop>& out, const SkinSet& skin, AreaTable table, int last) {
    for (int i = 0; i <= last; ++i) {
        if (present(areaOf(skin, {table, i}))) {
            out.push_back({table, i});
        }
    }
}

// The areas of the lighting or the macro page (their tables' order is the reading order).
void addPageAreas(std::vector<KeyStop>& out, View v, const SkinSet& skin) {
    if (v == ColorView) {
        addTable(out, skin, AreaTable::Color, color_area::kHitTestLast);
    } else if (v == AdvancedView) {
        addTable(out, skin, AreaTable::Advanced, advanced_area::kHitTestLast);
    }
}

// The view's own areas, in reading order.
void addViewStops(std::vector<KeyStop>& out, View v, const SkinSet& skin,
                  const ProfileSettings& settings) {
    using namespace main_area;
    if (v != MainView) {
        addPageAreas(out, v, skin);
        return;
    }
    addMain(out, skin, kButtonFieldFirst, kButtonFieldFirst + kButtonCount - 1);
    addMain(out, skin, kWheel0, kWheel1);
    // Each level gives up to three stops in a row: its name, its on/off switch, and the slider
    // stop it is set to.
    for (int level = 0; level < kDpiLevels; ++level) {
        addMain(out, skin, kChooseLevelFirst + level, kChooseLevelFirst + level);
        addMain(out, skin, kLevelEnableFirst + level, kLevelEnableFirst + level);
        const int stop = settings.dpiSet[static_cast<std::size_t>(level)].load();
        // A stored stop at or beyond kDpiStops would land in the next level's slider, so the first
        // stop stands in for it.
        const int slider = kSliderFirst + kDpiStops * level + (stop < kDpiStops ? stop : 0);
        addMain(out, skin, slider, slider);
    }
}

} // namespace

std::vector<KeyStop> viewAreas(View v, const SkinSet& skin) {
    std::vector<KeyStop> out;
    // The frame's areas have the lowest main indices and are offered on every view; the rest of
    // the main table belongs to the main view alone.
    addMain(out, skin, 0, main_area::kFrameLast);
    if (v == MainView) {
        addMain(out, skin, main_area::kFrameLast + 1, main_area::kHitTestLastMain);
    } else {
        addPageAreas(out, v, skin);
    }
    return out;
}

const SkinArea& areaOf(const SkinSet& skin, KeyStop stop) {
    // The index is used as it is, so a stop must come from one of the lists built here or
    // otherwise be known to lie inside its table.
    const auto i = static_cast<std::size_t>(stop.index);
    switch (stop.table) {
    case AreaTable::Color:
        return skin.colorAreas[i];
    case AreaTable::Advanced:
        return skin.advancedAreas[i];
    case AreaTable::Main:
        break;
    }
    return skin.mainAreas[i];
}

std::vector<KeyStop> tabStops(View v, const SkinSet& skin, const ProfileSettings& settings) {
    using namespace main_area;
    std::vector<KeyStop> out;
    addMain(out, skin, kMainTab, kClose); // the tabs, minimise, close
    addMain(out, skin, kProfileFirst, kProfileFirst + kProfileCount - 1);
    addMain(out, skin, kImportProfile, kFactoryReset);
    addViewStops(out, v, skin, settings);
    addMain(out, skin, kSave, kSave);
    addMain(out, skin, kApply, kApply);
    addMain(out, skin, kCancel, kCancel);
    return out;
}

std::optional<KeyStop> arrowTarget(View v, const SkinSet& skin, KeyStop from, ArrowKey arrow) {
    const SkinArea& a = areaOf(skin, from);
    // An area at x 10 with width 5 gives 25 instead of 12.5. The 64-bit sums also keep large skin
    // coordinates from overflowing.
    const std::int64_t fx = 2 * std::int64_t{a.x} + a.width; // doubled centres: no halves
    const std::int64_t fy = 2 * std::int64_t{a.y} + a.height;
    std::optional<KeyStop> best;
    std::int64_t bestCost = std::numeric_limits<std::int64_t>::max();
    for (const KeyStop s : viewAreas(v, skin)) {
        if (s == from) {
            continue;
        }
        const SkinArea& b = areaOf(skin, s);
        const std::int64_t dx = 2 * std::int64_t{b.x} + b.width - fx;
        const std::int64_t dy = 2 * std::int64_t{b.y} + b.height - fy;
        // Along the arrow, and across it.
        const bool horizontal = arrow == ArrowKey::Left || arrow == ArrowKey::Right;
        // Left and up are the directions of falling coordinates, so flipping the sign makes along
        // positive for an area that lies the way the arrow points.
        const std::int64_t sign = arrow == ArrowKey::Left || arrow == ArrowKey::Up ? -1 : 1;
        const std::int64_t along = sign * (horizontal ? dx : dy);
        const std::int64_t across = horizontal ? dy : dx;
        // Drops areas level with or behind the start, and those further to the side than ahead. An
        // area exactly on the 45° line is kept.
        if (along <= 0 || std::abs(across) > along) {
            continue;
        }
        // Sideways distance weighs double, which favours areas straight ahead: for Right, one at
        // dx 30, dy 10 costs 50 and loses to one at dx 48, dy 0, which costs 48.
        const std::int64_t cost = along + 2 * std::abs(across);
        // The strict comparison leaves a tie with the area that comes first in viewAreas, so the
        // same key press gives the same target each time.
        if (cost < bestCost) {
            bestCost = cost;
            best = s;
        }
    }
    return best;
}

} // namespace rivelo
