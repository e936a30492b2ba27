/*
 * Runs two animations on background threads: a blink on the main view while the settings are
 * unconfirmed, and a lighting preview on the colour view. Each start call claims a running flag in
 * AnimationState by compare-exchange, so a second start returns false while the first still holds
 * it. The thread writes the look into atomics, asks for a repaint and gives the flag back at its
 * normal end. Stopping cancels and joins the workers, after which spawn creates no more.
 */
#include "services/animations.h"

#include "device/button_event.h"

namespace rivelo {

bool claimWaitBlinker(AnimationState& anim) {
    bool idle = false;
    return anim.blinkThreadRunning.compare_exchange_strong(idle, true);
}

// The caller must already hold the blinkThreadRunning claim. A cancelled run returns without
// clearing it, because a newer blinker may own the flag by then.
void runWaitBlinker(const DriverState& driver, AnimationState& anim, UiHost& ui, Clock& clock,
                    const ViewShown& mainViewShown, const Cancelled& cancelled) {
    for (;;) {
        if (mainViewShown()) {
            auto deadline = clock.now();
            while (!driver.settingsConfirmed.load()) {
                for (int i = 0; i < kBlinksPerCheck; ++i) {
                    if (cancelled()) {
                        return;
                    }
                    anim.blinkLit.store(!anim.blinkLit.load());
                    ui.invalidate();
                    // Deadlines add up from one starting time, so time spent repainting does not
                    // lengthen the phases.
                    deadline += kBlinkPhase;
                    if (!sleepUntilUnless(clock, deadline, cancelled)) {
                        return;
                    }
                }
                // The view and the confirmation are checked only between batches of
                // kBlinksPerCheck flips, so a confirmation in mid-batch ends the blinking when the
                // batch is done.
                if (!mainViewShown()) {
                    break;
                }
            }
        }
        if (cancelled()) {
            return;
        }
        // Restored before the flag is released: afterwards a new blinker may already be writing
        // blinkLit.
        anim.blinkLit.store(true);
        anim.blinkThreadRunning.store(false);
        // A send that armed a new wait just now found this thread still running and started no
        // other: this one takes the new wait over.
        if (driver.settingsConfirmed.load() || !mainViewShown() || !claimWaitBlinker(anim)) {
            return;
        }
    }
}

void runLedPreview(const DriverState& driver, AnimationState& anim, const SettingsState& settings,
                   UiHost& ui, Clock& clock, const ViewShown& colorViewShown,
                   const Cancelled& cancelled) {
    const auto currentLevel = [&] {
        return static_cast<int>(indexIn(settings.profile.dpiLevel.load(), kDpiLevels));
    };
    int shownLevel = currentLevel();
    anim.ledPreviewColor.store(shownLevel);
    const auto sleepFor = [&](Clock::Duration d) {
        return sleepUntilUnless(clock, clock.now() + d, cancelled);
    };
    if (colorViewShown()) {
        do {
            const auto mode = driver.ledApplied.load();
            const int level = currentLevel();
            if (mode == 3) {
                anim.ledPreviewDark.store(true);
                anim.ledPreviewColor.store(level);
            } else if (mode == 2) {
                anim.ledPreviewDark.store(false);
                anim.ledPreviewColor.store(level);
            } else if (level != shownLevel) {
                // A changed level interrupts the cycle and stays lit for kPreviewLevelHold plus
                // one normal step. Modes 2 and 3 leave shownLevel alone, so a level changed under
                // them gets this hold once cycling resumes.
                anim.ledPreviewColor.store(level);
                anim.ledPreviewDark.store(false);
                ui.invalidate();
                shownLevel = level;
                if (!sleepFor(kPreviewLevelHold)) {
                    return;
                }
            } else if (anim.ledPreviewDark.load()) {
                anim.ledPreviewDark.store(false);
            } else {
                anim.ledPreviewDark.store(true);
                // The colour advances in the dark step and shows in the next lit one: starting
                // from level 2, the lit colours run 2, 3, 0, 1.
                anim.ledPreviewColor.store((anim.ledPreviewColor.load() + 1) % kDpiLevels);
            }
            ui.invalidate();
            if (!sleepFor(driver.ledApplied.load() == 1 ? kPreviewFastStep : kPreviewSlowStep)) {
                return;
            }
        } while (colorViewShown());
    }
    if (!cancelled()) {
        anim.ledPreviewRunning.store(false);
    }
}

AnimationThreads::AnimationThreads(const DriverState& driver, AnimationState& anim,
                                   const SettingsState& settings, UiHost& ui, Clock& clock,
                                   ViewShown mainViewShown, ViewShown colorViewShown)
    : driver_(driver), anim_(anim), settings_(settings), ui_(ui), clock_(clock),
      mainViewShown_(std::move(mainViewShown)), colorViewShown_(std::move(colorViewShown)) {}

AnimationThreads::~AnimationThreads() {
    stop();
}

// Call with mu_ held. A worker sets done as its last act, so the join hardly waits.
void AnimationThreads::reapFinished() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void AnimationThreads::spawn(std::function<void()> body) {
    std::lock_guard lock(mu_);
    reapFinished();
    // stop sets quit_ under the same mutex, so a worker is either in the list that stop joins or
    // never created.
    if (quit_.load()) {
        return;
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread t([body = std::move(body), done] {
        body();
        done->store(true);
    });
    workers_.push_back({std::move(t), std::move(done)});
}

void AnimationThreads::launchWaitBlinker() {
    // A newer launch changes the epoch, which cancels an older blinker that still compares against
    // its own number.
    const unsigned epoch = ++blinkerEpoch_;
    spawn([this, epoch] {
        runWaitBlinker(driver_, anim_, ui_, clock_, mainViewShown_,
                       [this, epoch] { return quit_.load() || blinkerEpoch_.load() != epoch; });
    });
}

bool AnimationThreads::startWaitBlinker() {
    if (!claimWaitBlinker(anim_)) {
        return false;
    }
    anim_.blinkLit.store(true); // a new wait starts with the number shown
    launchWaitBlinker();
    return true;
}

bool AnimationThreads::startLedPreview() {
    bool expected = false;
    if (!anim_.ledPreviewRunning.compare_exchange_strong(expected, true)) {
        return false;
    }
    spawn([this] {
        runLedPreview(driver_, anim_, settings_, ui_, clock_, colorViewShown_,
                      [this] { return quit_.load(); });
    });
    return true;
}

void AnimationThreads::stop() {
    std::vector<Worker> workers;
    {
        std::lock_guard lock(mu_);
        quit_.store(true);
        // The list is taken under the lock but joined outside it, so a concurrent start call is
        // not held up and finds quit_ set.
        workers.swap(workers_);
    }
    for (auto& w : workers) {
        w.thread.join();
    }
}

} // namespace rivelo
