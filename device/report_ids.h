#pragma once
// The report rules of the mouse's two vendor collections, in one place.
// - To the mouse (feature reports, collection 0xFF01/1): report ID 7, a command byte and two
//   argument bytes (device/report_encoder.h builds them).
// - From the mouse (input reports, collection 0xFF00/1): (6, 00) confirms the settings a send
//   armed it with; (5, F0 + n) is a press of the button with device number n and (5, 00) its
//   release. The host reads byte 1 of any report as the event: every code above F0 is a press.
// - Both directions name the buttons by the mouse's own numbers (kDeviceButtonId).
#include "base/cell.h"
#include "settings/profile_settings.h"

#include <array>
#include <cstdint>

namespace rivelo {

inline constexpr std::uint8_t kCommandReportId = 7;
inline constexpr std::uint8_t kConfirmReportId = 6;
inline constexpr std::uint8_t kEventReportId = 5;

inline constexpr std::uint8_t kConfirmCode = 0x00;
inline constexpr std::uint8_t kReleaseCode = 0x00;
inline constexpr std::uint8_t kPressCodeBase = 0xF0;

// The mouse's own number of buttons 1..7 (buttons 4 and 5 swapped, button 6 is its button 9).
inline constexpr std::array<std::uint8_t, kButtonCount> kDeviceButtonId{1, 2, 3, 5, 4, 9, 6};
// The device number of button 1..7 (clamped into 1..7).
constexpr std::uint8_t deviceButtonId(int button) {
    return kDeviceButtonId[indexIn(button - 1, kButtonCount)];
}
// Button 1..7 with that device number, or 0 when no programmable button has it.
constexpr int buttonForDeviceId(int deviceId) {
    for (int i = 0; i < kButtonCount; ++i) {
        if (kDeviceButtonId[static_cast<std::size_t>(i)] == deviceId) {
            return i + 1;
        }
    }
    return 0;
}

// Byte 1 of the report of a press of the button with device number 1..15.
constexpr std::uint8_t pressCode(std::uint8_t deviceId) {
    return static_cast<std::uint8_t>(kPressCodeBase + (deviceId & 0x0F));
}
// Whether byte 1 of an input report is a press.
constexpr bool isPressCode(std::uint8_t code) {
    return code > kPressCodeBase;
}
// The device number a press code names (1..15); only for codes isPressCode accepts.
constexpr int pressedDeviceId(std::uint8_t code) {
    return code - kPressCodeBase;
}
// Whether an input report with this ID and byte 1 is the confirmation.
constexpr bool isConfirmation(std::uint8_t id, std::uint8_t code) {
    return id == kConfirmReportId && code == kConfirmCode;
}

} // namespace rivelo
