#pragma once
// Switches the profile when another window gets the focus, by the rules (settings/focus_rules.h).
//
// - A switch sends through the program's own apply path (ProfileTarget), exactly as choosing the
//   profile and applying it in the window does.
// - The focus must stay for kSettle first: alt-tab through several windows sends at most one
//   profile, the one of the window that stays.
// - Never while a reported button is held down, its press is being performed, a macro plays or
//   the window is busy with another send or a dialog: the switch waits until that is over. (A
//   confirmation the mouse still owes does not hold it: the send arms a new one, as an apply
//   in the window does.)
// - Once per focus change, and not at all when the profile is the one last sent.
//
// Everything runs on the thread that owns the window: focusChanged when the desktop reports a
// window, poll when the time it returned has come.
#include "device/button_event.h"
#include "device/driver_state.h"
#include "ports/clock.h"
#include "settings/focus_rules.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace rivelo {

// The program's apply path, as the window and the bus's ApplyProfile use it.
class ProfileTarget {
public:
    virtual ~ProfileTarget() = default;
    // Another send, a dialog or the close is under way.
    virtual bool busy() const = 0;
    // Chooses profile 1..5 and sends it.
    virtual void applyProfile(int profile) = 0;
};

class ProfileSwitcher {
public:
    static constexpr Clock::Duration kSettle = std::chrono::milliseconds(300);
    // How often a switch that waits for a release or a macro's end looks again.
    static constexpr Clock::Duration kRecheck = std::chrono::milliseconds(50);

    ProfileSwitcher(Clock& clock, const ButtonEvent& event, const DriverState& driver,
                    ProfileTarget& target);

    void setRules(FocusRules rules);
    // Told one line per focus change once it is decided ("focus: class \"xterm\", exe \"xterm\",
    // title \"~\": profile 2 sent"; "... already sent", "... no rule"; "... waits" once when a
    // held button or a macro holds it back), for the log.
    void setReporter(std::function<void(const std::string&)> report) {
        report_ = std::move(report);
    }
    const FocusRules& rules() const { return rules_; }

    // The desktop reports the focused window.
    void focusChanged(const FocusedWindow& window);
    // A window of the program itself took the focus: the profile stays what it is (the user is
    // about to edit it, whatever the default profile says) and a switch not sent yet is dropped.
    void ownWindowFocused(const FocusedWindow& window);
    // Sends the waiting switch when it may go. Returns when to call again; nothing when no switch
    // waits.
    std::optional<Clock::TimePoint> poll();
    bool waiting() const { return pending_.has_value(); }

private:
    bool held() const;
    void tell(const std::string& outcome) const;

    Clock& clock_;
    const ButtonEvent& event_;
    const DriverState& driver_;
    ProfileTarget& target_;
    FocusRules rules_;
    std::function<void(const std::string&)> report_;
    std::optional<FocusedWindow> pending_;
    Clock::TimePoint focusedAt_{};
    bool waitTold_ = false;
};

} // namespace rivelo
