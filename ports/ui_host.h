#pragma once
// The UI side as the logic sees it: message boxes, repaint requests and work for the UI thread.
// The Qt implementation lives with the main window; tests use a recorder.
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

// For headless callers (riveloctl, benchmarks): message boxes go to stderr, nothing repaints.
class ConsoleUiHost final : public UiHost {
public:
    // How every box's text is put before it is printed (riveloctl: in the locale's language);
    // unset: as it is.
    static void setTranslator(std::function<std::string(const std::string&)> translate);
    void messageBox(const std::string& text) override;
    void invalidate() override {}
    void runOnUi(std::function<void()> fn) override { fn(); }
};

} // namespace rivelo
