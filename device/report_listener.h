#pragma once
// The report listener: reads the input reports of the mouse's read channel and turns them into
// the pending ButtonEvent, stop requests for a playing macro, and the driver confirmation.
#include "device/button_event.h"
#include "device/device_link.h"
#include "device/driver_state.h"
#include "device/report_ids.h"
#include "ports/ui_host.h"
#include "settings/profile_settings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

namespace rivelo {

enum class ReportEffect {
    Ignored,
    EventStored,   // a press became the pending event
    StopRequested, // a press or release asked the playing macro to stop
    Confirmed,     // the mouse confirmed the settings: settingsConfirmed again
};

// What one input report does (byte 0 report ID, byte 1 event; missing bytes read as 0):
// - while settingsConfirmed: byte 1 above 0xF0 becomes the pending event when none is pending;
//   otherwise, outside loop mode, it asks the playing macro to stop (in loop mode it is ignored).
//   In loop mode (loopMode not 0) byte 1 equal to 0, the button's release, asks it to stop.
// - while the confirmation is awaited: only the confirmation report (6, 0) counts; it sets
//   settingsConfirmed, clears blinkStarted and repaints.
// A stop request with no event pending has nothing to stop and is dropped. Every press sets
// buttonHeld and every release (byte 1 equal to 0, not the confirmation) clears it.
ReportEffect handleInputReport(std::span<const std::uint8_t> report, ButtonEvent& event,
                               DriverState& driver, const ProfileSettings& profile, UiHost& ui);

class ReportListener {
public:
    // onThreadStart runs first on the listener thread (to raise its priority).
    ReportListener(DeviceLink& link, ButtonEvent& event, DriverState& driver,
                   const SettingsState& settings, UiHost& ui,
                   std::function<void()> onThreadStart = {});
    ~ReportListener();
    ReportListener(const ReportListener&) = delete;
    ReportListener& operator=(const ReportListener&) = delete;

    void start();
    // Ends the thread: closes the link (which wakes a blocked read) and joins. For the end of the
    // program and for tests.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run();

    DeviceLink& link_;
    ButtonEvent& event_;
    DriverState& driver_;
    const SettingsState& settings_;
    UiHost& ui_;
    std::function<void()> onThreadStart_;
    std::atomic<bool> quit_{false};
    std::mutex mu_;
    std::condition_variable cv_;
    std::thread thread_;
};

} // namespace rivelo
