// Input-report handling on arbitrary bytes. The first byte sets the report length (1..64); then
// each report is one control byte and that many report bytes (the last report may be cut short,
// its missing bytes read as 0, as for a short read). The control byte plays the other threads
// between two reports: bit 0 the executor finishes the pending event, bit 1 a send starts
// (the confirmation is awaited again and the waiting blinker runs), bits 2..3 the loop mode
// (MACRO_MODE2). After every report the effect must match the change it made:
// - while the confirmation is awaited, only (6, 0) counts: it sets settingsConfirmed, stops the
//   blinker and repaints once; nothing else changes;
// - while running, a press (byte 1 above 0xF0) with nothing pending always becomes the pending
//   event; a stop is requested only while an event is pending; an ignored report changes nothing;
// - no report shows a message box, and no stop request outlives its event.
#include "device/button_event.h"
#include "device/driver_state.h"
#include "device/report_listener.h"
#include "ports/ui_host.h"
#include "settings/profile_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>

using namespace rivelo;

namespace {

class CountingUiHost final : public UiHost {
public:
    void messageBox(const std::string&) override { std::abort(); }
    void invalidate() override { ++invalidations; }
    void runOnUi(std::function<void()> fn) override { fn(); }
    int invalidations = 0;
};

struct Snapshot {
    bool pending;
    std::uint8_t code;
    bool stop;
    bool running;
    bool blinkStarted;
    int invalidations;

    Snapshot(const ButtonEvent& e, const DriverState& d, const CountingUiHost& ui)
        : pending(e.eventPending.load()), code(e.eventCode.load()), stop(e.stopRequested.load()),
          running(d.settingsConfirmed.load()), blinkStarted(d.blinkStarted.load()),
          invalidations(ui.invalidations) {}

    bool sameEvent(const Snapshot& o) const {
        return pending == o.pending && code == o.code && stop == o.stop;
    }
    bool sameDriver(const Snapshot& o) const {
        return running == o.running && blinkStarted == o.blinkStarted &&
               invalidations == o.invalidations;
    }
};

void require(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t length = 1 + data[0] % 64;
    ButtonEvent event;
    DriverState driver;
    ProfileSettings profile;
    CountingUiHost ui;

    std::size_t at = 1;
    while (at < size) {
        const std::uint8_t control = data[at++];
        if ((control & 1) != 0) {
            // The executor is done with the event (a stopped macro ends here too).
            event.stopRequested.store(false);
            event.eventPending.store(false);
        }
        if ((control & 2) != 0) {
            driver.settingsConfirmed.store(false);
            driver.blinkStarted.store(true);
        }
        profile.loopMode = (control >> 2) & 3;
        const bool loopMode = profile.loopMode.load() != 0;

        const auto report = std::span<const std::uint8_t>(data + at, std::min(length, size - at));
        at += report.size();
        const std::uint8_t id = report.size() > 0 ? report[0] : 0;
        const std::uint8_t code = report.size() > 1 ? report[1] : 0;

        const Snapshot before(event, driver, ui);
        const auto effect = handleInputReport(report, event, driver, profile, ui);
        const Snapshot after(event, driver, ui);

        if (!before.running) {
            require(after.sameEvent(before));
            if (id == kConfirmReportId && code == 0) {
                require(effect == ReportEffect::Confirmed);
                require(after.running && !after.blinkStarted &&
                        after.invalidations == before.invalidations + 1);
            } else {
                require(effect == ReportEffect::Ignored && after.sameDriver(before));
            }
        } else {
            require(after.sameDriver(before));
            switch (effect) {
            case ReportEffect::EventStored:
                require(!before.pending && code > 0xF0 && after.pending && after.code == code &&
                        after.stop == before.stop);
                break;
            case ReportEffect::StopRequested:
                require(before.pending && after.pending && after.code == before.code &&
                        after.stop && (code > 0xF0 ? !loopMode : code == 0 && loopMode));
                break;
            case ReportEffect::Ignored:
                require(after.sameEvent(before) && (code <= 0xF0 || before.pending));
                break;
            case ReportEffect::Confirmed:
                std::abort();
            }
        }
        require(!after.stop || after.pending);
    }
    return 0;
}
