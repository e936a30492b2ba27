#pragma once
// A mouse in software that keeps the real mouse's side of the contract, so the whole program runs,
// is tested and shown without the device. The mouse's own behaviour (what it applies, the
// confirmation, which presses it reports) is SimulatedMouseState; this is the HID side around it.
//
// - It lists itself as a HID interface (vendor 0x18F8, product 0x0F99) with a pointer collection
//   and the two vendor collections 0xFF00/1 (input) and 0xFF01/1 (feature), on one path or two,
//   with report lengths computed from its report descriptor as for a real device.
// - Feature reports written on a write channel go to the state machine; the input reports it
//   sends are padded to the input report length and queued on every open read channel.
// - It can be unplugged (open channels die, as a removed device node does) and plugged again; as a
//   DeviceWatch it reports both.
//
// Every member is safe from any thread. readInput blocks on a condition variable until a report
// arrives, the channel is cancelled or the mouse is unplugged.
#include "base/system_clock.h"
#include "device/simulated_mouse_state.h"
#include "ports/clock.h"
#include "ports/device_watch.h"
#include "ports/hid_backend.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace rivelo {

class SimulatedMouse final : public HidBackend, public DeviceWatch {
public:
    struct Options {
        // Both vendor collections on one path (as one hidraw node), or each on its own.
        bool sharedPath = true;
        std::string path = "sim:/dev/hidraw-rivelo";
        // Payload bytes after the report ID: the input and feature report lengths are one more.
        std::size_t inputPayload = 8;
        std::size_t featurePayload = 8;
        // Other HID interfaces listed before the mouse (another vendor's keyboard, ...).
        std::vector<HidInterfaceInfo> others;
    };

    using LoggedReport = SimulatedMouseState::LoggedReport;
    struct State : SimulatedMouseState::Values {
        std::size_t inputsQueued = 0; // input reports not yet read by the open read channels
    };

    SimulatedMouse();
    explicit SimulatedMouse(Options options, Clock& clock = SystemClock::instance());
    ~SimulatedMouse() override;
    SimulatedMouse(const SimulatedMouse&) = delete;
    SimulatedMouse& operator=(const SimulatedMouse&) = delete;

    // HidBackend
    std::vector<HidInterfaceInfo> enumerate() override;
    std::unique_ptr<HidChannel> open(const HidInterfaceInfo& iface, ChannelMode mode,
                                     std::string* error = nullptr) override;

    // DeviceWatch: unplug() and plug() are reported on the thread that calls them.
    bool start(Handler handler) override;
    void stop() override;

    // The user's hand: program buttons 1..7. Out-of-range numbers do nothing.
    void press(int button);
    void release(int button);
    // A raw input report from the vendor collection, bypassing the firmware model (for reports the
    // firmware would not send, such as presses of unknown buttons). Padded or cut to the input
    // report length.
    void injectInput(std::vector<std::uint8_t> report);
    void unplug();
    void plug();

    std::vector<LoggedReport> featureLog() const;
    void clearLog();
    State state() const;
    // Called with every feature report received, on the writing thread, after it was applied.
    void setFeatureObserver(std::function<void(const LoggedReport&)> observer);
    // Called whenever the state changes (report applied, press, plug), on the changing thread.
    void setStateObserver(std::function<void()> observer);

    // The report descriptor of the vendor collections (and of the pointer collection), from which
    // the report lengths are computed as for a real device.
    std::vector<std::uint8_t> reportDescriptor() const;
    std::size_t inputReportLength() const { return options_.inputPayload + 1; }
    std::size_t featureReportLength() const { return options_.featurePayload + 1; }
    std::string readPath() const;
    std::string writePath() const;

private:
    class Channel;
    struct Shared;

    // The user's hand on a button, down or up.
    void hand(int button, bool down);
    // To every open read channel; with shared_->mu held.
    void deliver(std::span<const std::uint8_t> report);
    void notifyWatch(DeviceEvent event);

    Options options_;
    Clock& clock_;
    std::shared_ptr<Shared> shared_;
    std::mutex watchMu_; // serialises handler calls and start/stop
    Handler handler_;
};

} // namespace rivelo
