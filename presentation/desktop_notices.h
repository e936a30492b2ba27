#pragma once
// What the desktop is told while the window is out of sight: a DPI level changed on the mouse, a
// profile switched from elsewhere (the next-profile button, the session bus), the mouse unplugged
// or back, a macro that plays for longer than kLongMacro starting and ending. Nothing is told
// while the window is visible and has focus (the window shows it), nor when the user turned the
// notices off. The sender (desktop/desktop_notifier) shows one notice at a time, each replacing the
// last.
#include "base/text_language.h"
#include "ports/clock.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace rivelo {

// A macro is announced once it has played this long, and its end only then.
inline constexpr std::chrono::milliseconds kLongMacro{2000};

// What the notices look at, at one moment.
struct NoticeState {
    bool connected = false;
    int activeProfile = 0; // 1..5; 0 before the first send
    int dpiLevel = 1;      // 1..4
    int dpiValue = 0;      // the level's DPI
    bool macroPlaying = false;
};

struct Notice {
    std::string summary;
    std::string body;
    int value = -1; // 0..100: a level bar; -1: none
    bool operator==(const Notice&) const = default;
};

// The level bar of DPI level 1..4: 25, 50, 75, 100.
int dpiLevelBar(int level);

class DesktopNotices {
public:
    explicit DesktopNotices(Clock& clock) : clock_(clock) {}

    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    // Looks at the program; the notice to show now, if any. windowInFront: the window is visible
    // and has focus. The first look only remembers; a change seen while the window is in front
    // or the notices are off is remembered and never told later.
    std::optional<Notice> update(const NoticeState& now, bool windowInFront);

    // When to look again though nothing else happens (a playing macro reaching kLongMacro).
    std::optional<Clock::TimePoint> nextLook() const;

private:
    Clock& clock_;
    bool enabled_ = true;
    bool started_ = false;
    NoticeState last_;
    Clock::TimePoint macroStart_{};
    bool macroTold_ = false; // the playing macro has been announced (or will not be)
};

} // namespace rivelo
