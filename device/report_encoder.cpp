/*
 * Translates a profile's settings into the four-byte command reports for the mouse. planSend reads
 * the profile and builds the ordered steps, calling one encoder per step; SendPlan::reports then
 * reduces the plan to the bytes to write. Nothing here talks to the device or changes the profile.
 * The hex formatter only makes bytes readable.
 */
#include "device/report_encoder.h"

#include "base/cell.h"
#include "settings/function_table.h"

namespace rivelo {

namespace {

CommandReport report(std::uint8_t command, std::uint8_t a, std::uint8_t b) {
    return {kCommandReportId, command, a, b};
}

} // namespace

// Button 6, for example, has device number 9, so its report is 07 10 09 followed by the device
// code.
EncodedButton encodeButton(int button, std::int32_t code) {
    const FunctionRow& f = functionRow(code);
    EncodedButton e;
    e.dpiAction = f.dpi;
    switch (f.device.kind) {
    case DeviceFunction::Mouse:
        e.deviceCode = f.device.code;
        break;
    case DeviceFunction::Host:
        e.deviceCode = kHostHandled;
        break;
    case DeviceFunction::None:
        // Leaves both the report and the device code empty, but dpiAction is already set from the
        // table row.
        return e;
    }
    e.report = report(kCmdSetButton, deviceButtonId(button), *e.deviceCode);
    return e;
}

CommandReport encodeWheel(std::int32_t wheelStatus) {
    return report(kCmdSetWheel, static_cast<std::uint8_t>(wheelStatus & 0xFF), 0);
}

// The stops and lighting modes a profile may hold (settings/profile_keys.h) fit their bits of the
// DPI-and-lighting byte: bit 7 stays set, the stop never reaches the mode's bits.
static_assert(0x80 + 16 * (kDpiStops - 1) + (kLightingModes - 1) <= 0xFF && kLightingModes <= 16,
              "stops in bits 6..4, lighting modes in bits 3..0");

CommandReport encodeDpi(std::uint8_t level, std::uint8_t stop, std::uint8_t mode) {
    // Stop 2 with mode 3 gives 128 + 32 + 3 = 163, or 0xA3.
    const unsigned b = (0x80u + 16u * stop + mode) % 256u;
    return report(kCmdSetDpi, level, static_cast<std::uint8_t>(b));
}

CommandReport encodeExit() {
    return report(kCmdHostExit, 0, 0);
}

// Steps without a report are left out, so an index here need not match the index in steps.
std::vector<CommandReport> SendPlan::reports() const {
    std::vector<CommandReport> out;
    out.reserve(steps.size());
    for (const SendStep& s : steps) {
        if (s.report) {
            out.push_back(*s.report);
        }
    }
    return out;
}

SendPlan planSend(const ProfileSettings& profile) {
    SendPlan plan;
    plan.steps.reserve(kButtonCount + 2);
    // The mouse never gets a profile without the left click (the send gives it to button 1).
    const int leftClickButton = buttonNeedingLeftClick(profile, 0);
    plan.leftClickButton = leftClickButton;
    for (int button = 1; button <= kButtonCount; ++button) {
        SendStep s;
        s.button = button;
        std::int32_t code =
            button == leftClickButton ? kFnLeftClick : profile.buttonFunction[button - 1].load();
        // Resolved before encoding, so the report carries the replacement. The table is asked for
        // a replacement only once: the new code is not itself checked for another.
        if (const std::int32_t by = functionRow(code).replacedBy; by != 0) {
            s.colorKeyReplaced = true;
            s.replacedBy = by;
            code = by;
        }
        const EncodedButton e = encodeButton(button, code);
        s.hostHandled = e.hostHandled();
        s.report = e.report;
        // Added even when there is no report, which keeps button n at steps[n - 1].
        plan.steps.push_back(s);
    }

    SendStep wheel;
    wheel.kind = SendStep::Kind::Wheel;
    wheel.report = encodeWheel(profile.wheelStatus);
    plan.steps.push_back(wheel);

    // All levels are recorded in the plan, though only the current level's stop goes out in a
    // report.
    for (int level = 0; level < kDpiLevels; ++level) {
        plan.dpiStops[level] = profile.dpiSet[level];
    }
    plan.ledMode = profile.ledStatus;
    // Limited to a valid level before it indexes dpiStops and goes into the report, so a stored
    // value out of range can't reach either.
    const auto level = indexIn(profile.dpiLevel.load(), kDpiLevels);
    plan.dpiLevel = static_cast<std::uint8_t>(level);
    SendStep dpi;
    dpi.kind = SendStep::Kind::Dpi;
    // Takes stop and mode from the plan rather than reading the profile again, so the report can't
    // differ from what the plan says was sent.
    dpi.report = encodeDpi(static_cast<std::uint8_t>(level), plan.dpiStops[level], plan.ledMode);
    plan.steps.push_back(dpi);
    return plan;
}

std::vector<CommandReport> settingsReports(const ProfileSettings& profile) {
    return planSend(profile).reports();
}

// The separator goes before each byte but the first, so there is no trailing blank: 4 bytes make
// 11 characters, and size 0 gives an empty string.
std::string toHex(const std::uint8_t* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(size * 3);
    for (std::size_t i = 0; i < size; ++i) {
        if (i != 0) {
            s += ' ';
        }
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 0xF];
    }
    return s;
}

} // namespace rivelo
