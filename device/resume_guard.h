#pragma once
// Tells a removal of the mouse caused by the system's sleep from an unplug. While the system
// sleeps, and for a short while after it resumes, the USB bus enumerates its devices again: the
// mouse's nodes go away and come back under possibly other names. Such a removal starts a wait
// for the mouse instead of ending the program; only when the wait runs out does the program end
// as on an unplug.
//
// Single-threaded (the UI thread); time comes from the caller, so the rules are tested with a
// manual clock.
#include "ports/clock.h"

#include <chrono>
#include <optional>

namespace rivelo {

// How long after a resume a removal still counts as part of it.
inline constexpr Clock::Duration kResumeSettleTime = std::chrono::seconds(10);
// How long the program waits for the mouse to come back.
inline constexpr Clock::Duration kResumeWaitLimit = std::chrono::seconds(30);

class ResumeGuard {
public:
    using TimePoint = Clock::TimePoint;
    using Duration = Clock::Duration;

    ResumeGuard() = default;
    ResumeGuard(Duration settleTime, Duration waitLimit)
        : settleTime_(settleTime), waitLimit_(waitLimit) {}

    // The system is about to sleep.
    void suspending();
    // The system is awake again. A wait in progress then lasts at least waitLimit from now, so
    // the time asleep never counts against the mouse.
    void resumed(TimePoint now);

    // At a removal of the mouse: true when it falls while the system sleeps, within settleTime
    // after a resume (inclusive) or during a wait already in progress; the wait then runs until
    // waitDeadline() (a wait in progress keeps its deadline). False: an unplug, or a removal
    // after the deadline of the wait in progress.
    bool waitInsteadOfEnding(TimePoint now);
    // The mouse is back: the wait ends.
    void deviceBack() { deadline_.reset(); }

    bool waiting() const { return deadline_.has_value(); }
    std::optional<TimePoint> waitDeadline() const { return deadline_; }
    // A wait is in progress and its deadline has come: the program ends as on an unplug.
    bool waitExpired(TimePoint now) const { return deadline_ && now >= *deadline_; }

private:
    Duration settleTime_ = kResumeSettleTime;
    Duration waitLimit_ = kResumeWaitLimit;
    bool sleeping_ = false;
    std::optional<TimePoint> resumedAt_;
    std::optional<TimePoint> deadline_;
};

} // namespace rivelo
