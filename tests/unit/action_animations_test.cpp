// The WaitBlinker and LedPreview state machines on a manual clock: what each repaint shows, and
// when.
#include "action_support.h"
#include "base/system_clock.h"
#include "services/animations.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

namespace rivelo {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using Frames = std::vector<std::string>;

// Records what a repaint would show: "t=<ms> lit|blank" for the blinker, "t=<ms> dark|lit <c>"
// for the preview.
class FrameRecorder final : public UiHost {
public:
    FrameRecorder(ManualClock& clock, AnimationState& anim, bool preview)
        : clock_(clock), anim_(anim), preview_(preview) {}
    void messageBox(const std::string&) override {}
    // The cells are read at the moment of the call, so a frame is right only if the state machine
    // stores its new state before it asks for the repaint.
    void invalidate() override {
        std::string f = "t=" + std::to_string(clock_.elapsedMs()) + " ";
        if (preview_) {
            f += (anim_.ledPreviewDark ? "dark " : "lit ") +
                 std::to_string(anim_.ledPreviewColor.load());
        } else {
            f += anim_.blinkLit ? "lit" : "blank";
        }
        frames.push_back(f);
    }
    // Runs the function at once on the calling thread; these tests have no event loop to post it
    // to.
    void runOnUi(std::function<void()> fn) override { fn(); }
    Frames frames;

private:
    ManualClock& clock_;
    AnimationState& anim_;
    bool preview_;
};

class BlinkerTest : public ::testing::Test {
protected:
    BlinkerTest() {
        // As the send leaves it: waiting, number lit, blinker flagged.
        driver.settingsConfirmed = false;
        anim.blinkLit = true;
        anim.blinkThreadRunning = true;
    }
    // Runs the whole blinker on the test's own thread and returns when it ends. Its pauses move
    // the manual clock, and changes planned with clock.at() happen as that time passes.
    void run() {
        runWaitBlinker(
            driver, anim, ui, clock, [this] { return mainView.load(); },
            [this] { return cancelled.load(); });
    }
    ManualClock clock;
    DriverState driver;
    AnimationState anim;
    FrameRecorder ui{clock, anim, false};
    std::atomic<bool> mainView{true};
    std::atomic<bool> cancelled{false};
};

TEST_F(BlinkerTest, BlinksEvery500MsAndLooksAtTheConditionsEvery3s) {
    // The confirmation at 1200 ms goes unnoticed until the round of six 500 ms phases is over, so
    // the blinker still shows all six frames and ends at 3000.
    clock.at(1200ms, [&] { driver.settingsConfirmed = true; }); // the mouse confirms
    run();
    EXPECT_EQ(ui.frames, (Frames{"t=0 blank", "t=500 lit", "t=1000 blank", "t=1500 lit",
                                 "t=2000 blank", "t=2500 lit"}));
    EXPECT_EQ(clock.elapsedMs(), 3000);
    EXPECT_TRUE(anim.blinkLit.load());
    EXPECT_FALSE(anim.blinkThreadRunning.load());
}

TEST_F(BlinkerTest, KeepsBlinkingWhileTheWaitLasts) {
    // 7000 ms falls in the third round, which runs from 6000 to 9000, hence 3 x 6 = 18 frames.
    clock.at(7000ms, [&] { driver.settingsConfirmed = true; });
    run();
    EXPECT_EQ(ui.frames.size(), 18u); // three rounds of six phases
    EXPECT_EQ(clock.elapsedMs(), 9000);
}

TEST_F(BlinkerTest, EndsAtOnceOutsideTheMainView) {
    mainView = false;
    // Starts blank so that the check for a lit number below proves the blinker sets it on its way
    // out.
    anim.blinkLit = false;
    run();
    EXPECT_TRUE(ui.frames.empty());
    EXPECT_EQ(clock.elapsedMs(), 0);
    EXPECT_TRUE(anim.blinkLit.load()); // the number is shown steadily
    EXPECT_FALSE(anim.blinkThreadRunning.load());
}

TEST_F(BlinkerTest, LeavingTheMainViewEndsItAtTheNextCheck) {
    clock.at(1000ms, [&] { mainView = false; });
    run();
    EXPECT_EQ(ui.frames.size(), 6u);
    EXPECT_FALSE(driver.settingsConfirmed.load());
    EXPECT_TRUE(anim.blinkLit.load());
    EXPECT_FALSE(anim.blinkThreadRunning.load());
}

TEST_F(BlinkerTest, CancelledLeavesTheCellsToItsSuccessor) {
    // Seen before the flip due at 1000 ms, so only the frames at 0 and 500 exist. Unlike the other
    // endings, this one leaves the running flag set, because the flag now belongs to the next
    // blinker.
    clock.at(700ms, [&] { cancelled = true; });
    run();
    EXPECT_EQ(ui.frames.size(), 2u);
    EXPECT_TRUE(anim.blinkThreadRunning.load());
}

class PreviewTest : public ::testing::Test {
protected:
    // closeAt counts from the clock's start and not from this call, so a second run in the same
    // test must add the time already passed. The preview notices the closed view only at its next
    // step.
    void run(std::uint8_t mode, std::int32_t level, Clock::Duration closeAt) {
        driver.ledApplied = mode;
        settings.profile.dpiLevel = level;
        anim.ledPreviewRunning = true;
        clock.at(closeAt, [&] { colorView = false; });
        runLedPreview(
            driver, anim, settings, ui, clock, [this] { return colorView.load(); },
            [] { return false; });
        EXPECT_FALSE(anim.ledPreviewRunning.load());
    }
    ManualClock clock;
    DriverState driver;
    AnimationState anim;
    SettingsState settings;
    FrameRecorder ui{clock, anim, true};
    std::atomic<bool> colorView{true};
};

TEST_F(PreviewTest, ModeZeroAlternatesAndStepsThroughTheColoursSlowly) {
    // The first colour is the one after the current level, 2 + 1 = 3. Each colour is shown dark
    // and then lit for 1200 ms each, and after 3 comes 0. Closing at 5000 takes effect when the
    // fifth step ends, at 6000.
    run(0, 2, 5000ms);
    EXPECT_EQ(ui.frames, (Frames{"t=0 dark 3", "t=1200 lit 3", "t=2400 dark 0", "t=3600 lit 0",
                                 "t=4800 dark 1"}));
    EXPECT_EQ(clock.elapsedMs(), 6000);
}

TEST_F(PreviewTest, ModeOneStepsEvery800Ms) {
    run(1, 3, 2000ms);
    EXPECT_EQ(ui.frames, (Frames{"t=0 dark 0", "t=800 lit 0", "t=1600 dark 1"}));
}

TEST_F(PreviewTest, ANewLevelShowsItsColourFor2s) {
    // The step at 1200 ms finds the new level and shows colour 3 for 2000 ms, until 3200. The
    // normal pace then resumes with 3 still lit, and 4400 moves on to colour 0.
    clock.at(1000ms, [&] { settings.profile.dpiLevel = 3; });
    run(0, 1, 4500ms);
    EXPECT_EQ(ui.frames, (Frames{"t=0 dark 2", "t=1200 lit 3", "t=3200 lit 3", "t=4400 dark 0"}));
}

TEST_F(PreviewTest, ModesTwoAndThreeShowTheCurrentLevelSteadily) {
    // The level changed at 1500 ms appears with the next regular step at 2400; this mode has no 2
    // s showing of a new level.
    clock.at(1500ms, [&] { settings.profile.dpiLevel = 0; });
    run(2, 1, 3000ms);
    EXPECT_EQ(ui.frames, (Frames{"t=0 lit 1", "t=1200 lit 1", "t=2400 lit 0"}));

    ui.frames.clear();
    colorView = true;
    // The first run ended at 3600 ms, so this closes the view at 4600, within the first step. Mode
    // 3 differs from mode 2 in showing the level's colour dark.
    run(3, 2, clock.now() - ManualClock::kStart + 1000ms);
    EXPECT_EQ(ui.frames, (Frames{"t=3600 dark 2"}));
}

TEST_F(PreviewTest, ALevelOutsideTheTableShowsTheLastColour) {
    // Level 9 is limited to the last colour, 3, and does not wrap round as the stepping modes do.
    run(2, 9, 100ms);
    EXPECT_EQ(ui.frames, Frames{"t=0 lit 3"});
}

TEST_F(PreviewTest, OutsideTheColourViewItOnlyClearsItsFlag) {
    colorView = false;
    run(0, 1, 0ms);
    EXPECT_TRUE(ui.frames.empty());
    EXPECT_EQ(anim.ledPreviewColor.load(), 1);
}

TEST(AnimationThreads, OneBlinkerAtATimeAndAllEndWithStop) {
    DriverState driver;
    AnimationState anim;
    SettingsState settings;
    test::RecordingUiHost ui; // shared by both threads
    driver.settingsConfirmed = false;
    // Uses the real clock, so both threads really pause. It is declared last and so destroyed
    // first, while the states and the host it refers to still exist.
    AnimationThreads threads(
        driver, anim, settings, ui, SystemClock::instance(), [] { return true; },
        [] { return true; });
    EXPECT_TRUE(threads.startWaitBlinker());
    EXPECT_FALSE(threads.startWaitBlinker()); // one is running
    EXPECT_TRUE(threads.startLedPreview());
    EXPECT_FALSE(threads.startLedPreview());
    threads.stop(); // both in the middle of a pause; they end within one slice
    // Shows that the blinker was ended by stop() and not by a confirmation, since nothing here
    // sets the flag.
    EXPECT_FALSE(driver.settingsConfirmed.load());
}

} // namespace
} // namespace rivelo
