/*
 * Holds at most one waiting switch, pending_, and lets the caller's timer drive it. focusChanged
 * stores the window and starts the settle time; poll then drops the switch, asks to be called
 * later, or applies the profile. The rules and the last sent profile are looked up anew at each
 * poll past the settle time.
 */
#include "services/profile_switcher.h"

#include <utility>

namespace rivelo {

ProfileSwitcher::ProfileSwitcher(Clock& clock, const ButtonEvent& event, const DriverState& driver,
                                 ProfileTarget& target)
    : clock_(clock), event_(event), driver_(driver), target_(target) {}

void ProfileSwitcher::setRules(FocusRules rules) {
    rules_ = std::move(rules);
}

void ProfileSwitcher::focusChanged(const FocusedWindow& window) {
    // A newer window replaces the waiting one and restarts the time: focus at 0 ms and again at
    // 200 ms lets nothing go before 500 ms.
    pending_ = window;
    focusedAt_ = clock_.now();
    waitTold_ = false;
}

void ProfileSwitcher::ownWindowFocused(const FocusedWindow& window) {
    // Set only so that tell() can name this window; it is dropped right after.
    pending_ = window;
    tell("the program's own window, profile kept");
    pending_.reset();
    waitTold_ = false;
}

bool ProfileSwitcher::held() const {
    return event_.buttonHeld.load() || event_.macroPlaying.load() || event_.eventPending.load() ||
           target_.busy();
}

void ProfileSwitcher::tell(const std::string& outcome) const {
    if (report_ && pending_) {
        report_("focus: class \"" + pending_->windowClass + "\", exe \"" + pending_->exe +
                "\", title \"" + pending_->title + "\": " + outcome);
    }
}

std::optional<Clock::TimePoint> ProfileSwitcher::poll() {
    if (!pending_) {
        return std::nullopt;
    }
    const auto now = clock_.now();
    if (now < focusedAt_ + kSettle) {
        return focusedAt_ + kSettle;
    }
    // The rules of the moment the switch goes, so an edit made meanwhile counts.
    const auto profile = profileForWindow(rules_, *pending_);
    if (!profile || *profile == driver_.sentProfile.load()) {
        tell(profile ? "profile " + std::to_string(*profile) + " already sent" : "no rule");
        pending_.reset();
        return std::nullopt;
    }
    if (held()) {
        if (!waitTold_) {
            tell("profile " + std::to_string(*profile) + " waits");
            waitTold_ = true;
        }
        return now + kRecheck;
    }
    tell("profile " + std::to_string(*profile) + " sent");
    // Emptied after tell(), which reads it, and before the apply, so a poll made from within the
    // apply finds nothing waiting.
    pending_.reset();
    target_.applyProfile(*profile);
    return std::nullopt;
}

} // namespace rivelo
