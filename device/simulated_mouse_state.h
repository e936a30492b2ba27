#pragma once
// The simulated mouse's own behaviour, apart from any transport: feature reports and the user's
// hand go in, the input reports the mouse sends come out. Single-threaded and without waits; the
// simulated HID backend (device/simulated_mouse.h) drives it under its lock and carries what it
// sends to the open read channels.
//
// - It decodes and applies SetButton, SetWheel, SetDpi and HostExit and keeps a timestamped log of
//   every feature report it receives.
// - A SetButton with the host-handled code arms the confirmation: the next press of a
//   host-handled button is answered with the confirmation (06 00). From then on a press of a
//   host-handled button is reported as (05, F0 + device number) and its release as (05, 00).
//   Buttons the mouse performs itself report nothing.
// - After HostExit it reports nothing until it is configured again.
// - Unplugged it takes no report and sends none; plugged again it starts from its own defaults.
#include "ports/clock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rivelo {

class SimulatedMouseState {
public:
    struct Values {
        bool plugged = true;
        // Device code per device button number 1..15 (index 0 unused); -1 until set.
        std::array<int, 16> buttonCode = unsetCodes();
        int wheel = 0;
        int dpiLevel = 0;
        int dpiStop = 0;
        int ledMode = 0;
        bool awaitingConfirmation = false; // armed by a host-handled SetButton
        bool hostExit = false;             // HostExit received, not configured since
        int pressedButton = 0;             // program button held down, 0 none
        std::size_t reportsReceived = 0;   // over the mouse's whole life, across plugs
    };

    struct LoggedReport {
        Clock::TimePoint time;
        std::vector<std::uint8_t> bytes; // exactly as received, padding included
    };

    // An input report as the mouse sends it: report ID and event byte, before padding.
    using InputReport = std::array<std::uint8_t, 2>;

    // Applies one feature report (byte 0 the report ID) received at time and logs it. A report
    // that is no command of the mouse is logged and changes nothing else. Nothing, and nothing
    // logged, while unplugged.
    std::optional<LoggedReport> receiveFeature(std::span<const std::uint8_t> report,
                                               Clock::TimePoint time);

    // The user's hand on program button 1..7; other numbers do nothing. Gives the input report
    // the mouse sends for it, if any.
    std::optional<InputReport> press(int button);
    std::optional<InputReport> release(int button);

    // False when the mouse already was in that state.
    bool unplug();
    bool plug();

    const Values& values() const { return values_; }
    const std::vector<LoggedReport>& log() const { return log_; }
    void clearLog() { log_.clear(); }

private:
    static constexpr std::array<int, 16> unsetCodes() {
        std::array<int, 16> a{};
        a.fill(-1);
        return a;
    }
    void apply(std::span<const std::uint8_t> report);

    Values values_;
    std::array<bool, 16> pressReported_{}; // per device number: the press went to the host
    std::vector<LoggedReport> log_;
};

} // namespace rivelo
