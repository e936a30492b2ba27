#include "device/report_encoder.h"

#include "settings/cell.h"
#include "settings/function_codes.h"

namespace rivelo {

std::uint8_t deviceButtonId(int button) {
    return kDeviceButtonId[indexIn(button - 1, kButtonCount)];
}

int buttonForDeviceId(int deviceId) {
    for (int i = 0; i < kButtonCount; ++i) {
        if (kDeviceButtonId[i] == deviceId) {
            return i + 1;
        }
    }
    return 0;
}

namespace {

CommandReport report(std::uint8_t command, std::uint8_t a, std::uint8_t b) {
    return {kCommandReportId, command, a, b};
}

// The device code of a ButtonFunction code and its DPI action.
struct DeviceFunction {
    std::optional<std::uint8_t> code;
    std::int32_t dpiAction = kDpiNone;
};

DeviceFunction deviceFunction(std::int32_t k) {
    if (k == 6) {
        return {kHostHandled, kDpiCycle};
    }
    if (k == 17) {
        return {kHostHandled, kDpiUp};
    }
    if (k == 18) {
        return {kHostHandled, kDpiDown};
    }
    if (k == kColorKeyCode) {
        // The send replaces it by 12 first; encoded directly it gives what 12 gives.
        return deviceFunction(kColorKeyReplacement);
    }
    if (k >= 26 && k <= 52) {
        return {kHostHandled};
    }
    if (k >= 0 && k <= 5) {
        return {static_cast<std::uint8_t>(k)};
    }
    if (k >= 11 && k <= 16) {
        return {static_cast<std::uint8_t>(k - 4)};
    }
    if (k >= 21 && k <= 25) {
        return {static_cast<std::uint8_t>(k - 8)};
    }
    // 7..10, 20, negative and above 52: no panel produces them (only an edited or imported file
    // does) and the mouse has no function for them, so nothing is sent for the button.
    return {};
}

} // namespace

EncodedButton encodeButton(int button, std::int32_t code) {
    const DeviceFunction f = deviceFunction(code);
    EncodedButton e;
    e.deviceCode = f.code;
    e.dpiAction = f.dpiAction;
    if (f.code && (*f.code <= 17 || *f.code == kHostHandled)) {
        e.report = report(kCmdSetButton, deviceButtonId(button), *f.code);
    }
    return e;
}

CommandReport encodeWheel(std::int32_t wheelStatus) {
    return report(kCmdSetWheel, static_cast<std::uint8_t>(wheelStatus & 0xFF), 0);
}

CommandReport encodeDpi(std::uint8_t level, std::uint8_t stop, std::uint8_t mode) {
    const unsigned b = (0x80u + 16u * stop + mode) % 256u;
    return report(kCmdSetDpi, level, static_cast<std::uint8_t>(b));
}

CommandReport encodeExit() {
    return report(kCmdHostExit, 0, 0);
}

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
    for (int button = 1; button <= kButtonCount; ++button) {
        SendStep s;
        s.button = button;
        std::int32_t code =
            button == leftClickButton ? kFnLeftClick : profile.buttonFunction[button - 1].load();
        if (code == kColorKeyCode) {
            s.colorKeyReplaced = true;
            code = kColorKeyReplacement;
        }
        const EncodedButton e = encodeButton(button, code);
        s.dpiAction = e.dpiAction;
        s.hostHandled = e.hostHandled();
        s.report = e.report;
        plan.steps.push_back(s);
    }

    SendStep wheel;
    wheel.kind = SendStep::Kind::Wheel;
    wheel.report = encodeWheel(profile.wheelStatus);
    plan.steps.push_back(wheel);

    for (int level = 0; level < kDpiLevels; ++level) {
        plan.dpiStops[level] = profile.dpiSet[level];
    }
    plan.ledMode = profile.ledStatus;
    const auto level = indexIn(profile.dpiLevel.load(), kDpiLevels);
    SendStep dpi;
    dpi.kind = SendStep::Kind::Dpi;
    dpi.report = encodeDpi(static_cast<std::uint8_t>(level), plan.dpiStops[level], plan.ledMode);
    plan.steps.push_back(dpi);
    return plan;
}

std::vector<CommandReport> settingsReports(const ProfileSettings& profile) {
    return planSend(profile).reports();
}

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
