// The send: report order and padding on the simulated mouse, what it records, the driver state it
// arms, the colour-picker code, the pointer speed and the config.ini writes around the reports.
#include "device/device_link.h"
#include "device/driver_state.h"
#include "device/send_settings.h"
#include "device/simulated_mouse.h"
#include "settings/ini_file.h"
#include "settings/macro_table.h"
#include "settings/profile_file.h"
#include "tests/unit/action_support.h"
#include "tests/unit/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <thread>

namespace rivelo {
namespace {

const std::vector<std::string> kFactoryReports = {"07 10 01 01", "07 10 02 02", "07 10 03 03",
                                                  "07 10 05 05", "07 10 04 04", "07 10 09 09",
                                                  "07 10 06 1F", "07 11 00 00", "07 09 00 90"};

struct SendRig {
    explicit SendRig(bool plugIn = true)
        : link(mouse), sender(settings, driver, link, ui, shell, dir.file("config.ini")) {
        test::writeFile(dir.file("config.ini"), "[Init]\r\nCurConfig=1\r\n");
        if (plugIn) {
            EXPECT_TRUE(link.open());
        }
        settings.currentProfile = 1;
        settings.applyFactoryProfile();
        settings.profile.dpiSpeed = 9;
        sender.setWaitBlinkerStarter([this] { ++blinkersStarted; });
    }
    void buttons(const std::vector<std::int32_t>& k) {
        for (int i = 0; i < kButtonCount; ++i) {
            settings.profile.buttonFunction[i] = k[i];
        }
    }
    // Bytes 0..3 of every report the mouse received, since the last call.
    std::vector<std::string> received() {
        std::vector<std::string> out;
        for (const auto& r : mouse.featureLog()) {
            out.push_back(toHex(r.bytes.data(), 4));
        }
        mouse.clearLog();
        return out;
    }
    std::string ini(const std::string& section, const std::string& key) {
        return ini::getString(dir.file("config.ini"), section, key);
    }
    // What a press of each button now does to the DPI level (the function table's action of
    // the code the button holds after the send).
    std::vector<std::int32_t> dpiActions() const {
        std::vector<std::int32_t> out;
        for (const auto& code : settings.profile.buttonFunction) {
            out.push_back(dpiActionOf(code));
        }
        return out;
    }

    test::TempDir dir;
    SimulatedMouse mouse;
    DeviceLink link;
    SettingsState settings;
    DriverState driver;
    test::RecordingUiHost ui;
    test::RecordingShell shell;
    DeviceSender sender;
    std::atomic<int> blinkersStarted{0};
};

TEST(SendSettings, FactoryProfileWritesTheNineReportsPaddedInOrder) {
    SendRig rig;
    const auto out = rig.sender.send();

    EXPECT_EQ(rig.received(), kFactoryReports);
    EXPECT_EQ(out.reports.size(), 9u);
    EXPECT_EQ(out.reportsWritten, 9u);
    EXPECT_TRUE(out.files);
    for (const auto& r : rig.mouse.featureLog()) {
        EXPECT_EQ(r.bytes.size(), rig.link.featureLength());
    }
    rig.sender.send();
    for (const auto& r : rig.mouse.featureLog()) {
        ASSERT_EQ(r.bytes.size(), rig.mouse.featureReportLength());
        EXPECT_TRUE(std::all_of(r.bytes.begin() + 4, r.bytes.end(), [](auto b) { return b == 0; }));
    }

    // Button 7 (DPI cycle) is host-handled: the confirmation is awaited for it.
    EXPECT_FALSE(rig.driver.settingsConfirmed);
    EXPECT_EQ(rig.driver.blinkButton, 7);
    EXPECT_TRUE(rig.driver.blinkStarted);
    EXPECT_EQ(rig.blinkersStarted, 2); // one request per send that arms the wait
    EXPECT_EQ(rig.dpiActions(), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 0, 2}));
    EXPECT_GE(rig.ui.invalidations, 1);

    // The files: the profile in use, the last-sent copy and the profile itself.
    EXPECT_EQ(rig.ini("Init", "CurConfig"), "1");
    EXPECT_EQ(rig.ini("Config6", "K7"), "6");
    EXPECT_EQ(rig.ini("Config6", "DPI_SET3"), "4");
    EXPECT_EQ(rig.ini("Config1", "K6"), "13");

    // The simulated mouse answers the next press of button 7 with the confirmation.
    rig.mouse.press(7);
    std::vector<std::uint8_t> buffer(rig.link.inputLength());
    ASSERT_TRUE(rig.link.readInput(buffer));
    EXPECT_EQ(toHex(buffer.data(), 2), "06 00");
}

TEST(SendSettings, DriverStateAndDpiActions) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> buttons;
        std::string button7Report;
        std::vector<std::int32_t> actions;
        bool waiting;
        int blinkButton;
    };
    const Case cases[] = {
        {"macro on 7", {1, 2, 3, 5, 4, 13, 31}, "07 10 06 1F", {0, 0, 0, 0, 0, 0, 0}, true, 7},
        {"up and down", {1, 2, 17, 5, 18, 13, 6}, "07 10 06 1F", {0, 0, 1, 0, -1, 0, 2}, true, 3},
        {"nothing for the host",
         {1, 2, 3, 5, 4, 13, 12},
         "07 10 06 08",
         {0, 0, 0, 0, 0, 0, 0},
         false,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SendRig rig;
        rig.buttons(c.buttons);
        rig.sender.send();
        EXPECT_EQ(rig.received()[6], c.button7Report);
        EXPECT_EQ(rig.dpiActions(), c.actions);
        EXPECT_EQ(rig.driver.settingsConfirmed, !c.waiting);
        EXPECT_EQ(rig.driver.blinkButton, c.blinkButton);
        EXPECT_EQ(rig.blinkersStarted, c.waiting ? 1 : 0);
    }
}

TEST(SendSettings, EverySendRearmsTheWaitAndAsksForABlinker) {
    // Whether a blinker already runs is the animation side's rule (AnimationThreads): the send
    // asks for one each time it arms the wait.
    SendRig rig;
    rig.sender.send();
    ASSERT_EQ(rig.blinkersStarted, 1);

    // A send while waiting, with another first host-handled button: the wait is armed again.
    rig.buttons({1, 26, 3, 5, 4, 13, 6});
    rig.sender.send();
    EXPECT_FALSE(rig.driver.settingsConfirmed);
    EXPECT_EQ(rig.driver.blinkButton, 2);
    EXPECT_EQ(rig.blinkersStarted, 2);

    // The mouse confirmed; a send without host-handled buttons leaves the driver running; the
    // next send with one arms the wait again.
    rig.driver.settingsConfirmed = true;
    rig.driver.blinkStarted = false;
    rig.buttons({1, 2, 3, 5, 4, 13, 12});
    rig.sender.send();
    EXPECT_TRUE(rig.driver.settingsConfirmed);
    rig.buttons({1, 2, 3, 5, 4, 13, 6});
    rig.sender.send();
    EXPECT_FALSE(rig.driver.settingsConfirmed);
    EXPECT_EQ(rig.blinkersStarted, 3);
}

TEST(SendSettings, AProfileWithoutTheLeftClickIsSentWithItOnButtonOne) {
    // A foreign file's profile without a left click: the mouse would have no working button.
    struct Case {
        std::vector<std::int32_t> buttons;
        std::int32_t wantK1;
        std::string wantFirstReport;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0}, 1, "07 10 01 01"},
        {{19, 2, 3, 5, 4, 13, 6}, 1, "07 10 01 01"}, // the colour-picker code on button 1 gives way
        {{2, 3, 1, 5, 4, 13, 6}, 2, "07 10 01 02"},  // a left click elsewhere: nothing changes
    };
    for (const auto& c : cases) {
        SendRig rig;
        rig.buttons(c.buttons);
        const auto planned = settingsReports(rig.settings.profile); // what riveloctl reports shows
        std::vector<std::string> notices;
        setFileNoticeHandler([&](const FileNotice& n) { notices.push_back(n.brief); });
        const auto out = rig.sender.send();
        setFileNoticeHandler({});
        EXPECT_EQ(out.reports, planned);
        EXPECT_EQ(toHex(out.reports[0]), c.wantFirstReport);
        EXPECT_EQ(rig.settings.profile.buttonFunction[0], c.wantK1);
        EXPECT_EQ(rig.ini("Config1", "K1"), std::to_string(c.wantK1)); // saved as sent
        EXPECT_TRUE(rig.ui.takeMessages().empty());
        // Said on the status line, never done without a word.
        EXPECT_EQ(notices, c.wantK1 == 1
                               ? std::vector<std::string>{"配置1中没有左键，已将按键1设为左键"}
                               : std::vector<std::string>{});
    }
}

TEST(SendSettings, ColorPickerCodeIsReplacedWithAMessage) {
    SendRig rig;
    rig.settings.profile.buttonFunction[1] = 19;
    rig.sender.send();

    EXPECT_EQ(rig.ui.takeMessages(), (std::vector<std::string>{"取色键无效,请设置为其他键"}));
    EXPECT_EQ(rig.settings.profile.buttonFunction[1], 12);
    EXPECT_EQ(rig.received()[1], "07 10 02 08");
    EXPECT_EQ(rig.ini("Config6", "K2"), "19"); // written before the reports
    EXPECT_EQ(rig.ini("Config1", "K2"), "12"); // written after them

    rig.sender.send(); // now 12: no message
    EXPECT_TRUE(rig.ui.takeMessages().empty());
}

// A send writes config.ini in one replacement, and the file ends as the three writes of
// "CurConfig", the last-sent copy (before the colour-picker code is replaced) and the profile in
// use, one after the other, would leave it: whatever the file's encoding, line ends and sections.
TEST(SendSettings, ConfigIniIsReplacedOnceWithTheBytesOfItsThreeWrites) {
    const struct {
        const char* name;
        std::optional<std::string> file; // nothing: no config.ini yet
        int profile;
    } cases[] = {
        {"no file", std::nullopt, 1},
        {"only Init", "[Init]\r\nCurConfig=1\r\n", 2},
        {"shipped", test::readFile(std::string(RIVELO_BIN_DIR) + "/config.ini"), 3},
        {"LF, comments, odd case",
         "; mine\n[init]\ncurconfig = 4\n\n[CONFIG4]\nk2=5\nDPI_SPEED=3\n[Config6]\nK1=1\n", 4},
        {"UTF-16", test::utf16le("[Config5]\r\nK1=1\r\nLED_STATUS=2\r\n"), 5},
        {"GBK name", "[Init]\r\nName=\xBA\xEA\r\n[Config1]\r\nK7=31\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SendRig rig;
        const std::string config = rig.dir.file("config.ini");
        const std::string expected = rig.dir.file("expected.ini");
        std::filesystem::remove(config);
        if (c.file) {
            test::writeFile(config, *c.file);
            test::writeFile(expected, *c.file);
        }
        rig.settings.currentProfile = c.profile;
        rig.buttons({1, 19, 3, 5, 4, 13, 31});
        rig.settings.profile.dpiLevel = 2;
        ASSERT_TRUE(writeCurrentProfile(expected, c.profile));
        ASSERT_TRUE(saveProfile(rig.settings, expected, kLastSentProfile));

        test::CountingFileStore store;
        EXPECT_TRUE(rig.sender.send().files);
        EXPECT_EQ(store.replaces(config), 1);

        ASSERT_EQ(rig.settings.profile.buttonFunction[1], 12);
        ASSERT_TRUE(saveProfile(rig.settings, expected, c.profile));
        EXPECT_EQ(test::readFile(config), test::readFile(expected));
        EXPECT_EQ(rig.ini("Config6", "K2"), "19");
    }
}

TEST(SendSettings, HeldConfigWritesLeaveTheFileAlone) {
    SendRig rig;
    const std::string before = test::readFile(rig.dir.file("config.ini"));
    rig.settings.holdConfigWrites = true;
    test::CountingFileStore store;
    EXPECT_TRUE(rig.sender.send().files);
    EXPECT_EQ(store.replaces(rig.dir.file("config.ini")), 0);
    EXPECT_EQ(test::readFile(rig.dir.file("config.ini")), before);
}

TEST(SendSettings, PointerSpeed) {
    struct Case {
        std::uint8_t dpiSpeed;
        std::optional<int> systemSpeed; // what the system can report (nothing: query fails)
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {8, 10, {"speed 7"}}, {9, 10, {"speed 9"}}, {10, 3, {"speed 10"}},
        {0, 10, {}},          {25, 10, {}},         {9, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SendRig rig;
        rig.shell.setSystemSpeed(c.systemSpeed);
        rig.settings.profile.dpiSpeed = c.dpiSpeed;
        rig.sender.send();
        EXPECT_EQ(rig.shell.calls(), c.calls) << int(c.dpiSpeed);
    }
}

TEST(SendSettings, DpiLevelUsesTheAppliedStops) {
    SendRig rig;
    rig.settings.profile.ledStatus = 3;
    rig.sender.send();
    rig.received();

    rig.settings.setDpiStop(2, 0); // moved in the window, not sent
    rig.settings.profile.dpiLevel = 2;
    EXPECT_TRUE(rig.sender.sendDpiLevel());
    rig.settings.profile.dpiLevel = 7; // from a file: the last level
    rig.sender.sendDpiLevel();
    rig.settings.profile.dpiLevel = -3; // the first
    rig.sender.sendDpiLevel();
    EXPECT_TRUE(rig.sender.sendExit());
    EXPECT_EQ(rig.received(), (std::vector<std::string>{"07 09 02 C3", "07 09 03 83", "07 09 00 93",
                                                        "07 20 00 00"}));
}

TEST(SendSettings, WithoutAMouseEverythingButTheReportsHappens) {
    SendRig rig(/*plugIn=*/false);
    const auto out = rig.sender.send();
    EXPECT_EQ(out.reports.size(), 9u);
    EXPECT_EQ(out.reportsWritten, 0u);
    EXPECT_TRUE(rig.mouse.featureLog().empty());
    EXPECT_FALSE(rig.driver.settingsConfirmed);
    EXPECT_EQ(rig.ini("Config1", "K1"), "1");
    EXPECT_EQ(rig.shell.calls(), (std::vector<std::string>{"speed 9"}));
}

TEST(SendSettings, TheSendWritesExactlyThePlannedReportsInOrder) {
    const std::vector<std::vector<std::int32_t>> profiles = {{1, 2, 3, 5, 4, 13, 6},
                                                             {0, 7, 19, 20, 53, -1, 52},
                                                             {11, 12, 14, 15, 16, 21, 25},
                                                             {19, 26, 19, 8, 17, 18, 19}};
    for (const auto& p : profiles) {
        SendRig rig;
        rig.buttons(p);
        rig.settings.profile.dpiLevel = 3;
        rig.settings.profile.wheelStatus = 1;
        rig.settings.setDpiStop(3, 2);
        ensureLeftClick(rig.settings.profile, 0); // as the send does first
        const SendPlan plan = planSend(rig.settings.profile);
        const auto colorKeys = std::count_if(plan.steps.begin(), plan.steps.end(),
                                             [](const SendStep& s) { return s.colorKeyReplaced; });

        const auto out = rig.sender.send();
        EXPECT_EQ(out.reports, plan.reports());
        EXPECT_EQ(out.reports, settingsReports(rig.settings.profile)); // 19 is now 12: the same
        const auto log = rig.mouse.featureLog();
        ASSERT_EQ(log.size(), out.reports.size());
        for (std::size_t i = 0; i < log.size(); ++i) {
            std::vector<std::uint8_t> padded(out.reports[i].begin(), out.reports[i].end());
            padded.resize(rig.link.featureLength(), 0);
            EXPECT_EQ(log[i].bytes, padded) << i;
        }
        EXPECT_EQ(rig.ui.takeMessages().size(), static_cast<std::size_t>(colorKeys));
    }
}

TEST(SendSettings, AFailedConfigWriteIsReported) {
    SendRig rig;
    DeviceSender sender(rig.settings, rig.driver, rig.link, rig.ui, rig.shell,
                        rig.dir.file("no-such-folder/config.ini"));
    std::vector<std::string> failures;
    sender.setWriteFailureHandler([&](const ini::WriteResult& r) { failures.push_back(r.error); });
    sender.sendSettings();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_FALSE(failures[0].empty());
    EXPECT_EQ(rig.received(), kFactoryReports); // the mouse is still configured
}

TEST(SendSettings, FactoryResetEndsWithTheSend) {
    SendRig rig;
    const std::string config = rig.dir.file("config.ini");
    test::writeFile(config, test::readFile(std::string(RIVELO_BIN_DIR) + "/config.ini"));
    rig.buttons({41, 42, 43, 44, 45, 46, 47});
    MacroTable macros;
    const FactoryResetPaths paths{config, std::string(RIVELO_BIN_DIR) + "/skins/defMacro.dat",
                                  rig.dir.file("Macro.dat")};
    SettingsSender& sender = rig.sender; // the settings side sees only this interface
    EXPECT_TRUE(factoryReset(rig.settings, macros, paths, rig.ui, sender));
    EXPECT_EQ(rig.received(), kFactoryReports);
    EXPECT_EQ(rig.driver.blinkButton, 7);
}

TEST(SendSettings, TwoThreadsSendingAtOnceNeverMixReports) {
    SendRig rig;
    std::thread ui([&] {
        for (int i = 0; i < 20; ++i) {
            rig.sender.send();
        }
    });
    std::thread executor([&] {
        for (int i = 0; i < 20; ++i) {
            rig.sender.sendDpiLevel();
        }
    });
    ui.join();
    executor.join();
    const auto got = rig.received();
    EXPECT_EQ(got.size(), 20u * 9 + 20);
    for (const auto& r : got) {
        EXPECT_TRUE(std::find(kFactoryReports.begin(), kFactoryReports.end(), r) !=
                    kFactoryReports.end())
            << r;
    }
}

} // namespace
} // namespace rivelo
