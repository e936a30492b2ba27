#pragma once
// The action executor: performs the host function of a button whose press the mouse reported
// (the function table's DPI steps, key chords, programs started by role, the next profile and
// macros). One thread waits for the pending ButtonEvent and handles it; the operations below are
// also called directly by tests.
#include "device/button_event.h"
#include "device/driver_state.h"
#include "ports/clock.h"
#include "ports/host_shell.h"
#include "ports/input_sink.h"
#include "ports/ui_host.h"
#include "services/dpi_level_saver.h"
#include "settings/function_table.h"
#include "settings/ini_file.h"
#include "settings/macro_table.h"
#include "settings/profile_settings.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace rivelo {

// What the executor asks of the device side.
class DeviceCommands {
public:
    virtual ~DeviceCommands() = default;
    // SetDpi of the current level with its stop from dpiApplied and ledApplied.
    virtual void sendDpiLevel() = 0;
    // The full send of the live settings.
    virtual void sendSettings() = 0;
};

// For callers without a mouse (benchmarks, end-to-end input tests).
class NullDeviceCommands final : public DeviceCommands {
public:
    void sendDpiLevel() override {}
    void sendSettings() override {}
};

// Everything the host functions read and act on. All references outlive the executor.
struct ActionContext {
    SettingsState& settings;
    DriverState& driver;
    MacroTable& macros;
    ButtonEvent& event;
    InputSink& input;
    HostShell& shell;
    Clock& clock;
    UiHost& ui;
    DeviceCommands& device;
    std::string configPath;
    // Told about a config.ini write that failed (the DPI level, on the executor thread). Default:
    // a line on stderr.
    std::function<void(const ini::WriteResult&)> onWriteFailure{};
    // Saves the DPI level a button stepped to, at most once a second; none: at once.
    DpiLevelSaver* dpiSaver = nullptr;
    // Set by the executor when it is being stopped: a playing macro ends at once.
    const std::atomic<bool>* quit = nullptr;
};

// The host function of button 1..7, from the function table's row of the code the button holds in
// the live settings: its DPI action when it has one, else its host action (a macro only when its
// slot is in use; nothing for a code without one).
void runButtonFunction(ActionContext& ctx, int button);

// Moves dpiLevel by a DPI action (1 up, -1 down, anything else cycle) to the next enabled level,
// then sends the level, repaints and saves DPI_LEVEL of the current profile (also when the level
// did not change; through the DPI saver when there is one; not while config writes are held).
void stepDpiLevel(ActionContext& ctx, std::int32_t action);

// Plays macro slot m from a copy taken at the start, with each step's pause measured from the
// playback's start (start + the sum of the pauses so far), so pauses never drift. A stop request
// ends it within 50 ms, even in the middle of a pause; every key and mouse button it pressed and
// did not release is then released, last pressed first.
void playMacro(ActionContext& ctx, int slot);

// Handles the pending event: the button whose device number it carries (nothing when none has
// it), then clears eventPending and stopRequested. For the executor thread and for benchmarks.
void performPendingEvent(ActionContext& ctx);

class ActionExecutor {
public:
    // onThreadStart runs first on the executor thread (to raise its priority).
    explicit ActionExecutor(ActionContext ctx, std::function<void()> onThreadStart = {});
    ~ActionExecutor();
    ActionExecutor(const ActionExecutor&) = delete;
    ActionExecutor& operator=(const ActionExecutor&) = delete;

    void start();
    // Ends a playing macro (its held keys are released), wakes the thread and joins it. A press
    // still pending is dropped.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run();

    ActionContext ctx_;
    std::function<void()> onThreadStart_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

} // namespace rivelo
