// The host functions of the mouse buttons: DPI steps, shortcut and mute keys, shell functions,
// the next profile and macro playback, with a recording sink and a manual clock.
#include "action_support.h"
#include "device/report_ids.h"
#include "macro/playback.h"
#include "platform/text/text_support.h"
#include "services/action_executor.h"
#include "settings/ini_file.h"
#include "settings/profile_file.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace rivelo {
namespace {

using namespace std::chrono_literals;
using test::ActionTest;
using test::ManualClock;
using test::RecordingDevice;
using test::RecordingShell;
using test::RecordingSink;
using test::RecordingUiHost;
using test::TempDir;
using Events = std::vector<std::string>;
using Times = std::vector<long long>;

// --- DPI ---------------------------------------------------------------------------------------

struct DpiCase {
    const char* what;
    std::int32_t action;
    std::array<std::uint8_t, 4> enabled;
    std::int32_t from;
    std::int32_t to;
};

TEST_F(ActionTest, DpiStepsFindTheNextEnabledLevelAndAlwaysSendAndSave) {
    const DpiCase cases[] = {
        {"cycle skips a disabled level", 2, {1, 0, 1, 0}, 0, 2},
        {"cycle wraps past disabled 3", 2, {1, 0, 1, 0}, 2, 0},
        {"cycle wraps from 3", 2, {1, 1, 1, 1}, 3, 0},
        {"cycle with all disabled stays", 2, {0, 0, 0, 0}, 1, 1},
        {"cycle with only itself enabled stays", 2, {0, 1, 0, 0}, 1, 1},
        {"up skips a disabled level", 1, {1, 1, 0, 1}, 1, 3},
        {"up at 3 stays", 1, {1, 1, 1, 1}, 3, 3},
        {"up with nothing above enabled stays", 1, {1, 1, 0, 0}, 1, 1},
        {"down skips disabled levels", -1, {1, 0, 0, 1}, 3, 0},
        {"down at 0 stays", -1, {1, 1, 1, 1}, 0, 0},
        {"cycle from a stored 7 starts at level 3", 2, {1, 1, 1, 1}, 7, 0},
        {"down from a stored -2 stays", -1, {1, 1, 1, 1}, -2, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDevice dev{settings};
        ActionContext here{settings, driver, macros, event, sink,
                           shell,    clock,  ui,     dev,   ctx.configPath};
        const int repaints = ui.invalidations;
        for (int l = 0; l < 4; ++l) {
            settings.profile.dpiSetEnabled[static_cast<std::size_t>(l)] = c.enabled[l];
        }
        settings.profile.dpiLevel = c.from;
        stepDpiLevel(here, c.action);
        EXPECT_EQ(settings.profile.dpiLevel, c.to);
        EXPECT_EQ(dev.calls(), Events{"dpi " + std::to_string(c.to)});
        EXPECT_EQ(ui.invalidations, repaints + 1);
        EXPECT_EQ(ini::getString(ctx.configPath, "Config1", "DPI_LEVEL"), std::to_string(c.to));
    }
}

TEST_F(ActionTest, DpiCycleButtonActsThroughItsDpiAction) {
    // Button 7 holds code 6, the DPI cycle.
    settings.profile.buttonFunction[6] = kFnDpiCycle;
    settings.profile.dpiSetEnabled[1] = 0;
    settings.profile.dpiSetEnabled[3] = 0;
    settings.currentProfile = 3;
    runButtonFunction(ctx, 7);
    EXPECT_EQ(settings.profile.dpiLevel, 2);
    runButtonFunction(ctx, 7);
    EXPECT_EQ(settings.profile.dpiLevel, 0);
    EXPECT_EQ(device.calls(), (Events{"dpi 2", "dpi 0"}));
    EXPECT_EQ(ini::getString(ctx.configPath, "Config3", "DPI_LEVEL"), "0");
    EXPECT_TRUE(sink.events().empty());
}

TEST_F(ActionTest, APressActsByTheCodeTheButtonHoldsNow) {
    // What the mouse was last told does not matter: a press does what the live code says, also
    // after a change that was not sent yet.
    settings.profile.dpiLevel = 1;
    settings.profile.buttonFunction[1] = kFnDpiUp;
    event.eventCode = pressCode(deviceButtonId(2));
    event.eventPending = true;
    performPendingEvent(ctx);
    EXPECT_EQ(settings.profile.dpiLevel, 2);
    settings.profile.buttonFunction[1] = kFnCalculator; // chosen in the panel, not applied
    event.eventPending = true;
    performPendingEvent(ctx);
    EXPECT_EQ(settings.profile.dpiLevel, 2);
    EXPECT_EQ(shell.calls(), Events{"calculator"});
    EXPECT_EQ(device.calls(), Events{"dpi 2"});
    EXPECT_FALSE(event.eventPending);
}

TEST_F(ActionTest, FailedDpiLevelSaveIsReported) {
    std::vector<std::string> failures;
    ctx.configPath = dir.file("missing-folder/config.ini");
    ctx.onWriteFailure = [&](const ini::WriteResult& r) { failures.push_back(r.error); };
    stepDpiLevel(ctx, 2);
    EXPECT_EQ(failures.size(), 1u);
    EXPECT_EQ(device.calls().size(), 1u); // the mouse still got its level
}

// --- keys and shell functions -------------------------------------------------------------------

TEST_F(ActionTest, NextProfileWrapsLoadsAndSends) {
    std::string ini;
    for (int n = 1; n <= 5; ++n) {
        ini += "[Config" + std::to_string(n) + "]\r\nK1=40\r\nK2=" + std::to_string(10 + n) +
               "\r\nDPI_LEVEL=" + std::to_string(n % 4) + "\r\n";
    }
    test::writeFile(ctx.configPath, ini);
    const std::pair<int, int> cases[] = {{5, 1}, {0, 1}, {2, 3}, {4, 5}, {-3, 1}, {9, 1}};
    for (const auto& [from, to] : cases) {
        SCOPED_TRACE(from);
        settings.currentProfile = from;
        settings.profile.buttonFunction[0] = kFnNextProfile;
        const auto sendsBefore = device.calls().size();
        runButtonFunction(ctx, 1);
        EXPECT_EQ(settings.currentProfile, to);
        EXPECT_EQ(settings.profile.buttonFunction[1], 10 + to);
        EXPECT_EQ(settings.profile.dpiLevel, to % 4);
        EXPECT_EQ(device.calls().size(), sendsBefore + 1);
        EXPECT_EQ(device.calls().back(), "settings");
    }
}

// --- macro steps ---------------------------------------------------------------------------------

TEST(ActionStep, EachStepSendsItsKeyOrButtonEvent) {
    const struct {
        std::uint8_t code, action;
        const char* event; // nullptr: nothing is sent
    } cases[] = {
        // Keys go to the sink by their code: the last key code too, and a code without a key (the
        // sink says it has none).
        {0x2C, 1, "2C+"},
        {0x41, 2, "41-"},
        {0x5B, 2, "5B-"},
        {0xA5, 1, "A5+"},
        {0xEF, 1, "EF+"},
        {0x07, 1, "07+"},
        // Button codes: 0xF0 left, 0xF1 right, every other the middle button.
        {0xF0, 1, "L+"},
        {0xF0, 2, "L-"},
        {0xF1, 1, "R+"},
        {0xF2, 2, "M-"},
        {0xF7, 1, "M+"},
        // Actions other than press and release send nothing.
        {0x41, 0, nullptr},
        {0x41, 3, nullptr},
        {0xF0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        RecordingSink rec;
        performStep(rec, c.code, c.action);
        EXPECT_EQ(rec.events(), c.event ? Events{c.event} : Events{});
    }
}

TEST_F(ActionTest, PausesRunOnAnAbsoluteScheduleWithoutDrift) {
    // Every event costs 1 ms (a round trip to the display server); relative sleeps would add it
    // to each pause.
    sink.afterEvent = [&] { clock.advance(1ms); };
    const int slot = addMacro({{0x41, 1, 10}, {0x41, 2, 20}, {0x42, 1, 30}, {0x42, 2, 40}});
    playMacro(ctx, slot);
    EXPECT_EQ(sink.events(), (Events{"41+", "41-", "42+", "42-"}));
    EXPECT_EQ(sink.timesMs(), (Times{0, 10, 30, 60}));
    EXPECT_EQ(clock.elapsedMs(), 100);
}

TEST_F(ActionTest, AStallStartsANewScheduleInsteadOfABurst) {
    int n = 0;
    sink.afterEvent = [&] {
        if (++n == 2) {
            clock.advance(30ms); // the system stalls after the second step
        }
    };
    const int slot = addMacro({{0x41, 1, 10}, {0x41, 2, 20}, {0x42, 1, 30}, {0x42, 2, 0}});
    playMacro(ctx, slot);
    // The pauses after the stall keep their recorded lengths.
    EXPECT_EQ(sink.timesMs(), (Times{0, 10, 60, 90}));
}

TEST_F(ActionTest, PassesFollowRepeatModeCountAndLoopMode) {
    const struct {
        std::uint8_t repeatMode;
        std::uint16_t repeatCount;
        int steps;
        std::size_t events;
    } cases[] = {
        {0, 5, 2, 2}, // played once whatever the count
        {1, 3, 2, 6}, // three passes
        {1, 0, 2, 0}, // nothing at all
        {1, 0, 0, 0}, // no steps, no passes
        {1, 1, 0, 0}, // no steps
        {2, 2, 1, 2}, // any mode but 0 repeats
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.repeatMode} << "/" << c.repeatCount);
        MacroTable table;
        table.addMacro(u"m");
        table.modify(0, [&](MacroRecord& r) {
            r.setRepeatMode(c.repeatMode);
            r.setRepeatCount(c.repeatCount);
            r.setStepCount(static_cast<std::uint8_t>(c.steps));
            r.setStep(0, {0x41, 1, 5});
            r.setStep(1, {0x41, 2, 5});
        });
        RecordingSink rec{&clock};
        ActionContext here{settings, driver, table, event,  rec,
                           shell,    clock,  ui,    device, ctx.configPath};
        playMacro(here, 0);
        EXPECT_EQ(rec.size(), c.events);
    }
}

TEST_F(ActionTest, SecondPressStopsPlaybackMidPassAndReleasesHeldKeys) {
    const int slot = addMacro({{0x41, 1, 100}, {0x41, 2, 100}}, 1, 3);
    // The listener's stop request, 50 ms into the first pause of the second pass.
    clock.at(250ms, [&] { event.stopRequested = true; });
    playMacro(ctx, slot);
    EXPECT_EQ(sink.events(), (Events{"41+", "41-", "41+", "41-"}));
    EXPECT_EQ(sink.timesMs(), (Times{0, 100, 200, 250}));
}

TEST_F(ActionTest, EarlyStopReleasesWhatIsHeldInReverseOrder) {
    const int slot = addMacro({{0xA0, 1, 10},   // left Shift down
                               {0x41, 1, 10},   // A down
                               {0x41, 1, 10},   // A again (auto-repeat)
                               {0xF0, 1, 10},   // left button down
                               {0x41, 2, 10},   // A up
                               {0x2E, 1, 100},  // Delete down
                               {0xF0, 2, 10}}); // not reached
    clock.at(80ms, [&] { event.stopRequested = true; });
    playMacro(ctx, slot);
    EXPECT_EQ(sink.events(), (Events{"A0+", "41+", "41+", "L+", "41-", "2E+", "2E-", "L-", "A0-"}));
}

TEST_F(ActionTest, PlaybackEndingNormallyLeavesKeysAsTheMacroLeftThem) {
    const int slot = addMacro({{0x10, 1, 10}, {0x41, 1, 10}});
    playMacro(ctx, slot);
    EXPECT_EQ(sink.events(), (Events{"10+", "41+"}));
}

TEST_F(ActionTest, LoopModeRepeatsUntilStopped) {
    settings.profile.loopMode = 1;
    const int slot = addMacro({{0x41, 1, 10}, {0x41, 2, 10}}); // played once on its own
    clock.at(95ms, [&] { event.stopRequested = true; });
    playMacro(ctx, slot);
    const auto events = sink.events();
    EXPECT_EQ(events.size(), 10u); // five passes until the stop, nothing after it
    EXPECT_EQ(events.back(), "41-");
}

TEST_F(ActionTest, ALoopWithoutPausesRestsEveryFewStepsAndStillStops) {
    settings.profile.loopMode = 1;
    const int slot = addMacro({{0x41, 1, 0}, {0x41, 2, 0}});
    // Only the rests let time pass; the stop comes during the third.
    clock.at(3ms, [&] { event.stopRequested = true; });
    playMacro(ctx, slot);
    EXPECT_EQ(sink.size(), 3u * kStepsBeforeRest);
    EXPECT_EQ(clock.sleeps(), 3);
    EXPECT_EQ(sink.events().back(), "41-");
}

TEST_F(ActionTest, AShortRunWithoutPausesOrOneBrokenByAPauseDoesNotRest) {
    std::vector<MacroStep> steps(kStepsBeforeRest - 1, MacroStep{0x41, 1, 0});
    steps.push_back({0x41, 2, 5}); // the pause ends the run
    steps.insert(steps.end(), kStepsBeforeRest - 1, MacroStep{0x42, 1, 0});
    playMacro(ctx, addMacro(steps));
    EXPECT_EQ(sink.size(), steps.size());
    EXPECT_EQ(clock.elapsedMs(), 5);
}

TEST_F(ActionTest, PlaybackUsesTheRecordAsItWasWhenItStarted) {
    const int slot = addMacro({{0x41, 1, 10}, {0x41, 2, 10}});
    clock.at(5ms, [&] {
        macros.modify(slot, [](MacroRecord& r) {
            r.setStep(1, {0x5A, 2, 10});
            r.setStepCount(1);
        });
    });
    playMacro(ctx, slot);
    EXPECT_EQ(sink.events(), (Events{"41+", "41-"}));
}

TEST_F(ActionTest, MacroCodesPlayTheirSlotOnlyWhenInUse) {
    addMacro({{0x41, 1, 0}});
    addMacro({{0x42, 1, 0}});
    press(kFnFirstMacro + 1);
    press(kFnFirstMacro + 2); // slot 2 is not in use
    EXPECT_EQ(sink.events(), Events{"42+"});
}

} // namespace
} // namespace rivelo
