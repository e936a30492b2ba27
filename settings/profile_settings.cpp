#include "settings/profile_settings.h"

namespace rivelo {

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
