// Input reports to button events, the executor thread, and the whole chain from a press on the
// simulated mouse to synthetic input.
#include "action_support.h"
#include "base/system_clock.h"
#include "device/device_link.h"
#include "device/report_encoder.h"
#include "device/report_listener.h"
#include "device/send_settings.h"
#include "device/simulated_mouse.h"
#include "platform/text/text_support.h"
#include "services/action_executor.h"
#include "services/sender_commands.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <thread>

namespace rivelo {
namespace {

using namespace std::chrono_literals;
using test::ManualClock;
using test::RecordingDevice;
using test::RecordingShell;
using test::RecordingSink;
using test::RecordingUiHost;
using test::TempDir;
using Bytes = std::vector<std::uint8_t>;
using Events = std::vector<std::string>;

// Waits (in real time) until pred holds; false after 10 s.
template <class Pred> bool waitFor(Pred pred) {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(ReportListener, EachReportHasItsEffect) {
    const auto S = ReportEffect::StopRequested;
    const auto E = ReportEffect::EventStored;
    const auto I = ReportEffect::Ignored;
    const auto C = ReportEffect::Confirmed;
    const struct {
        const char* what;
        bool settingsConfirmed;
        std::int32_t loopMode;
        bool pending; // an event (0xF1) is pending or being performed
        Bytes report;
        ReportEffect effect;
        std::uint8_t code; // eventCode afterwards
        bool stop;         // stopRequested afterwards
    } cases[] = {
        {"press while idle", true, 0, false, {5, 0xF6}, E, 0xF6, false},
        {"press of no button is stored too", true, 0, false, {5, 0xF7}, E, 0xF7, false},
        {"second press stops the macro", true, 0, true, {5, 0xF6}, S, 0xF1, true},
        {"second press in loop mode is ignored", true, 1, true, {5, 0xF6}, I, 0xF1, false},
        {"release in loop mode stops", true, 1, true, {5, 0x00}, S, 0xF1, true},
        {"any loop mode value counts", true, 2, true, {5, 0x00}, S, 0xF1, true},
        {"release outside loop mode", true, 0, true, {5, 0x00}, I, 0xF1, false},
        {"release with nothing playing", true, 1, false, {5, 0x00}, I, 0x00, false},
        {"0xF0 is no press", true, 0, false, {5, 0xF0}, I, 0x00, false},
        {"0x01 is nothing", true, 0, false, {5, 0x01}, I, 0x00, false},
        {"confirmation while running, loop", true, 1, true, {6, 0x00}, S, 0xF1, true},
        {"confirmation while running", true, 0, true, {6, 0x00}, I, 0xF1, false},
        {"press while waiting", false, 0, false, {5, 0xF6}, I, 0x00, false},
        {"release while waiting, loop", false, 1, true, {5, 0x00}, I, 0xF1, false},
        {"other report while waiting", false, 0, false, {6, 0x01}, I, 0x00, false},
        {"confirmation", false, 0, false, {6, 0x00}, C, 0x00, false},
        {"short report", true, 0, false, {5}, I, 0x00, false},
        {"empty report", true, 1, true, {}, S, 0xF1, true}, // reads as a release
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ButtonEvent ev;
        DriverState driver;
        ProfileSettings profile;
        RecordingUiHost ui;
        driver.settingsConfirmed = c.settingsConfirmed;
        driver.blinkStarted = !c.settingsConfirmed;
        profile.loopMode = c.loopMode;
        if (c.pending) {
            ev.eventCode = 0xF1;
            ev.eventPending = true;
        }
        EXPECT_EQ(handleInputReport(c.report, ev, driver, profile, ui), c.effect);
        EXPECT_EQ(ev.eventCode.load(), c.code);
        EXPECT_EQ(ev.eventPending.load(), c.pending || c.effect == E);
        EXPECT_EQ(ev.stopRequested.load(), c.stop);
        const bool confirmed = c.effect == C;
        EXPECT_EQ(driver.settingsConfirmed.load(), c.settingsConfirmed || confirmed);
        if (confirmed) {
            EXPECT_FALSE(driver.blinkStarted.load());
            EXPECT_EQ(ui.invalidations, 1);
        } else {
            EXPECT_EQ(driver.blinkStarted.load(), !c.settingsConfirmed);
            EXPECT_EQ(ui.invalidations, 0);
        }
    }
}

class ExecutorThreadTest : public ::testing::Test {
protected:
    ExecutorThreadTest() { settings.applyFactoryProfile(); }

    TempDir dir;
    SettingsState settings;
    DriverState driver;
    MacroTable macros;
    ButtonEvent event;
    RecordingSink sink;
    RecordingShell shell;
    RecordingUiHost ui;
    RecordingDevice device{settings};
};

TEST_F(ExecutorThreadTest, EventOfNoButtonDoesNothingAndClears) {
    ManualClock clock;
    ActionContext ctx{settings, driver, macros, event,  sink,
                      shell,    clock,  ui,     device, dir.file("config.ini")};
    handleInputReport(Bytes{5, 0xF8}, event, driver, settings.profile, ui);
    event.stopRequested = true;
    performPendingEvent(ctx);
    EXPECT_TRUE(sink.events().empty());
    EXPECT_TRUE(device.calls().empty());
    EXPECT_FALSE(event.eventPending.load());
    EXPECT_FALSE(event.stopRequested.load());
}

TEST_F(ExecutorThreadTest, WakesForAnEventAndIsIdleAgainAfterIt) {
    ManualClock clock;
    settings.profile.buttonFunction[4] = kFnMute; // button 5, device number 4
    ActionExecutor executor(
        {settings, driver, macros, event, sink, shell, clock, ui, device, dir.file("config.ini")});
    executor.start();
    for (int i = 1; i <= 3; ++i) {
        ASSERT_EQ(handleInputReport(Bytes{5, 0xF4}, event, driver, settings.profile, ui),
                  ReportEffect::EventStored);
        ASSERT_TRUE(waitFor([&] { return !event.eventPending.load(); }));
        EXPECT_EQ(sink.size(), 2u * static_cast<std::size_t>(i));
    }
    executor.stop();
    EXPECT_FALSE(executor.running());
}

TEST_F(ExecutorThreadTest, StoppingEndsAPlayingMacroAndReleasesItsKeys) {
    settings.profile.loopMode = 1; // until stopped
    macros.addMacro(u"hold");
    macros.modify(0, [](MacroRecord& r) {
        r.setStepCount(2);
        r.setStep(0, {0x10, 1, 5});     // Shift down
        r.setStep(1, {0xF0, 1, 60000}); // left button down, then a minute's pause
    });
    settings.profile.buttonFunction[0] = kFnFirstMacro;
    ActionExecutor executor({settings, driver, macros, event, sink, shell, SystemClock::instance(),
                             ui, device, dir.file("config.ini")});
    executor.start();
    handleInputReport(Bytes{5, 0xF1}, event, driver, settings.profile, ui);
    ASSERT_TRUE(waitFor([&] { return sink.size() >= 2; }));
    executor.stop(); // in the middle of the pause
    EXPECT_EQ(sink.events(), (Events{"10+", "L+", "L-", "10-"}));
    EXPECT_FALSE(event.eventPending.load());
}

// The program's chain on the simulated mouse: send, confirmation, presses, host actions.
TEST(ActionChain, PressesOnTheSimulatedMouseBecomeHostActions) {
    platform::installTextSupport();
    TempDir dir;
    SimulatedMouse mouse;
    DeviceLink link(mouse);
    ASSERT_TRUE(link.open());
    SettingsState settings;
    settings.applyFactoryProfile(); // button 7: DPI cycle
    settings.currentProfile = 1;
    settings.profile.buttonFunction[4] = kFnMute;       // button 5
    settings.profile.buttonFunction[5] = kFnFirstMacro; // button 6
    DriverState driver;
    MacroTable macros;
    macros.addMacro(u"a");
    macros.modify(0, [](MacroRecord& r) {
        r.setStepCount(2);
        r.setStep(0, {0x41, 1, 1});
        r.setStep(1, {0x41, 2, 1});
    });
    ButtonEvent event;
    RecordingSink sink;
    RecordingShell shell;
    RecordingUiHost ui;
    DeviceSender sender(settings, driver, link, ui, shell, dir.file("config.ini"));
    SenderCommands commands(sender);
    ActionExecutor executor({settings, driver, macros, event, sink, shell, SystemClock::instance(),
                             ui, commands, dir.file("config.ini")});
    ReportListener listener(link, event, driver, settings, ui);
    executor.start();
    listener.start();

    sender.send();
    EXPECT_FALSE(driver.settingsConfirmed.load());
    mouse.injectInput({5, 0xF4}); // a press before the confirmation: ignored
    mouse.press(5);               // answered with the confirmation
    ASSERT_TRUE(waitFor([&] { return driver.settingsConfirmed.load(); }));
    mouse.release(5);

    const auto idle = [&] { return !event.eventPending.load(); };
    mouse.press(5);
    ASSERT_TRUE(waitFor([&] { return sink.size() == 2; }));
    mouse.release(5);
    ASSERT_TRUE(waitFor(idle));

    mouse.press(7);
    ASSERT_TRUE(waitFor([&] { return mouse.state().dpiLevel == 1; }));
    mouse.release(7);
    ASSERT_TRUE(waitFor(idle));
    EXPECT_EQ(settings.profile.dpiLevel, 1);

    mouse.press(6);
    ASSERT_TRUE(waitFor([&] { return sink.size() == 4; }));
    mouse.release(6);
    ASSERT_TRUE(waitFor(idle));

    listener.stop();
    executor.stop();
    EXPECT_EQ(sink.events(), (Events{"AD+", "AD-", "41+", "41-"}));
    EXPECT_EQ(toHex(mouse.featureLog().back().bytes.data(), 4), "07 09 01 A0");
}

} // namespace
} // namespace rivelo
