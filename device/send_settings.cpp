#include "device/send_settings.h"

#include "base/cell.h"

namespace rivelo {

std::optional<int> systemPointerSpeed(std::uint8_t dpiSpeed) {
    const int speed = dpiSpeed == 8 ? 7 : dpiSpeed;
    if (speed < 1 || speed > 20) {
        return std::nullopt;
    }
    return speed;
}

FileNotice leftClickNotice(int button, int profile, TextLanguage language) {
    const std::string b = std::to_string(button);
    const std::string n = std::to_string(profile);
    FileNotice notice;
    if (language == TextLanguage::English) {
        notice.brief = "No left click in profile " + n + ": button " + b + " given it";
        notice.full = "profile " + n + " has no button with the left click: button " + b + " (K" +
                      b + ") now has it, so that the mouse can click";
    } else {
        notice.brief = "配置" + n + "中没有左键，已将按键" + b + "设为左键";
        notice.full =
            "配置" + n + "中没有按键是左键：已将按键" + b + "（K" + b + "）设为左键，鼠标才能点击";
    }
    return notice;
}

DeviceSender::DeviceSender(SettingsState& settings, DriverState& driver, DeviceLink& link,
                           UiHost& ui, HostShell& shell, std::string configPath)
    : settings_(settings), driver_(driver), link_(link), ui_(ui), shell_(shell),
      configPath_(std::move(configPath)) {}

bool DeviceSender::write(const CommandReport& report) {
    return link_.writeFeature(report);
}

namespace {

// Counts the sends under way for as long as it lives.
class Sending {
public:
    explicit Sending(std::atomic<int>& c) : count_(c) { count_.fetch_add(1); }
    ~Sending() { count_.fetch_sub(1); }
    Sending(const Sending&) = delete;
    Sending& operator=(const Sending&) = delete;

private:
    std::atomic<int>& count_;
};

} // namespace

DeviceSender::Outcome DeviceSender::send() {
    const Sending sending(sending_);
    Outcome out;
    ProfileSettings& p = settings_.profile;
    repairProfile();

    // 1. A new send re-arms the confirmation for its own first host-handled button.
    driver_.settingsConfirmed.store(true);

    // 2. The profile in use and the copy of what is about to be sent, taken now (before a
    // colour-picker code is replaced) and written with the profile at the end (not while the
    // profile in memory did not come whole from config.ini and the user has not saved or applied
    // yet).
    const std::int32_t current = settings_.currentProfile;
    driver_.sentProfile = current;
    const bool writeFiles = !settings_.holdConfigWrites.load();
    const ProfileValues lastSent = writeFiles ? profileValues(p) : ProfileValues{};

    // 3..5. The reports, in the plan's order.
    sendReports(planSend(p), out);

    // 6. Status line and button pictures.
    ui_.invalidate();

    // 7. The system pointer speed, when the system lets us query it.
    if (shell_.pointerSpeed()) {
        if (const auto speed = systemPointerSpeed(p.dpiSpeed)) {
            shell_.setPointerSpeed(*speed);
        }
    }

    // 8. config.ini in one replacement: "CurConfig", the last-sent copy as it was before the
    // reports, and the profile in use (with a colour-picker code already replaced).
    if (writeFiles) {
        ini::Batch file(configPath_);
        setCurrentProfile(file, current);
        setProfile(file, kLastSentProfile, lastSent);
        setProfile(file, current, profileValues(p));
        out.files = file.commit();
    }
    return out;
}

// A profile without the left click (a foreign file, a factory section without K1) would leave the
// mouse with no working button: button 1 gets it, the window shows it and the status line says
// so. Likewise a profile with every DPI level disabled would leave the mouse with none.
void DeviceSender::repairProfile() {
    ProfileSettings& p = settings_.profile;
    if (const int button = ensureLeftClick(p, 0); button != 0) {
        fileNotice(leftClickNotice(button, settings_.currentProfile));
    }
    ensureDpiLevelEnabled(p);
}

void DeviceSender::sendReports(const SendPlan& plan, Outcome& out) {
    for (const SendStep& step : plan.steps) {
        switch (step.kind) {
        case SendStep::Kind::Button:
            sendButton(step, out);
            break;
        case SendStep::Kind::Wheel:
            writeReport(*step.report, out);
            break;
        case SendStep::Kind::Dpi:
            // What the mouse is now told about DPI and lighting.
            for (int level = 0; level < kDpiLevels; ++level) {
                settings_.dpiApplied[level] = plan.dpiStops[level];
            }
            driver_.ledApplied = plan.ledMode;
            driver_.sentDpiLevel = plan.dpiLevel;
            writeReport(*step.report, out);
            break;
        }
    }
}

// A button's step: the colour-picker code replaced with a message, the SetButton written; the first
// host-handled button of the send arms the confirmation.
void DeviceSender::sendButton(const SendStep& step, Outcome& out) {
    const int i = step.button;
    if (step.colorKeyReplaced) {
        settings_.profile.buttonFunction[i - 1].store(step.replacedBy);
        ui_.messageBox(kMsgColorKeyInvalid);
    }
    if (step.report) {
        writeReport(*step.report, out);
    }
    if (step.hostHandled && driver_.settingsConfirmed.load()) {
        // The first host-handled button of this send: wait for the mouse's confirmation and
        // blink this button's number meanwhile. The number and phase are stored before the
        // wait begins so that no frame shows the wait with the previous button.
        driver_.blinkButton.store(i);
        driver_.settingsConfirmed.store(false);
        driver_.blinkStarted.store(true);
        if (startBlinker_) {
            startBlinker_();
        }
    }
}

void DeviceSender::writeReport(const CommandReport& report, Outcome& out) {
    out.reports.push_back(report);
    const bool ok = write(report);
    out.written.push_back(ok);
    out.reportsWritten += ok ? 1 : 0;
}

void DeviceSender::sendSettings() {
    Outcome out = send();
    if (!out.files && writeFailed_) {
        writeFailed_(out.files);
    }
}

bool DeviceSender::sendDpiLevel() {
    const auto level = indexIn(settings_.profile.dpiLevel.load(), kDpiLevels);
    driver_.sentDpiLevel = static_cast<std::int32_t>(level);
    return write(encodeDpi(static_cast<std::uint8_t>(level), settings_.dpiApplied[level],
                           driver_.ledApplied));
}

bool DeviceSender::sendExit() {
    return write(encodeExit());
}

} // namespace rivelo
