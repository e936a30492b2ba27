#pragma once
// The UI side as the logic sees it: message boxes, repaint requests and work for the UI thread.
// The Qt implementation lives with the main window, the console one in base/console_ui_host.h;
// tests use a recorder.
#include <chrono>
#include <functional>
#include <string>

namespace rivelo {

class UiHost {
public:
    virtual ~UiHost() = default;
    // A modal message box with an OK button only. Returns when the user has closed it; a call
    // from a worker thread blocks that worker until then.
    virtual void messageBox(const std::string& text) = 0;
    // Ask for a repaint of the whole main window. Safe from any thread.
    virtual void invalidate() = 0;
    // Run fn on the UI thread (asynchronously). Safe from any thread.
    virtual void runOnUi(std::function<void()> fn) = 0;
    // Run fn on the UI thread once delay has passed. Safe from any thread. A host without timers
    // runs it as runOnUi does.
    virtual void runOnUiAfter(std::chrono::milliseconds delay, std::function<void()> fn) {
        (void)delay;
        runOnUi(std::move(fn));
    }
};

} // namespace rivelo
