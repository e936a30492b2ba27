/*
 * Models the mouse's own decisions without locks or threads; SimulatedMouse calls it with its
 * mutex held. Feature reports set the values, and these decide whether a later press or release
 * yields an input report.
 */
#include "device/simulated_mouse_state.h"

#include "device/report_encoder.h"
#include "device/report_ids.h"

namespace rivelo {

std::optional<SimulatedMouseState::LoggedReport>
SimulatedMouseState::receiveFeature(std::span<const std::uint8_t> report, Clock::TimePoint time) {
    if (!values_.plugged) {
        return std::nullopt;
    }
    apply(report);
    // Reports that apply() ignores, such as short ones or those with another ID, are still counted
    // and logged.
    ++values_.reportsReceived;
    log_.push_back(LoggedReport{time, std::vector<std::uint8_t>(report.begin(), report.end())});
    return log_.back();
}

void SimulatedMouseState::apply(std::span<const std::uint8_t> r) {
    if (r.size() < kCommandBytes || r[0] != kCommandReportId) {
        return;
    }
    Values& v = values_;
    switch (r[1]) {
    case kCmdSetButton:
        // Code 0 is refused and the upper bound is the array's size, so an odd button ID cannot
        // write outside the table.
        if (r[2] >= 1 && r[2] < v.buttonCode.size()) {
            v.buttonCode[r[2]] = r[3];
            v.hostExit = false;
            if (r[3] == kHostHandled) {
                v.awaitingConfirmation = true;
            }
        }
        break;
    case kCmdSetWheel:
        v.wheel = r[2];
        break;
    case kCmdSetDpi:
        v.dpiLevel = r[2];
        // Two values share this byte: 0x23 gives stop 2 and lighting mode 3.
        v.dpiStop = (r[3] >> 4) & 0x7;
        v.ledMode = r[3] & 0xF;
        break;
    case kCmdHostExit:
        v.hostExit = true;
        v.awaitingConfirmation = false;
        break;
    default:
        break;
    }
}

std::optional<SimulatedMouseState::InputReport> SimulatedMouseState::press(int button) {
    if (button < 1 || button > kButtonCount) {
        return std::nullopt;
    }
    const std::uint8_t id = deviceButtonId(button);
    Values& v = values_;
    v.pressedButton = button;
    if (!v.plugged || v.hostExit || v.buttonCode[id] != kHostHandled) {
        return std::nullopt;
    }
    if (v.awaitingConfirmation) {
        // The first host-handled press after such a button is set is spent on the confirmation. It
        // is not marked as reported, so its release sends nothing either.
        v.awaitingConfirmation = false;
        pressReported_[id] = false;
        return InputReport{kConfirmReportId, kConfirmCode};
    }
    pressReported_[id] = true;
    return InputReport{kEventReportId, pressCode(id)};
}

std::optional<SimulatedMouseState::InputReport> SimulatedMouseState::release(int button) {
    if (button < 1 || button > kButtonCount) {
        return std::nullopt;
    }
    const std::uint8_t id = deviceButtonId(button);
    // Only the latest press is remembered: after pressing 2 and then 3, releasing 2 leaves 3 shown
    // as pressed.
    if (values_.pressedButton == button) {
        values_.pressedButton = 0;
    }
    if (!values_.plugged || !pressReported_[id]) {
        return std::nullopt;
    }
    pressReported_[id] = false;
    return InputReport{kEventReportId, kReleaseCode};
}

bool SimulatedMouseState::unplug() {
    if (!values_.plugged) {
        return false;
    }
    values_.plugged = false;
    // A button held across the unplug then sends no release after the replug.
    pressReported_.fill(false);
    return true;
}

bool SimulatedMouseState::plug() {
    if (values_.plugged) {
        return false;
    }
    // A replugged mouse starts from default values; the report count is carried over and the log
    // is left as it is.
    Values fresh;
    fresh.reportsReceived = values_.reportsReceived;
    values_ = fresh;
    return true;
}

} // namespace rivelo
