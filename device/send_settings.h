#pragma once
// The send: the only procedure that writes the live settings to the mouse, records what the mouse
// was told (dpiApplied, ledApplied), arms the driver confirmation, applies the
// pointer speed and stores the profile.
//
// sendSettings runs on the UI thread and on the action executor (next-profile function);
// sendDpiLevel on the action executor. Every report is built in the calling thread's own buffer
// and handed whole to the link, so two sends at once never mix report bytes.
#include "device/device_link.h"
#include "device/driver_state.h"
#include "device/report_encoder.h"
#include "ports/host_shell.h"
#include "ports/ui_host.h"
#include "settings/file_access.h"
#include "settings/ini_file.h"
#include "settings/profile_file.h"
#include "settings/profile_settings.h"

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rivelo {

// The system pointer speed for a pointer-speed choice: 8 gives 7, other values pass unchanged;
// nothing for a value outside the system's 1..20 (the speed is then left alone).
std::optional<int> systemPointerSpeed(std::uint8_t dpiSpeed);

// What the send says when the profile had no button with the left click and `button` was given
// it (profile: the profile sent).
FileNotice leftClickNotice(int button, int profile, TextLanguage language = windowLanguage());

class DeviceSender final : public SettingsSender {
public:
    DeviceSender(SettingsState& settings, DriverState& driver, DeviceLink& link, UiHost& ui,
                 HostShell& shell, std::string configPath);

    // Asks for a WaitBlinker when a send arms the confirmation (AnimationThreads::startWaitBlinker,
    // which starts none while one runs: that one blinks for the new wait). Set before the first
    // send.
    void setWaitBlinkerStarter(std::function<void()> start) { startBlinker_ = std::move(start); }
    // Told about a config.ini write that failed during sendSettings(). Set before the first send.
    void setWriteFailureHandler(std::function<void(const ini::WriteResult&)> handler) {
        writeFailed_ = std::move(handler);
    }

    struct Outcome {
        std::vector<CommandReport> reports; // every report of the send, in order
        std::vector<bool> written;          // per report: the link took it
        std::size_t reportsWritten = 0;     // how many the link took
        ini::WriteResult files;             // how the write of config.ini went
    };

    // The full send, in order: a profile without the left click gets it on button 1 and says so
    // (leftClickNotice through fileNotice); settingsConfirmed; the values for Config6 taken;
    // SetButton for buttons 1..7 (19 replaced by 12 with a message, the first host-handled button
    // arms the confirmation); SetWheel; dpiApplied and ledApplied, SetDpi; repaint; pointer speed;
    // config.ini written once: "CurConfig", Config6 as taken before the reports and the current
    // profile.
    Outcome send();
    // SettingsSender: send() with a failed file write passed to the write-failure handler.
    void sendSettings() override;
    // SetDpi of the current level (clamped into 0..3) with its stop from dpiApplied and
    // ledApplied.
    bool sendDpiLevel();
    // HostExit, written by the close sequence.
    bool sendExit();
    // A full send runs on some thread (or waits in a message box it opened) right now.
    bool sending() const { return sending_.load() > 0; }

private:
    bool write(const CommandReport& report);
    // Writes report and records it in out.
    void writeReport(const CommandReport& report, Outcome& out);
    void sendButton(const SendStep& step, Outcome& out);
    void repairProfile();
    void sendReports(const SendPlan& plan, Outcome& out);

    SettingsState& settings_;
    DriverState& driver_;
    DeviceLink& link_;
    UiHost& ui_;
    HostShell& shell_;
    std::string configPath_;
    std::function<void()> startBlinker_;
    std::function<void(const ini::WriteResult&)> writeFailed_;
    std::atomic<int> sending_{0};
};

} // namespace rivelo
