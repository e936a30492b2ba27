#pragma once
// The live settings of the profile being edited and their companion cells.
#include "base/cell.h"

#include <array>
#include <cstdint>

namespace rivelo {

inline constexpr int kButtonCount = 7;
inline constexpr int kDpiLevels = 4;
inline constexpr int kDpiStops = 5;
inline constexpr int kProfileCount = 5;
inline constexpr int kLightingModes = 4;     // ledStatus 0..3
inline constexpr int kFirstPointerSpeed = 8; // dpiSpeed: the choices 8, 9 and 10
inline constexpr int kPointerSpeedChoices = 3;

struct ProfileSettings {
    std::array<Cell<std::int32_t>, kButtonCount> buttonFunction{}; // K1..K7
    Cell<std::int32_t> dpiLevel;                                   // DPI_LEVEL
    Cell<std::int32_t> wheelStatus;                                // WHEEL_STATUS
    Cell<std::int32_t> loopMode;                                   // MACRO_MODE2
    std::array<Cell<std::uint8_t>, kDpiLevels> dpiSet{};           // DPI_SET1..4
    std::array<Cell<std::uint8_t>, kDpiLevels> dpiSetEnabled{};    // DPI_SET_EN1..4
    Cell<std::uint8_t> ledStatus;                                  // LED_STATUS
    Cell<std::uint8_t> dpiSpeed;                                   // DPI_SPEED
};

// Keeps the left click on one button, so the user can always click: when no button holds it
// after button `configured` (1..7) was given a function, the next button gets it (button 7 itself
// when `configured` is 7). configured 0 gives it to button 1. Returns the button changed, or 0.
int ensureLeftClick(ProfileSettings& p, int configured);
// The button ensureLeftClick would change, or 0 when a button holds the left click.
int buttonNeedingLeftClick(const ProfileSettings& p, int configured);

// Keeps at least one DPI level enabled, so the mouse always has a resolution to use: a profile
// with none enabled gets level 1 enabled. Returns whether it changed anything.
bool ensureDpiLevelEnabled(ProfileSettings& p);

// The factory profile 1.
inline constexpr std::array<std::int32_t, kButtonCount> kFactoryButtons{1, 2, 3, 5, 4, 13, 6};
inline constexpr std::array<std::uint8_t, kDpiLevels> kFactoryDpiStops{1, 2, 4, 0};
// The factory reset keeps the live loop mode and pointer speed; these stand in for them where a
// profile has none of its own to give (a value out of range, a profile made from nothing).
inline constexpr std::int32_t kFactoryLoopMode = 0;
inline constexpr std::uint8_t kFactoryPointerSpeed = 9;

// Live settings plus the cells derived from them.
struct SettingsState {
    ProfileSettings profile;
    std::array<Cell<std::uint8_t>, kDpiLevels> dpiApplied{}; // stops in effect on the mouse
    Cell<std::int32_t> currentProfile;                       // 1..5; 0 when config.ini names none
    // The profile in memory did not come whole from config.ini (the file or a value in it was not
    // usable): writes the user did not ask for (the start-up send, DPI presses) leave the file
    // alone until the user saves or applies.
    Cell<bool> holdConfigWrites;

    // Sets the stop of level i (0..3) in dpiSet.
    void setDpiStop(int level, std::uint8_t stop);
    // The stop in effect at the current level, with the level clamped into 0..3.
    std::uint8_t appliedStopAtLevel() const;
    // Factory profile 1 into the live settings (loopMode and dpiSpeed keep their values).
    void applyFactoryProfile();
};

} // namespace rivelo
