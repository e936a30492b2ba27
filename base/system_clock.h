#pragma once
// The clock of the running program: std::chrono's steady clock and the time of day.
#include "ports/clock.h"

namespace rivelo {

class SystemClock final : public Clock {
public:
    TimePoint now() override;
    void sleepUntil(TimePoint deadline) override;
    std::uint32_t timeOfDayMs() override;
    static SystemClock& instance();
};

} // namespace rivelo
