#pragma once
// The two small animation threads of the main window: the WaitBlinker blinks the number of the
// button to press while the mouse's confirmation is awaited; the LedPreview animates the lighting
// preview of the colour view. They change only their own cells (AnimationState), read the
// confirmation's state and ask the UI to repaint.
#include "device/driver_state.h"
#include "ports/clock.h"
#include "ports/ui_host.h"
#include "settings/profile_settings.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace rivelo {

// What the window's animations show; read by the painting, written by the animation threads.
struct AnimationState {
    std::atomic<bool> blinkLit{false}; // the number of the button to press is shown
    std::atomic<bool> blinkThreadRunning{false};
    std::atomic<bool> ledPreviewDark{false}; // lighting preview of the colour view
    std::atomic<int> ledPreviewColor{0};
    std::atomic<bool> ledPreviewRunning{false};
};

inline constexpr auto kBlinkPhase = std::chrono::milliseconds(500);
inline constexpr int kBlinksPerCheck = 6;
inline constexpr auto kPreviewLevelHold = std::chrono::milliseconds(2000);
inline constexpr auto kPreviewFastStep = std::chrono::milliseconds(800); // lighting mode 1
inline constexpr auto kPreviewSlowStep = std::chrono::milliseconds(1200);

// Whether the main window shows a view; read on the animation threads.
using ViewShown = std::function<bool()>;
// True when the thread must end now (program end, or a newer WaitBlinker took over).
using Cancelled = std::function<bool()>;

// The WaitBlinker, on the calling thread: while the main view is shown and the confirmation is
// awaited, inverts blinkLit and repaints every 500 ms, looking at both conditions every six
// phases; then shows the number steadily (blinkLit true) and clears blinkThreadRunning. When
// cancelled it ends at once and leaves the cells alone.
void runWaitBlinker(const DriverState& driver, AnimationState& anim, UiHost& ui, Clock& clock,
                    const ViewShown& mainViewShown, const Cancelled& cancelled);

// The LedPreview, on the calling thread, while the colour view is shown: lighting mode 3 shows
// the current level's colour dark, mode 2 lit; modes 0 and 1 alternate lit and dark and step
// through the four level colours (1200 ms or 800 ms a step), showing a newly chosen level's colour
// for 2 s. Then clears ledPreviewRunning. When cancelled it ends at once.
void runLedPreview(const DriverState& driver, AnimationState& anim, const SettingsState& settings,
                   UiHost& ui, Clock& clock, const ViewShown& colorViewShown,
                   const Cancelled& cancelled);

// The rule that keeps one WaitBlinker at a time: true when the caller may run one (it has set
// blinkThreadRunning), false while another runs.
bool claimWaitBlinker(AnimationState& anim);

// Owns the animation threads so they end cleanly with the program.
class AnimationThreads {
public:
    AnimationThreads(const DriverState& driver, AnimationState& anim, const SettingsState& settings,
                     UiHost& ui, Clock& clock, ViewShown mainViewShown, ViewShown colorViewShown);
    ~AnimationThreads();
    AnimationThreads(const AnimationThreads&) = delete;
    AnimationThreads& operator=(const AnimationThreads&) = delete;

    // Sets blinkThreadRunning and starts a WaitBlinker, unless one is running (that one then
    // blinks for the current wait). Safe from any thread.
    bool startWaitBlinker();
    // Sets ledPreviewRunning and starts a LedPreview, unless one is running.
    bool startLedPreview();
    // Ends every animation thread and joins them.
    void stop();

private:
    void launchWaitBlinker();
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void spawn(std::function<void()> body);
    void reapFinished(); // needs mu_

    const DriverState& driver_;
    AnimationState& anim_;
    const SettingsState& settings_;
    UiHost& ui_;
    Clock& clock_;
    ViewShown mainViewShown_;
    ViewShown colorViewShown_;
    std::atomic<bool> quit_{false};
    std::atomic<unsigned> blinkerEpoch_{0};
    std::mutex mu_;
    std::vector<Worker> workers_;
};

} // namespace rivelo
