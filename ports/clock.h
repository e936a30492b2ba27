#pragma once
// Time as the logic sees it. The program uses the system clock (base/system_clock.h); tests use a
// manual clock.
#include <algorithm>
#include <chrono>
#include <cstdint>

namespace rivelo {

class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;
    virtual ~Clock() = default;
    virtual TimePoint now() = 0;
    virtual void sleepUntil(TimePoint deadline) = 0;
    void sleepFor(Duration d) { sleepUntil(now() + d); }
    // Milliseconds since midnight UTC (the recorder measures pauses with it).
    virtual std::uint32_t timeOfDayMs() = 0;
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
