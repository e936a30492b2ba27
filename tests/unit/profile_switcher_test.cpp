// The profile switch that follows the focused window: when it sends, what, and how often.
#include "action_support.h"
#include "device/report_listener.h"
#include "services/profile_switcher.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace rivelo {
namespace {

using test::ManualClock;
using namespace std::chrono_literals;

// The window's apply path: records the profile and, as a send does, marks it sent.
class RecordingTarget final : public ProfileTarget {
public:
    // The target and the switcher under test share one DriverState, so marking the profile here is
    // what keeps a second focus on the same window from sending again.
    explicit RecordingTarget(DriverState& driver) : driver_(driver) {}
    bool busy() const override { return busy_; }
    void applyProfile(int profile) override {
        applied.push_back(profile);
        driver_.sentProfile = profile;
    }
    std::vector<int> applied;
    // Public so that a test can change what busy() answers while a switch waits.
    bool busy_ = false;

private:
    DriverState& driver_;
};

// The fields are class, exe and title. The game can match only by its class, since its exe is cs2,
// the editor matches the Exe rule, and the terminal matches neither.
const FocusedWindow kGame{"steam_app_730", "cs2", "Counter-Strike 2"};
const FocusedWindow kEditor{"kate", "kate", "notes.txt — Kate"};
const FocusedWindow kTerminal{"xterm", "xterm", "~"};

class ProfileSwitcherTest : public testing::Test {
protected:
    ProfileSwitcherTest() {
        // Profile 1 is in no rule, so a switch to 2 or to 3 shows up as a send.
        driver.sentProfile = 1;
        // The 0 after the rules means no default profile: a window without a rule then changes
        // nothing.
        switcher.setRules(
            {{{RuleMatch::Class, "steam_app_730", 2}, {RuleMatch::Exe, "kate", 3}}, 0});
    }
    // Runs the switcher as the window's timer does until nothing waits (or a deadline passes).
    void settle(Clock::Duration limit = 5s) {
        const auto deadline = clock.now() + limit;
        // poll() gives the time it wants to be called next, or nothing once no switch waits.
        while (auto due = switcher.poll()) {
            // While a button is held or a macro plays the switcher goes on asking for another
            // poll. The limit ends the loop then, and the switch is still waiting on return.
            if (*due > deadline) {
                return;
            }
            clock.sleepUntil(*due);
        }
    }

    // The order of these members matters: target refers to driver, and switcher is built from the
    // four above it.
    ManualClock clock;
    ButtonEvent event;
    DriverState driver;
    RecordingTarget target{driver};
    ProfileSwitcher switcher{clock, event, driver, target};
};

TEST_F(ProfileSwitcherTest, SendsTheRulesProfileOnceAfterTheFocusStays) {
    switcher.focusChanged(kGame);
    // The clock has not moved since the focus change, so the first due time is exactly one kSettle
    // away.
    EXPECT_EQ(switcher.poll(), clock.now() + ProfileSwitcher::kSettle);
    EXPECT_TRUE(target.applied.empty());
    settle();
    EXPECT_EQ(target.applied, (std::vector<int>{2}));
    // The same window reported again, and the polls after it, send nothing more.
    switcher.focusChanged(kGame);
    settle();
    EXPECT_FALSE(switcher.poll());
    switcher.focusChanged(kEditor);
    settle();
    EXPECT_EQ(target.applied, (std::vector<int>{2, 3}));
}

TEST_F(ProfileSwitcherTest, NothingWhenTheProfileIsAlreadySentOrNoRuleMatches) {
    // Set by hand as if profile 2 had been sent before; the game's rule asks for that same
    // profile.
    driver.sentProfile = 2;
    switcher.focusChanged(kGame);
    settle();
    switcher.focusChanged(kTerminal); // no rule, no default: keep profile 2
    settle();
    EXPECT_TRUE(target.applied.empty());
    EXPECT_FALSE(switcher.waiting());
}

TEST_F(ProfileSwitcherTest, DefaultProfileForWindowsWithoutARule) {
    // setRules takes the whole set, so the default is changed in a copy of the current rules and
    // both window rules stay.
    auto rules = switcher.rules();
    rules.defaultProfile = 5;
    switcher.setRules(rules);
    switcher.focusChanged(kTerminal);
    settle();
    EXPECT_EQ(target.applied, (std::vector<int>{5}));
}

// The program's own window keeps the profile, default or not, and drops a switch on its way.
TEST_F(ProfileSwitcherTest, TheProgramsOwnWindowKeepsTheProfile) {
    auto rules = switcher.rules();
    rules.defaultProfile = 5;
    switcher.setRules(rules);
    switcher.focusChanged(kGame);
    settle();
    switcher.focusChanged(kTerminal);
    // 100 ms is shorter than the settle time, so the switch to the default profile 5 is still
    // waiting when the program's own window takes the focus.
    clock.advance(100ms);
    switcher.poll();
    switcher.ownWindowFocused({"rivelo", "rivelo", "Rivelo"});
    EXPECT_FALSE(switcher.poll().has_value());
    settle();
    EXPECT_EQ(target.applied, (std::vector<int>{2}));
}

TEST_F(ProfileSwitcherTest, FlickerSendsOnlyTheWindowThatStays) {
    const std::vector<FocusedWindow> flicker{kGame, kEditor, kTerminal, kGame, kEditor};
    for (const auto& window : flicker) {
        switcher.focusChanged(window);
        clock.advance(60ms);
        // The wait runs for the terminal too, although no rule names it.
        EXPECT_TRUE(switcher.poll().has_value());
    }
    settle();
    EXPECT_EQ(target.applied, (std::vector<int>{3}));
    // A flicker that ends where it began sends nothing.
    for (const auto& window : {kGame, kTerminal, kEditor}) {
        // Profile 3 is in the mouse by now. The game would ask for 2 but does not stay, and the
        // editor at the end asks for 3 again.
        switcher.focusChanged(window);
        clock.advance(100ms);
        switcher.poll();
    }
    settle();
    EXPECT_EQ(target.applied, (std::vector<int>{3}));
}

TEST_F(ProfileSwitcherTest, WaitsForTheReleaseAndTheMacrosEnd) {
    struct Case {
        const char* what;
        std::function<void(bool)> hold;
    };
    const Case cases[] = {
        {"button held", [&](bool on) { event.buttonHeld = on; }},
        {"macro plays", [&](bool on) { event.macroPlaying = on; }},
        {"event handled", [&](bool on) { event.eventPending = on; }},
        {"window busy", [&](bool on) { target.busy_ = on; }},
    };
    // The profile expected last; it makes the cases alternate so that each has something to send:
    // 2 (game), 3 (editor), 2, 3.
    int profile = 1;
    for (const auto& c : cases) {
        target.applied.clear();
        c.hold(true);
        // The window is picked from the old value, before the next line moves profile on. Swapped,
        // the two would no longer belong together.
        const auto& window = (profile == 2) ? kEditor : kGame;
        profile = (profile == 2) ? 3 : 2;
        switcher.focusChanged(window);
        settle(2s);
        EXPECT_TRUE(target.applied.empty()) << c.what;
        EXPECT_TRUE(switcher.waiting()) << c.what;
        c.hold(false);
        settle();
        EXPECT_EQ(target.applied, (std::vector<int>{profile})) << c.what;
    }
}

TEST_F(ProfileSwitcherTest, ReportedPressAndReleaseHoldTheSwitch) {
    test::RecordingUiHost ui;
    ProfileSettings profile;
    const std::uint8_t press[] = {0x05, 0xF3};
    const std::uint8_t release[] = {0x05, 0x00};
    handleInputReport(press, event, driver, profile, ui);
    EXPECT_TRUE(event.buttonHeld.load());
    // Left set, the pending event would hold the switch by itself, and the check below would prove
    // nothing about the held button.
    event.eventPending = false; // the executor has handled the press
    switcher.focusChanged(kGame);
    settle(2s);
    EXPECT_TRUE(target.applied.empty());
    handleInputReport(release, event, driver, profile, ui);
    EXPECT_FALSE(event.buttonHeld.load());
    settle();
    EXPECT_EQ(target.applied, (std::vector<int>{2}));
}

TEST_F(ProfileSwitcherTest, TellsOneLinePerFocusChange) {
    std::vector<std::string> lines;
    switcher.setReporter([&](const std::string& line) { lines.push_back(line); });
    // The game comes twice to get both outcomes of a rule: the first focus sends profile 2, the
    // second finds it sent. The polls in settle() add no lines of their own.
    for (const auto& window : {kGame, kGame, kTerminal}) {
        switcher.focusChanged(window);
        settle();
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"(focus: class "steam_app_730", exe "cs2", title "Counter-Strike 2": )"
                         "profile 2 sent",
                         R"(focus: class "steam_app_730", exe "cs2", title "Counter-Strike 2": )"
                         "profile 2 already sent",
                         R"(focus: class "xterm", exe "xterm", title "~": no rule)"}));
}

TEST_F(ProfileSwitcherTest, ARuleEditedWhileWaitingCounts) {
    switcher.focusChanged(kTerminal);
    // When the focus changed, no rule matched the terminal. The send of profile 4 shows that the
    // rules in force later decide, not those at the focus change.
    switcher.setRules({{{RuleMatch::Title, "~", 4}}, 0});
    settle();
    EXPECT_EQ(target.applied, (std::vector<int>{4}));
}

} // namespace
} // namespace rivelo
