#pragma once
// The composition root of the program's core: from the ports it builds the device link, the
// send, the report listener, the action executor and the animation threads, and starts and stops
// them in order. The program, riveloctl, the benchmarks and the end-to-end tests all run on it.
#include "device/button_event.h"
#include "device/device_link.h"
#include "device/driver_state.h"
#include "device/report_listener.h"
#include "device/send_settings.h"
#include "ports/clock.h"
#include "ports/hid_backend.h"
#include "ports/host_shell.h"
#include "ports/input_sink.h"
#include "ports/ui_host.h"
#include "services/action_executor.h"
#include "services/animations.h"
#include "services/live_state.h"
#include "services/worker_ui.h"
#include "settings/macro_table.h"
#include "settings/profile_settings.h"

#include <functional>
#include <memory>
#include <string>

namespace rivelo {

// What the session talks to. Every reference outlives the session.
struct SessionPorts {
    HidBackend& hid;
    InputSink& input;
    HostShell& shell;
    Clock& clock;
    UiHost& ui;
    // Runs first on the listener and executor threads (to raise their priority); may be empty.
    std::function<void()> onWorkerStart{};
    // Whether the main window shows its main or its colour view (read on the animation threads);
    // empty: never.
    ViewShown mainViewShown{};
    ViewShown colorViewShown{};
};

class Session {
public:
    // Constructed on the UI thread. configPath is config.ini, the file every send writes.
    Session(SessionPorts ports, std::string configPath);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    SettingsState settings;
    DriverState driver;
    MacroTable macros;
    ButtonEvent event;
    AnimationState animation;

    DeviceLink& link() { return link_; }
    DeviceSender& sender() { return sender_; }
    AnimationThreads& animations() { return animations_; }
    ActionExecutor& executor() { return executor_; }
    DpiLevelSaver& dpiSaver() { return dpiSaver_; }
    // The mouse's live state: the profile in use, its DPI level, the sends that change them.
    LiveState& live() { return live_; }
    ReportListener& listener() { return listener_; }
    // The UI as the workers reach it (message boxes that a close can end).
    UiHost& workerUi() { return workerUi_; }

    // Opens the mouse's channels; false when the mouse is not there.
    bool openDevice() { return link_.open(); }
    // The mouse is there with both channels open: it can be driven.
    bool mousePresent() const;
    // Why the mouse cannot be driven, for people: not plugged in, or there but not to be opened
    // (with what to do about it). "" while it is present.
    std::string whyNoMouse() const;
    // The mouse went away (its channels are closed): a playing macro stops and releases what it
    // holds, and no button counts as held any more (its release will not come).
    void mouseGone();
    // Starts the listener and the executor (after the start-up send).
    void start();
    // Ends what could still write to the mouse or wait for the UI thread: message boxes of workers
    // end and the executor stops (a playing macro releases its keys). The link stays open, so a
    // close can still write the exit report as the last report. Idempotent.
    void stopActions();
    // Stops in order: message boxes of workers end, the executor (a playing macro releases its
    // keys), the listener (which closes the link), the animation threads; then a DPI level not
    // yet saved is saved. Idempotent.
    void stop();

private:
    SessionPorts ports_;
    std::string configPath_;
    WorkerUi workerUi_;
    DeviceLink link_;
    DeviceSender sender_;
    AnimationThreads animations_;
    DpiLevelSaver dpiSaver_;
    LiveState live_;
    ActionExecutor executor_;
    ReportListener listener_;
};

} // namespace rivelo
