/*
 * Turns the difference between two successive snapshots into at most one notice. update replaces
 * the stored snapshot before it decides anything, then tests connection, profile, DPI and macro in
 * that order, and the first difference found wins. A macro also depends on time, so nextLook gives
 * the moment at which update has to be called again without any other event.
 */
#include "presentation/desktop_notices.h"

#include "base/text_language.h"
#include "settings/profile_settings.h"

#include <array>
#include <string_view>
#include <utility>

namespace rivelo {

int dpiLevelBar(int level) {
    if (level < 1) {
        return 0;
    }
    return level >= kDpiLevels ? 100 : level * 100 / kDpiLevels;
}

std::optional<Notice> DesktopNotices::update(const NoticeState& now, bool windowInFront) {
    const Clock::TimePoint t = clock_.now();
    const bool quiet = !enabled_ || windowInFront || !started_;
    const NoticeState before = std::exchange(last_, now);
    const bool wasStarted = std::exchange(started_, true);
    if (!wasStarted) {
        // A macro already under way is timed from this first look, so its end is told only if it
        // comes at least kLongMacro later.
        macroStart_ = t;
        macroTold_ = true; // a macro already playing at the first look is not announced
        return std::nullopt;
    }

    std::optional<Notice> notice;
    // Later calls are ignored once a notice is set. A profile switch that also changes the DPI
    // gives the profile notice alone, whose body already holds the new DPI.
    const auto tell = [&](Notice n) {
        if (!notice) {
            notice = std::move(n);
        }
    };
    if (now.connected != before.connected) {
        tell({noticeText(now.connected ? notice_text::kMouseBack : notice_text::kMouseUnplugged),
              "", -1});
    }
    // The start-up send is no switch.
    if (now.activeProfile != before.activeProfile && now.activeProfile > 0 &&
        before.activeProfile > 0) {
        tell({noticeText(notice_text::kProfile) + std::to_string(now.activeProfile),
              notice_text::kDpi + std::to_string(now.dpiLevel) + notice_text::kDpiSeparator +
                  std::to_string(now.dpiValue),
              dpiLevelBar(now.dpiLevel)});
    }
    if (now.dpiLevel != before.dpiLevel || now.dpiValue != before.dpiValue) {
        tell({notice_text::kDpi + std::to_string(now.dpiLevel) + notice_text::kDpiSeparator +
                  std::to_string(now.dpiValue),
              "", dpiLevelBar(now.dpiLevel)});
    }
    if (now.macroPlaying && !before.macroPlaying) {
        macroStart_ = t;
        macroTold_ = false;
    }
    // Measured after a start has reset macroStart_, so a macro seen starting now counts as zero
    // long, while one that has just ended still has its own start time.
    const bool longMacro = t - macroStart_ >= kLongMacro;
    if (now.macroPlaying && !macroTold_ && longMacro) {
        macroTold_ = true;
        tell({noticeText(notice_text::kMacroPlaying), "", -1});
    }
    if (!now.macroPlaying && before.macroPlaying) {
        macroTold_ = true;
        if (longMacro) {
            tell({noticeText(notice_text::kMacroEnded), "", -1});
        }
    }
    // Tested last so that the macro bookkeeping above runs in silence too: an announcement that
    // falls due while quiet counts as told and does not appear later.
    if (quiet) {
        return std::nullopt;
    }
    return notice;
}

std::optional<Clock::TimePoint> DesktopNotices::nextLook() const {
    if (!started_ || !last_.macroPlaying || macroTold_) {
        return std::nullopt;
    }
    return macroStart_ + kLongMacro;
}

} // namespace rivelo
