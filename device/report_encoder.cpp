#include "device/report_encoder.h"

#include "settings/cell.h"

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

std::vector<CommandReport> settingsReports(const ProfileSettings& profile) {
    std::vector<CommandReport> out;
    for (int i = 0; i < kButtonCount; ++i) {
        std::int32_t k = profile.buttonFunction[i];
        if (k == kColorKeyCode) {
            k = kColorKeyReplacement;
        }
        if (auto e = encodeButton(i + 1, k); e.report) {
            out.push_back(*e.report);
        }
    }
    out.push_back(encodeWheel(profile.wheelStatus));
    const auto level = indexIn(profile.dpiLevel.load(), kDpiLevels);
    out.push_back(
        encodeDpi(static_cast<std::uint8_t>(level), profile.dpiSet[level], profile.ledStatus));
    return out;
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
