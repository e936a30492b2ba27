#include "device/report_listener.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace rivelo {
namespace {

// False when no event is pending: there is nothing to stop.
bool requestStop(ButtonEvent& ev) {
    ev.stopRequested.store(true, std::memory_order_seq_cst);
    // The event may have ended meanwhile; a stop must not carry over to the next one. Only this
    // thread sets eventPending, so no new event can have started.
    if (!ev.eventPending.load(std::memory_order_seq_cst)) {
        ev.stopRequested.store(false, std::memory_order_seq_cst);
        return false;
    }
    return true;
}

// No read channel (not opened yet, or a read error): retry after 2 ms, waiting longer while it
// stays closed so an idle program without a mouse does not wake 500 times a second.
constexpr auto kFirstRetry = std::chrono::milliseconds(2);
constexpr auto kLongestRetry = std::chrono::milliseconds(50);

} // namespace

ReportEffect handleInputReport(std::span<const std::uint8_t> report, ButtonEvent& event,
                               DriverState& driver, const ProfileSettings& profile, UiHost& ui) {
    const std::uint8_t id = report.size() > 0 ? report[0] : 0;
    const std::uint8_t code = report.size() > 1 ? report[1] : 0;
    // Whether a reported button is down, whatever else the report does (the profile switch waits
    // for its release).
    if (isPressCode(code)) {
        event.buttonHeld.store(true);
    } else if (code == 0 && !isConfirmation(id, code)) {
        event.buttonHeld.store(false);
    }
    if (!driver.settingsConfirmed.load()) {
        if (isConfirmation(id, code)) {
            driver.settingsConfirmed.store(true);
            driver.blinkStarted.store(false);
            ui.invalidate();
            return ReportEffect::Confirmed;
        }
        return ReportEffect::Ignored;
    }
    const bool loopMode = profile.loopMode.load() != 0;
    if (isPressCode(code)) {
        if (!event.eventPending.load(std::memory_order_acquire)) {
            event.eventCode.store(code, std::memory_order_relaxed);
            event.eventPending.store(true, std::memory_order_release);
            event.eventPending.notify_one();
            return ReportEffect::EventStored;
        }
        if (loopMode) {
            return ReportEffect::Ignored;
        }
        return requestStop(event) ? ReportEffect::StopRequested : ReportEffect::Ignored;
    }
    if (code == 0 && loopMode) {
        return requestStop(event) ? ReportEffect::StopRequested : ReportEffect::Ignored;
    }
    return ReportEffect::Ignored;
}

ReportListener::ReportListener(DeviceLink& link, ButtonEvent& event, DriverState& driver,
                               const SettingsState& settings, UiHost& ui,
                               std::function<void()> onThreadStart)
    : link_(link), event_(event), driver_(driver), settings_(settings), ui_(ui),
      onThreadStart_(std::move(onThreadStart)) {}

ReportListener::~ReportListener() {
    stop();
}

void ReportListener::start() {
    if (thread_.joinable()) {
        return;
    }
    quit_.store(false);
    thread_ = std::thread([this] { run(); });
}

void ReportListener::stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mu_);
        quit_.store(true);
    }
    cv_.notify_all();
    link_.close();
    thread_.join();
}

void ReportListener::run() {
    if (onThreadStart_) {
        onThreadStart_();
    }
    std::vector<std::uint8_t> buffer;
    auto retry = kFirstRetry;
    while (!quit_.load()) {
        buffer.assign(std::max<std::size_t>(link_.inputLength(), 2), 0);
        if (link_.readInput(buffer)) {
            retry = kFirstRetry;
            handleInputReport(buffer, event_, driver_, settings_.profile, ui_);
            continue;
        }
        std::unique_lock lock(mu_);
        cv_.wait_for(lock, retry, [this] { return quit_.load(); });
        retry = std::min<std::chrono::milliseconds>(retry * 2, kLongestRetry);
    }
}

} // namespace rivelo
