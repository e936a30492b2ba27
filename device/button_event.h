#pragma once
// The one pending button event between the report listener and the action executor. No lock:
// the listener stores eventCode before it sets eventPending (release), the executor reads
// eventCode only after it has seen eventPending (acquire), and only the executor clears
// eventPending, after the event has been handled, so a press stored while it is idle is never
// lost and presses that arrive meanwhile are not queued.
#include "ports/clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace rivelo {

struct ButtonEvent {
    std::atomic<bool> eventPending{false};
    std::atomic<std::uint8_t> eventCode{0};
    std::atomic<bool> stopRequested{false}; // the macro being played must stop
};

// Sleeps until deadline in slices of at most `slice`, so that a worker notices a request to stop
// (stop() true) within one slice even in a long pause. Returns false when it ended early because
// of stop(). The last slice ends exactly at the deadline.
template <class StopFn>
bool sleepUntilUnless(Clock& clock, Clock::TimePoint deadline, StopFn&& stop,
                      Clock::Duration slice = std::chrono::milliseconds(50)) {
    for (;;) {
        if (stop()) {
            return false;
        }
        const auto now = clock.now();
        if (now >= deadline) {
            return true;
        }
        clock.sleepUntil(std::min(deadline, now + slice));
    }
}

} // namespace rivelo
