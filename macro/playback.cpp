/*
 * Plays a macro record as key and mouse-button input against a running deadline. Each step is
 * sent, flushed and noted as held or released; its pause then moves the deadline forward and the
 * loop waits for it. A stop takes effect in that wait or at the end of a pass, and both ways out
 * release what is still held.
 */
#include "macro/playback.h"

#include "macro/vk_table.h"

#include <array>

namespace rivelo {
namespace {

// Keys and mouse buttons a playback has pressed and not released, in the order of their presses.
class HeldInputs {
public:
    void pressed(std::uint8_t code) {
        for (int i = 0; i < count_; ++i) {
            if (held_[static_cast<std::size_t>(i)] == code) {
                return; // a key's auto-repeat records further presses; one release ends them all
            }
        }
        if (count_ < static_cast<int>(held_.size())) {
            held_[static_cast<std::size_t>(count_++)] = code;
        }
    }
    void released(std::uint8_t code) {
        for (int i = 0; i < count_; ++i) {
            if (held_[static_cast<std::size_t>(i)] == code) {
                // Closing the gap keeps the order of presses, which releaseAll walks backwards.
                for (int j = i + 1; j < count_; ++j) {
                    held_[static_cast<std::size_t>(j - 1)] = held_[static_cast<std::size_t>(j)];
                }
                --count_;
                return;
            }
        }
    }
    // Releases everything still held, the last pressed first.
    void releaseAll(InputSink& in) {
        for (int i = count_ - 1; i >= 0; --i) {
            performStep(in, held_[static_cast<std::size_t>(i)], kActionRelease);
        }
        count_ = 0;
        in.flush();
    }

private:
    // pressed() keeps codes unique, so 256 slots are enough for every 8-bit code.
    std::array<std::uint8_t, 256> held_{};
    int count_ = 0;
};

} // namespace

void performStep(InputSink& input, std::uint8_t code, std::uint8_t action) {
    if (action != kActionPress && action != kActionRelease) {
        return;
    }
    const bool down = action == kActionPress;
    // Mouse buttons share the code range with keys, so they must be picked out first.
    if (const auto button = vk::stepMouseButton(code)) {
        input.mouseButton(*button, down);
        return;
    }
    input.key(code, down);
}

int playbackPasses(const MacroRecord& record, bool loopMode) {
    if (loopMode) {
        return kLoopModePasses;
    }
    // A repeat count of 0 gives no pass at all.
    return record.repeatMode() != 0 ? record.repeatCount() : 1;
}

void playMacroRecord(const MacroRecord& record, int passes, InputSink& input, Clock& clock,
                     const std::function<bool()>& stop) {
    const int steps = record.steps();

    // Lives outside the pass loop, so an input pressed in one pass and released in a later one
    // stays tracked.
    HeldInputs held;
    auto deadline = clock.now();
    int stepsWithoutPause = 0;
    for (int pass = 0; pass < passes; ++pass) {
        for (int s = 0; s < steps; ++s) {
            const MacroStep step = record.step(s);
            performStep(input, step.code, step.action);
            input.flush();
            if (step.action == kActionPress) {
                held.pressed(step.code);
            } else if (step.action == kActionRelease) {
                held.released(step.code);
            }
            const auto now = clock.now();
            // A step 15 ms late restarts the schedule at now. One 8 ms late keeps the old
            // schedule, and the next pauses shrink until it has caught up.
            if (now - deadline > kMaxScheduleCatchUp) {
                deadline = now;
            }
            // Added to the deadline, not to now, so lateness does not pile up: with 5 ms pauses, a
            // step due at 5 but sent at 6 still sets the next deadline to 10.
            deadline += std::chrono::milliseconds(step.delayMs);
            if (deadline > now) {
                stepsWithoutPause = 0;
            } else if (++stepsWithoutPause >= kStepsBeforeRest) {
                stepsWithoutPause = 0;
                deadline = now + kBusyRest;
            }
            if (!sleepUntilUnless(clock, deadline, stop)) {
                held.releaseAll(input);
                return;
            }
        }
        // A record without steps never reaches the wait above, so only this check can end its
        // passes early.
        if (stop()) {
            held.releaseAll(input);
            return;
        }
    }
}

} // namespace rivelo
