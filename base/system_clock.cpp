/*
 * Deadlines use the steady clock, which setting the system time does not move; the time of day
 * uses the system clock.
 */
#include "base/system_clock.h"

#include <thread>

namespace rivelo {

Clock::TimePoint SystemClock::now() {
    return std::chrono::steady_clock::now();
}

void SystemClock::sleepUntil(TimePoint deadline) {
    std::this_thread::sleep_until(deadline);
}

std::uint32_t SystemClock::timeOfDayMs() {
    using namespace std::chrono;
    // Counted in UTC, not local time; falls back to 0 after 86,399,999.
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms % (24LL * 60 * 60 * 1000));
}

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

} // namespace rivelo
