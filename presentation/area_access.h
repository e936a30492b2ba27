#pragma once
// What a screen reader is told of an area of the main window, without any window system: its
// role (from the skin's style), its name in the face the skin set speaks, its value and whether
// it is checked. The names are the skin's own texts (what the area shows, else what its images
// carry); the two window buttons and the function fields carry none, and get a text the window
// translates.
#include "presentation/keyboard_walk.h"
#include "settings/profile_settings.h"
#include "skin/skin_frame.h"
#include "skin/skin_set.h"

#include <cstdint>
#include <string>

namespace rivelo {

enum class AreaRole : std::uint8_t { PushButton, PageTab, RadioButton, CheckBox, ComboBox };

// The texts the window translates, for areas whose skin carries none.
inline constexpr const char* kAccessMinimise = "最小化";
inline constexpr const char* kAccessClose = "关闭";
inline constexpr const char* kAccessButton = "按键"; // followed by the button's number

struct AreaAccess {
    AreaRole role = AreaRole::PushButton;
    std::string name;                 // UTF-8; empty when nameSource names it
    const char* nameSource = nullptr; // one of the kAccess texts, to be translated
    int nameNumber = 0;               // after nameSource (a button's number), 0: none
    std::string value;                // a function field's function
    bool checkable = false;
    bool checked = false;
};

// The area `stop` on view v, with the live settings.
AreaAccess areaAccess(const SkinSet& skin, View v, KeyStop stop, const SettingsState& settings);

} // namespace rivelo
