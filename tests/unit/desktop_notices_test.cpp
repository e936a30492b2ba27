/*
 * Feeds snapshots of the program's state to DesktopNotices and checks which desktop notice, if
 * any, each one yields. A notice comes from comparing a snapshot with the one before, so each test
 * first gives idle() as the starting point and then changes fields of it. The manual clock
 * supplies the passing time, which matters for macros, announced once they have played for two
 * seconds. A table covers the usual sequences, and the later tests cover the DPI text, the
 * language, switching notices off and the time of the next look.
 */
#include "presentation/desktop_notices.h"

#include "base/text_language.h"

#include "action_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace rivelo {
namespace {

using test::ManualClock;
using namespace std::chrono_literals;

// The state the other looks are measured against: connected, profile 1, level 1 at 1200. Changing
// a value here also changes expected texts such as "DPI 1 · 1200".
NoticeState idle() {
    NoticeState s;
    s.connected = true;
    s.activeProfile = 1;
    s.dpiLevel = 1;
    s.dpiValue = 1200;
    return s;
}

// One look: after `wait`, the program is in `state`; the notice expected then ("" for none).
struct Look {
    // Added to the clock before the look, so the waits of a case add up: 0 + 1500 + 500 reaches
    // the 2000 ms at which a long macro is announced.
    std::chrono::milliseconds wait;
    NoticeState state;
    bool inFront = false;
    std::string summary; // "" for no notice
    // The notice's bar in percent, 25 for each DPI level, so level 2 gives 50 and level 4 gives
    // 100. -1 stands for a notice without a bar.
    int value = -1;
};

// Starts from a fresh idle() and not from the look before, so a field that is not set again goes
// back to its idle value. The plain function pointer accepts lambdas without captures.
NoticeState with(void (*change)(NoticeState&)) {
    NoticeState s = idle();
    change(s);
    return s;
}

// The looks of a case run in order against one DesktopNotices; each depends on what the earlier
// ones left remembered.
struct Case {
    const char* name;
    std::vector<Look> looks;
};

// Built at the first call and kept until the program ends, so the returned reference stays valid.
const std::vector<Case>& cases() {
    static const std::vector<Case> all{
        {"dpi press",
         {{0ms, with([](NoticeState& s) { s.dpiLevel = 2, s.dpiValue = 1600; }), false,
           "DPI 2 · 1600", 50}}},
        {"top dpi level fills the bar",
         {{0ms, with([](NoticeState& s) { s.dpiLevel = 4, s.dpiValue = 3200; }), false,
           "DPI 4 · 3200", 100}}},
        {"nothing changed", {{0ms, idle(), false, "", -1}}},
        {"window in front shows it itself",
         {{0ms, with([](NoticeState& s) { s.dpiLevel = 2; }), true, "", -1},
          // what the window showed is not told later
          {0ms, with([](NoticeState& s) { s.dpiLevel = 2; }), false, "", -1}}},
        {"profile switch",
         {{0ms,
           with([](NoticeState& s) { s.activeProfile = 3, s.dpiLevel = 2, s.dpiValue = 1600; }),
           false, "配置 3", 50}}},
        {"the start-up send is no switch",
         {{0ms, with([](NoticeState& s) { s.activeProfile = 0; }), false, "", -1},
          {0ms, idle(), false, "", -1}}},
        {"unplugged and back",
         {{0ms, with([](NoticeState& s) { s.connected = false; }), false, "鼠标已断开", -1},
          {0ms, idle(), false, "鼠标已连接", -1}}},
        {"short macro says nothing",
         {{0ms, with([](NoticeState& s) { s.macroPlaying = true; }), false, "", -1},
          {1999ms, idle(), false, "", -1}}},
        {"long macro: start at 2 s, then its end",
         {{0ms, with([](NoticeState& s) { s.macroPlaying = true; }), false, "", -1},
          {1500ms, with([](NoticeState& s) { s.macroPlaying = true; }), false, "", -1},
          {500ms, with([](NoticeState& s) { s.macroPlaying = true; }), false, "宏正在播放", -1},
          {3000ms, with([](NoticeState& s) { s.macroPlaying = true; }), false, "", -1},
          {0ms, idle(), false, "宏播放结束", -1}}},
    };
    return all;
}

TEST(DesktopNotices, TableOfLooks) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        DesktopNotices notices(clock);
        EXPECT_FALSE(notices.update(idle(), false)) << "the first look only remembers";
        for (std::size_t i = 0; i < c.looks.size(); ++i) {
            SCOPED_TRACE(i);
            const Look& look = c.looks[i];
            clock.advance(look.wait);
            const std::optional<Notice> n = notices.update(look.state, look.inFront);
            if (look.summary.empty()) {
                // The streamed n->summary is evaluated only if the expectation fails, which means
                // that n holds a notice; an empty optional is not dereferenced.
                EXPECT_FALSE(n) << n->summary;
                continue;
            }
            ASSERT_TRUE(n);
            EXPECT_EQ(n->summary, look.summary);
            EXPECT_EQ(n->value, look.value);
        }
    }
}

// Profile, level and value change in one look, yet a single notice comes out: the profile as its
// title, the DPI as its body and 3 * 25 = 75 on the bar.
TEST(DesktopNotices, ProfileNoticeNamesItsDpi) {
    ManualClock clock;
    DesktopNotices notices(clock);
    notices.update(idle(), false);
    NoticeState s = idle();
    s.activeProfile = 2;
    s.dpiLevel = 3;
    s.dpiValue = 2000;
    EXPECT_EQ(notices.update(s, false), (Notice{"配置 2", "DPI 3 · 2000", 75}));
}

// The language is program-wide and read when a notice is made, so it can change between two looks.
// It is set back to Chinese before the end because the other tests expect Chinese texts.
TEST(DesktopNotices, SpeakTheWindowsLanguage) {
    ManualClock clock;
    DesktopNotices notices(clock);
    notices.update(idle(), false);
    setWindowLanguage(TextLanguage::English);
    NoticeState s = idle();
    s.activeProfile = 2;
    EXPECT_EQ(notices.update(s, false), (Notice{"Profile 2", "DPI 1 · 1200", 25}));
    s.connected = false;
    EXPECT_EQ(notices.update(s, false), (Notice{"Mouse unplugged", "", -1}));
    setWindowLanguage(TextLanguage::Chinese);
    s.connected = true;
    EXPECT_EQ(notices.update(s, false), (Notice{"鼠标已连接", "", -1}));
}

// While notices are off, update() still remembers what it sees. Level 3 is therefore old news
// after switching on, and the following change to level 1 is told.
TEST(DesktopNotices, TurnedOffSaysNothingAndTellsNothingLater) {
    ManualClock clock;
    DesktopNotices notices(clock);
    notices.update(idle(), false);
    notices.setEnabled(false);
    NoticeState s = idle();
    s.dpiLevel = 3;
    EXPECT_FALSE(notices.update(s, false));
    notices.setEnabled(true);
    EXPECT_FALSE(notices.update(s, false));
    s.dpiLevel = 1;
    EXPECT_TRUE(notices.update(s, false));
}

TEST(DesktopNotices, NextLookWhenAMacroReachesTwoSeconds) {
    ManualClock clock;
    DesktopNotices notices(clock);
    notices.update(idle(), false);
    EXPECT_FALSE(notices.nextLook());
    NoticeState s = idle();
    s.macroPlaying = true;
    notices.update(s, false);
    ASSERT_TRUE(notices.nextLook());
    // The clock has not moved since the macro was first seen, so the look is due at kStart +
    // kLongMacro.
    EXPECT_EQ(*notices.nextLook(), ManualClock::kStart + kLongMacro);
    clock.advance(kLongMacro);
    EXPECT_TRUE(notices.update(s, false));
    EXPECT_FALSE(notices.nextLook()) << "announced once";
}

// The first look has no earlier one to compare with, so the macro's start is unknown. Even 5 s
// later, well beyond the two seconds, it stays unannounced.
TEST(DesktopNotices, MacroPlayingAtTheFirstLookIsNotAnnounced) {
    ManualClock clock;
    DesktopNotices notices(clock);
    NoticeState s = idle();
    s.macroPlaying = true;
    notices.update(s, false);
    clock.advance(5s);
    EXPECT_FALSE(notices.update(s, false));
}

} // namespace
} // namespace rivelo
