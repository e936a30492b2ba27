#include "settings/profile_settings.h"

#include "settings/function_table.h"

#include <algorithm>

namespace rivelo {

int buttonNeedingLeftClick(const ProfileSettings& p, int configured) {
    for (const auto& f : p.buttonFunction) {
        if (f.load() == kFnLeftClick) {
            return 0;
        }
    }
    return configured >= kButtonCount ? kButtonCount : std::max(configured, 0) + 1;
}

int ensureLeftClick(ProfileSettings& p, int configured) {
    const int button = buttonNeedingLeftClick(p, configured);
    if (button != 0) {
        p.buttonFunction[indexIn(button - 1, kButtonCount)] = kFnLeftClick;
    }
    return button;
}

bool ensureDpiLevelEnabled(ProfileSettings& p) {
    for (const auto& e : p.dpiSetEnabled) {
        if (e.load() != 0) {
            return false;
        }
    }
    p.dpiSetEnabled[0] = 1;
    return true;
}

void SettingsState::setDpiStop(int level, std::uint8_t stop) {
    const auto i = indexIn(level, kDpiLevels);
    profile.dpiSet[i] = stop;
}

std::uint8_t SettingsState::appliedStopAtLevel() const {
    return dpiApplied[indexIn(profile.dpiLevel.load(), kDpiLevels)];
}

void SettingsState::applyFactoryProfile() {
    for (int i = 0; i < kButtonCount; ++i) {
        profile.buttonFunction[i] = kFactoryButtons[i];
    }
    profile.wheelStatus = 0;
    profile.dpiLevel = 0;
    for (int i = 0; i < kDpiLevels; ++i) {
        setDpiStop(i, kFactoryDpiStops[i]);
        dpiApplied[i] = kFactoryDpiStops[i];
        profile.dpiSetEnabled[i] = 1;
    }
    profile.ledStatus = 0;
}

} // namespace rivelo
