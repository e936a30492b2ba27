#pragma once
// What the last send told the mouse and where the driver confirmation stands. Shared by the UI
// thread, the send (UI or executor thread), the report listener and the animation threads; every
// cell is atomic, no lock is taken. The window's animations keep their own state
// (services/animations.h).
#include "base/cell.h"
#include "settings/profile_settings.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace rivelo {

struct DriverState {
    std::atomic<bool> settingsConfirmed{true}; // no confirmation is awaited
    std::atomic<int> blinkButton{0};           // 1..7: first host-handled button of the last send
    std::atomic<bool> blinkStarted{false};
    Cell<std::int32_t> sentProfile;  // 1..5: the profile of the last send; 0 before the first
    Cell<std::int32_t> sentDpiLevel; // 0..3: the DPI level the mouse was last told

    Cell<std::uint8_t> ledApplied; // lighting mode in effect
};

// 1..5: the profile last sent to the mouse; 0 before the first send.
inline int activeProfile(const DriverState& driver) {
    const std::int32_t sent = driver.sentProfile.load();
    return sent >= 1 && sent <= kProfileCount ? sent : 0;
}

// The profile the mouse has: the one last sent, or before the first send the one the window shows
// (config.ini's "CurConfig"). DPI levels are kept in its section; the next profile follows it.
inline int profileInUse(const SettingsState& settings, const DriverState& driver) {
    const int sent = activeProfile(driver);
    return sent != 0 ? sent : settings.currentProfile.load();
}

// The profile that follows `current` (profile 5, none or a number out of range: profile 1).
inline int profileAfter(int current) {
    return current >= 1 && current < kProfileCount ? current + 1 : 1;
}

// The mouse's DPI level, 0..3: the one it was last told, or before the first send the level of the
// profile the window shows.
inline int mouseDpiLevel(const SettingsState& settings, const DriverState& driver) {
    const std::int32_t level =
        activeProfile(driver) != 0 ? driver.sentDpiLevel.load() : settings.profile.dpiLevel.load();
    return static_cast<int>(indexIn(level, kDpiLevels));
}

} // namespace rivelo
