/*
 * Decides between waiting and ending from a sleep flag, the last resume time and one optional
 * deadline, whose presence is itself the sign that a wait is running.
 */
#include "device/resume_guard.h"

#include <algorithm>

namespace rivelo {

void ResumeGuard::suspending() {
    sleeping_ = true;
}

void ResumeGuard::resumed(TimePoint now) {
    sleeping_ = false;
    resumedAt_ = now;
    if (deadline_) {
        // With a 30 s limit, a resume at 100 s moves a deadline of 110 s to 130 s.
        deadline_ = std::max(*deadline_, now + waitLimit_);
    }
}

bool ResumeGuard::waitInsteadOfEnding(TimePoint now) {
    if (deadline_) {
        return now < *deadline_;
    }
    const bool settling = resumedAt_ && now >= *resumedAt_ && now - *resumedAt_ <= settleTime_;
    if (!sleeping_ && !settling) {
        return false;
    }
    deadline_ = now + waitLimit_;
    return true;
}

} // namespace rivelo
