#pragma once
// The command reports the mouse is configured with. Pure functions: settings values in, report
// bytes out. Every report is report ID 7, a command byte and two argument bytes; the link pads it
// with zeros to the write channel's feature report length.
#include "device/report_ids.h"
#include "settings/function_table.h"
#include "settings/profile_settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace rivelo {

inline constexpr std::size_t kCommandBytes = 4;
using CommandReport = std::array<std::uint8_t, kCommandBytes>;

inline constexpr std::uint8_t kCmdSetButton = 0x10;
inline constexpr std::uint8_t kCmdSetWheel = 0x11;
inline constexpr std::uint8_t kCmdSetDpi = 0x09;
inline constexpr std::uint8_t kCmdHostExit = 0x20;

// Device code that makes the mouse report a button's presses to the host.
inline constexpr std::uint8_t kHostHandled = 0x1F;

// Said when a send replaces the colour-picker code, the one code the function table has replaced
// (FunctionRow::replacedBy).
inline constexpr const char* kMsgColorKeyInvalid = "取色键无效,请设置为其他键";

struct EncodedButton {
    std::optional<CommandReport> report; // nothing for a code the mouse has no function for
    std::optional<std::uint8_t> deviceCode;
    std::int32_t dpiAction = kDpiNone; // what a press does to the DPI level (the function table's)
    bool hostHandled() const { return deviceCode == kHostHandled; }
};

// SetButton for button 1..7 holding ButtonFunction code, with the code's device function from the
// function table (settings/function_table.h): its own device code, or kHostHandled. A code the
// table gives no device function (a code without a row: a category row's, a free one, negative
// or larger ones) sends no report, so the mouse keeps whatever that button did before.
EncodedButton encodeButton(int button, std::int32_t code);
CommandReport encodeWheel(std::int32_t wheelStatus);
// (0x80 + 16 * stop + mode) mod 256 as byte 3.
CommandReport encodeDpi(std::uint8_t level, std::uint8_t stop, std::uint8_t mode);
CommandReport encodeExit();

// One step of a send.
struct SendStep {
    enum class Kind { Button, Wheel, Dpi };
    Kind kind = Kind::Button;
    int button = 0;                      // Button: 1..7
    bool colorKeyReplaced = false;       // Button: it holds a code the table replaces (kFnColorKey)
    std::int32_t replacedBy = 0;         // Button: the code sent and stored in its place
    bool hostHandled = false;            // Button: the mouse reports its presses to the host
    std::optional<CommandReport> report; // nothing for a button code without a device code
};

// What a send of a profile tells the mouse. The send walks these steps in order and writes every
// report they hold; riveloctl reports prints the same list, so the two cannot differ.
struct SendPlan {
    // SetButton for buttons 1..7 (a replaced code sent as its replacement; no report for codes
    // without a device code), SetWheel, then SetDpi of the current level (clamped into 0..3) with
    // that level's stop from dpiStops.
    std::vector<SendStep> steps;
    // What the mouse is told about DPI and lighting (the send keeps them as dpiApplied and
    // ledApplied).
    std::array<std::uint8_t, kDpiLevels> dpiStops{};
    std::uint8_t ledMode = 0;
    std::uint8_t dpiLevel = 0; // 0..3: the level SetDpi makes current
    // The button given the left click the profile lacks (0: a button holds it).
    int leftClickButton = 0;

    // The reports of the steps, in send order.
    std::vector<CommandReport> reports() const;
};

// The plan of a send of profile, from one reading of each of its values.
// A profile in which no button holds the left click is planned with it on button 1.
SendPlan planSend(const ProfileSettings& profile);
// planSend(profile).reports().
std::vector<CommandReport> settingsReports(const ProfileSettings& profile);

// "07 10 01 01": upper-case two-digit hex bytes separated by single spaces.
std::string toHex(const std::uint8_t* bytes, std::size_t size);
inline std::string toHex(const CommandReport& r) {
    return toHex(r.data(), r.size());
}

} // namespace rivelo
