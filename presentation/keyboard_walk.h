#pragma once
// The keyboard's walk through the main window, without any window system: which painted areas
// Tab and Shift+Tab stop on, on each view and in reading order, and where an arrow key goes from
// one of them. A stop is pressed as a click on its centre is (the window routes it through the
// same pointer rules), so the keyboard does nothing a click would not.
#include "settings/profile_settings.h"
#include "skin/skin_frame.h"
#include "skin/skin_set.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace rivelo {

// Which of the skin's area tables an area belongs to.
enum class AreaTable : std::uint8_t { Main, Color, Advanced };

struct KeyStop {
    AreaTable table = AreaTable::Main;
    int index = 0;
    bool operator==(const KeyStop&) const = default;
};

// The area of a stop.
const SkinArea& areaOf(const SkinSet& skin, KeyStop stop);

// Every area a click uses on view v (every slider stop too): the arrows' targets, and the
// children a screen reader is shown. Labels, hints and readouts are left out, and so are areas
// the skin leaves empty.
std::vector<KeyStop> viewAreas(View v, const SkinSet& skin);

// The stops of view v in reading order: the tabs and the window's buttons at the top, the
// profiles and the profile buttons on the left, the view's own areas, then 保存, 应用, 取消. A DPI
// slider is one stop, the stop in use (dpiSet); the arrows reach its others. Areas the skin leaves
// empty are left out.
std::vector<KeyStop> tabStops(View v, const SkinSet& skin, const ProfileSettings& settings);

enum class ArrowKey : std::uint8_t { Left, Right, Up, Down };

// Where an arrow goes from `from` on view v: the nearest area whose centre lies that way (within
// 45° of the arrow's direction; along the arrow counts twice as much as across it), among every
// area the view offers (every slider stop too); nothing at the edge of the window.
std::optional<KeyStop> arrowTarget(View v, const SkinSet& skin, KeyStop from, ArrowKey arrow);

} // namespace rivelo
