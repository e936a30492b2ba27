#pragma once
// What the last send told the mouse and where the driver confirmation stands. Shared by the UI
// thread, the send (UI or executor thread), the report listener and the animation threads; every
// cell is atomic, no lock is taken. The window's animations keep their own state
// (device/animations.h).
#include "settings/cell.h"
#include "settings/profile_settings.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace rivelo {

struct DriverState {
    std::atomic<bool> driverRunning{true}; // no confirmation is awaited
    std::atomic<int> blinkButton{0};       // 1..7: first host-handled button of the last send
    std::atomic<bool> blinkStarted{false};
    Cell<std::int32_t> sentProfile; // 1..5: the profile of the last send; 0 before the first

    Cell<std::uint8_t> ledApplied; // lighting mode in effect
};

} // namespace rivelo
