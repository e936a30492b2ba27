// Only values the mouse defines reach it: every key of a profile with values below, inside and
// above what it may hold, read from config.ini at start-up and sent to the simulated mouse; a value
// out of range gets the profile's factory value, is told, and config.ini stays as it was until
// the user saves. Then the other paths a profile is read on, and the factory values' own order.
#include "device/send_settings.h"
#include "device/simulated_mouse.h"
#include "services/action_executor.h"
#include "services/live_state.h"
#include "settings/import_export.h"
#include "settings/profile_file.h"
#include "settings/profile_keys.h"
#include "tests/support/recording_shell.h"
#include "tests/unit/action_support.h"
#include "tests/unit/expected_codes.h"
#include "tests/unit/test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace rivelo {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

// A button may hold the codes the mouse is told something for, as the function table's tests
// expect them (expected_codes.h): 0 up to the last, with gaps.
bool buttonCodeExpected(int code) {
    const auto codes = test::expectedDeviceCodes();
    return code >= 0 && code < static_cast<int>(codes.size()) &&
           codes[static_cast<std::size_t>(code)] != test::kNoDeviceCode;
}
int lastButtonCode() {
    int last = 0;
    for (int code = 0; code < static_cast<int>(test::expectedDeviceCodes().size()); ++code) {
        last = buttonCodeExpected(code) ? code : last;
    }
    return last;
}

// What each key may hold, written out again from what the mouse and the window define: the
// function codes above, levels 0..3, wheel settings 0..1, stops 0..4, lighting modes 0..3,
// pointer-speed choices 8..10.
const std::pair<int, int> kButtonRange{0, lastButtonCode()};
const std::map<std::string, std::pair<int, int>> kExpectedRange = {
    {"K1", kButtonRange},    {"K2", kButtonRange},    {"K3", kButtonRange},
    {"K4", kButtonRange},    {"K5", kButtonRange},    {"K6", kButtonRange},
    {"K7", kButtonRange},    {"DPI_LEVEL", {0, 3}},   {"WHEEL_STATUS", {0, 1}},
    {"MACRO_MODE2", {0, 1}}, {"DPI_SET1", {0, 4}},    {"DPI_SET_EN1", {0, 1}},
    {"DPI_SET2", {0, 4}},    {"DPI_SET_EN2", {0, 1}}, {"DPI_SET3", {0, 4}},
    {"DPI_SET_EN3", {0, 1}}, {"DPI_SET4", {0, 4}},    {"DPI_SET_EN4", {0, 1}},
    {"LED_STATUS", {0, 3}},  {"DPI_SPEED", {8, 10}},
};

// Profile 3 as stored (two buttons with the left click, so no single key takes it away), and its
// factory values, different in every key.
const std::map<std::string, int> kStored = {
    {"K1", 1},           {"K2", 2},          {"K3", 3},         {"K4", 1},
    {"K5", 4},           {"K6", 17},         {"K7", 18},        {"DPI_LEVEL", 2},
    {"WHEEL_STATUS", 1}, {"MACRO_MODE2", 1}, {"DPI_SET1", 3},   {"DPI_SET_EN1", 1},
    {"DPI_SET2", 4},     {"DPI_SET_EN2", 0}, {"DPI_SET3", 2},   {"DPI_SET_EN3", 1},
    {"DPI_SET4", 1},     {"DPI_SET_EN4", 1}, {"LED_STATUS", 2}, {"DPI_SPEED", 10},
};
const std::map<std::string, int> kFactory = {
    {"K1", 2},           {"K2", 3},          {"K3", 5},         {"K4", 4},
    {"K5", 13},          {"K6", 31},         {"K7", 41},        {"DPI_LEVEL", 1},
    {"WHEEL_STATUS", 0}, {"MACRO_MODE2", 0}, {"DPI_SET1", 0},   {"DPI_SET_EN1", 0},
    {"DPI_SET2", 1},     {"DPI_SET_EN2", 1}, {"DPI_SET3", 4},   {"DPI_SET_EN3", 0},
    {"DPI_SET4", 0},     {"DPI_SET_EN4", 0}, {"LED_STATUS", 1}, {"DPI_SPEED", 8},
};

// A section with the values, one key given `text` (nothing: left out).
std::string section(const std::string& name, const std::map<std::string, int>& values,
                    const std::string& key = {}, const std::optional<std::string>& text = {}) {
    std::string out = "[" + name + "]\r\n";
    for (const ProfileKey& k : kProfileKeys) {
        const std::string n(k.name);
        if (n != key) {
            out += n + "=" + std::to_string(values.at(n)) + "\r\n";
        } else if (text) {
            out += n + "=" + *text + "\r\n";
        }
    }
    return out;
}

std::string configWith(const std::string& key, const std::optional<std::string>& text) {
    return "[Init]\r\nCurConfig=3\r\n" + section("Config3", kStored, key, text) +
           section("CfgReset3", kFactory);
}

struct Value {
    std::optional<std::string> text; // nothing: the key is missing (it reads as 0)
    bool inRange;
    int number; // what it holds when in range
};

// Below, inside (with other spellings of the same number) and above the range.
std::vector<Value> valuesFor(const std::string& key) {
    const auto [low, high] = kExpectedRange.at(key);
    const std::string h = std::to_string(high);
    std::vector<Value> v = {
        {std::to_string(low - 1), false, 0},
        {"-5", false, 0},
        {std::to_string(low), true, low},
        {h, true, high},
        {" " + h + " ", true, high},
        {"+" + h, true, high},
        {"0" + h, true, high},
        {"\"" + h + "\"", true, high},
        {h + "x", true, high},
        {std::to_string(high + 1), false, 0},
        {std::to_string(256 + low), false, 0},
        {std::to_string(256 + high), false, 0},
        {"999", false, 0},
        {"4294967297", false, 0},
        {"x", low == 0, 0},
        {std::nullopt, low == 0, 0},
    };
    if (key[0] == 'K') {
        // Codes inside the range that the mouse has no function for, and ones it has.
        for (int code = low; code <= high; ++code) {
            if (!buttonCodeExpected(code)) {
                v.push_back({std::to_string(code), false, 0});
            }
        }
        v.push_back({"19", true, 19});
        v.push_back({"31", true, 31});
    }
    return v;
}

// The mouse side of a start-up: the simulated mouse, the send and the desktop.
struct Rig {
    TempDir dir;
    std::string path = dir.file("config.ini");
    SimulatedMouse mouse;
    DeviceLink link{mouse};
    SettingsState settings;
    DriverState driver;
    test::RecordingUiHost ui;
    test::RecordingShell shell;
    DeviceSender sender{settings, driver, link, ui, shell, path};

    Rig() { EXPECT_TRUE(link.open()); }
    // The reports of a send, then SetDpi of every level in turn (what DPI presses would send).
    std::vector<std::string> sendAndPressEveryLevel() {
        sender.send();
        const std::int32_t level = settings.profile.dpiLevel;
        for (int l = 0; l < kDpiLevels; ++l) {
            settings.profile.dpiLevel = l;
            sender.sendDpiLevel();
        }
        settings.profile.dpiLevel = level;
        std::vector<std::string> out;
        for (const auto& r : mouse.featureLog()) {
            out.push_back(toHex(r.bytes.data(), kCommandBytes));
        }
        return out;
    }
};

// What a send of the profile with these values and the DPI presses write, planned without a mouse.
std::vector<std::string> plannedReports(const std::string& file) {
    TempDir dir;
    writeFile(dir.file("config.ini"), file);
    SettingsState s;
    FileNotice none;
    loadProfile(s, dir.file("config.ini"), 3, false, &none);
    EXPECT_TRUE(none.empty()) << none.full;
    const SendPlan plan = planSend(s.profile);
    std::vector<std::string> out;
    for (const auto& r : plan.reports()) {
        out.push_back(toHex(r));
    }
    for (int level = 0; level < kDpiLevels; ++level) {
        out.push_back(
            toHex(encodeDpi(static_cast<std::uint8_t>(level), plan.dpiStops[level], plan.ledMode)));
    }
    return out;
}

TEST(ProfileRanges, TheTableHoldsEveryKeyWithTheRangeTheMouseDefines) {
    ASSERT_EQ(kProfileKeyCount, kExpectedRange.size());
    for (const ProfileKey& k : kProfileKeys) {
        const auto [low, high] = kExpectedRange.at(std::string(k.name));
        EXPECT_EQ(k.range.low, low) << k.name;
        EXPECT_EQ(k.range.high, high) << k.name;
    }
    for (std::int32_t code = -1; code <= 60; ++code) {
        EXPECT_EQ(kProfileKeys[0].range.holds(code), buttonCodeExpected(code)) << code;
    }
}

TEST(ProfileRanges, EveryKeyBelowInsideAndAboveItsRange) {
    const std::map<int, int> systemSpeed = {{8, 7}, {9, 9}, {10, 10}};
    for (const ProfileKey& k : kProfileKeys) {
        const std::string key(k.name);
        for (const Value& v : valuesFor(key)) {
            SCOPED_TRACE(key + "=" + v.text.value_or("(missing)"));
            Rig rig;
            const std::string file = configWith(key, v.text);
            writeFile(rig.path, file);

            const FileNotice notice = loadStartupProfile(rig.settings, rig.path).notice;
            const int expected = v.inRange ? v.number : kFactory.at(key);
            std::map<std::string, int> values = kStored;
            values[key] = expected;
            ProfileValues want;
            for (const ProfileKey& each : kProfileKeys) {
                const std::string n(each.name);
                want.emplace_back(n, std::to_string(values.at(n)));
            }
            EXPECT_EQ(profileValues(rig.settings.profile), want);

            // What reaches the mouse: the reports of the profile with the value it was given.
            const std::string canonical =
                configWith(key, std::to_string(expected)); // that value as the program writes it
            EXPECT_EQ(rig.sendAndPressEveryLevel(), plannedReports(canonical));
            EXPECT_EQ(rig.shell.calls(),
                      std::vector<std::string>{
                          "speed " + std::to_string(systemSpeed.at(values["DPI_SPEED"]))});

            // What is said, and what is written.
            EXPECT_EQ(rig.settings.holdConfigWrites.load(), !v.inRange);
            EXPECT_EQ(profileFileProblem(rig.path, 3).empty(), v.inRange);
            if (v.inRange) {
                EXPECT_TRUE(notice.empty()) << notice.full;
                // Stored as the send stores it (the colour-picker code as its replacement).
                const int sent = v.number == kFnColorKey ? kFnTripleClick : v.number;
                EXPECT_EQ(ini::getString(rig.path, "Config3", key), std::to_string(sent));
                continue;
            }
            EXPECT_EQ(notice.brief, "config.ini 配置3的 " + key + " 超出范围，已改用出厂值");
            const std::string stored =
                v.text ? key + "=" + ini::Document::parse(file).get("Config3", key) : key + "缺失";
            EXPECT_EQ(notice.full, rig.path + " 中配置3（[Config3]）的值超出范围：" + stored +
                                       "；已改用配置3的出厂值：" + key + "=" +
                                       std::to_string(expected));
            EXPECT_EQ(readFile(rig.path), file); // the start-up send wrote nothing
            // The user saves: the factory value is what config.ini now holds.
            rig.settings.holdConfigWrites = false;
            ASSERT_TRUE(saveProfile(rig.settings, rig.path, 3));
            EXPECT_EQ(ini::getString(rig.path, "Config3", key), std::to_string(expected));
        }
    }
}

// The values the mouse was given wrongly before, byte for byte.
TEST(ProfileRanges, ValuesOutOfRangeNeverReachTheMouseRaw) {
    const struct {
        const char* key;
        const char* text;
        std::vector<std::string> reports; // those of the send that differ from the stored profile's
        std::vector<std::string> instead;
    } cases[] = {
        {"WHEEL_STATUS", "9", {"07 11 01 00"}, {"07 11 00 00"}},
        {"LED_STATUS", "77", {"07 09 02 A2"}, {"07 09 02 A1"}},  // stop 2, mode 1 (77: 0xFD)
        {"LED_STATUS", "258", {"07 09 02 A2"}, {"07 09 02 A1"}}, // once read as 2
        {"K2", "4294967297", {"07 10 02 02"}, {"07 10 02 03"}},  // once no report at all
        {"DPI_SET3", "-5", {"07 09 02 A2"}, {"07 09 02 C2"}},    // once stop 251
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        Rig stored;
        writeFile(stored.path, configWith(c.key, std::to_string(kStored.at(c.key))));
        loadStartupProfile(stored.settings, stored.path);
        stored.sender.send();
        Rig bad;
        writeFile(bad.path, configWith(c.key, std::string(c.text)));
        loadStartupProfile(bad.settings, bad.path);
        bad.sender.send();
        std::vector<std::string> was;
        std::vector<std::string> now;
        const auto a = stored.mouse.featureLog();
        const auto b = bad.mouse.featureLog();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].bytes != b[i].bytes) {
                was.push_back(toHex(a[i].bytes.data(), kCommandBytes));
                now.push_back(toHex(b[i].bytes.data(), kCommandBytes));
            }
        }
        EXPECT_EQ(was, c.reports);
        EXPECT_EQ(now, c.instead);
    }
    // The pointer speed: 999 once became 231 and left the desktop alone.
    Rig speed;
    writeFile(speed.path, configWith("DPI_SPEED", std::string("999")));
    loadStartupProfile(speed.settings, speed.path);
    speed.sender.send();
    EXPECT_EQ(speed.shell.calls(), std::vector<std::string>{"speed 7"}); // factory choice 8
}

// A factory source with a value out of range gives way to the next: the shipped file, then the
// built-in profile 1.
TEST(ProfileRanges, FactoryValuesComeFromTheFirstSourceThatHasThemInRange) {
    TempDir dir;
    const auto path = dir.file("config.ini");
    const auto shipped = dir.file("shipped.ini");
    writeFile(shipped, "[CfgReset3]\r\nK2=31\r\nK3=99\r\nLED_STATUS=3\r\n");
    writeFile(path, "[Config3]\r\nK1=1\r\nK2=-1\r\nK3=-1\r\nK4=-1\r\nLED_STATUS=9\r\n"
                    "DPI_SPEED=9\r\n[CfgReset3]\r\nK2=77\r\nK3=77\r\nK4=26\r\nLED_STATUS=4\r\n"
                    "[Config2]\r\nK1=1\r\nK2=-1\r\nDPI_SPEED=9\r\n");
    setFactoryConfigPath(shipped);
    SettingsState s;
    FileNotice replaced;
    EXPECT_EQ(loadProfile(s, path, 3, false, &replaced), ProfileSource::Stored);
    EXPECT_EQ(s.profile.buttonFunction[1], 31); // the file's 77 is no code: the shipped file's
    EXPECT_EQ(s.profile.buttonFunction[2], 3);  // neither has one: the built-in profile 1's
    EXPECT_EQ(s.profile.buttonFunction[3], 26); // the file's own factory section
    EXPECT_EQ(s.profile.ledStatus, 3);
    EXPECT_EQ(s.profile.dpiSpeed, 9); // in range: as stored
    EXPECT_EQ(replaced.full, path + " 中配置3（[Config3]）的值超出范围：K2=-1、K3=-1、K4=-1、"
                                    "LED_STATUS=9；已改用配置3的出厂值：K2=31、K3=3、K4=26、"
                                    "LED_STATUS=3");
    EXPECT_EQ(replaced.brief, "config.ini 配置3的 K2、K3、K4、… 超出范围，已改用出厂值");
    // Profile 2's factory section is in neither file: the built-in profile 1.
    EXPECT_EQ(loadProfile(s, path, 2, false, &replaced), ProfileSource::Stored);
    EXPECT_EQ(s.profile.buttonFunction[1], 2);
    // A factory section read for a reset takes the same way after itself.
    EXPECT_EQ(loadProfile(s, path, 3, true, &replaced), ProfileSource::Stored);
    EXPECT_EQ(s.profile.buttonFunction[1], 31);
    EXPECT_EQ(s.profile.buttonFunction[0], 0); // K1 missing reads as 0, a code: taken
    EXPECT_EQ(s.profile.ledStatus, 3);
    setFactoryConfigPath({});
}

// The paths besides the start-up: each one says what it replaced (the notice handler takes what
// the status line shows), sends the factory value and leaves config.ini alone until the user
// applies or saves.
struct Program {
    explicit Program(const std::string& folder)
        : config(folder + "/config.ini"), live(settings, driver, sender, saver, ui, config) {
        writeFile(config, "[Init]\r\nCurConfig=1\r\n" + section("Config1", kStored) +
                              section("Config2", kStored, "K5", std::string("40")) +
                              section("Config3", kStored, "WHEEL_STATUS", std::string("9")) +
                              section("CfgReset3", kFactory));
        EXPECT_TRUE(link.open());
        setFileNoticeHandler([this](const FileNotice& n) { notices.push_back(n.brief); });
        loadStartupProfile(settings, config);
        sender.send();
        mouse.clearLog();
    }
    ~Program() { setFileNoticeHandler({}); }
    std::vector<std::string> reports() {
        std::vector<std::string> out;
        for (const auto& r : mouse.featureLog()) {
            out.push_back(toHex(r.bytes.data(), kCommandBytes));
        }
        mouse.clearLog();
        return out;
    }
    ActionContext actions() {
        return ActionContext{settings, driver, macros, event, input,
                             shell,    clock,  ui,     live,  config};
    }

    std::string config;
    test::ManualClock clock;
    test::RecordingUiHost ui;
    SimulatedMouse mouse;
    DeviceLink link{mouse};
    SettingsState settings;
    DriverState driver;
    ButtonEvent event;
    MacroTable macros;
    test::RecordingShell shell;
    test::RecordingSink input;
    DeviceSender sender{settings, driver, link, ui, shell, config};
    DpiLevelSaver saver{clock, ui, [this](int profile, int level) {
                            return ini::writeString(config, profileSection(profile), "DPI_LEVEL",
                                                    std::to_string(level));
                        }};
    LiveState live;
    std::vector<std::string> notices;
};

TEST(ProfileRanges, EveryPathThatReadsAProfileReplacesAndHolds) {
    const std::string wheelNotice = "config.ini 配置3的 WHEEL_STATUS 超出范围，已改用出厂值";
    enum class Path { WindowChoice, Bus, NextProfileButton };
    for (const Path path : {Path::WindowChoice, Path::Bus, Path::NextProfileButton}) {
        SCOPED_TRACE(static_cast<int>(path));
        TempDir dir;
        Program p(dir.path().string());
        const std::string before = readFile(p.config);
        switch (path) {
        case Path::WindowChoice:
            p.live.showProfile(3);
            EXPECT_TRUE(p.reports().empty()); // nothing is sent
            p.live.useDpiLevel(1);            // a DPI press: not kept while writes are held
            EXPECT_EQ(p.reports(), std::vector<std::string>{"07 09 01 C2"});
            break;
        case Path::Bus:
            p.live.sendProfile(3);
            EXPECT_EQ(p.reports()[7], "07 11 00 00");
            break;
        case Path::NextProfileButton: {
            p.live.sendProfile(2);
            EXPECT_FALSE(p.settings.holdConfigWrites.load());
            const std::string atTwo = readFile(p.config);
            p.reports();
            auto ctx = p.actions();
            runButtonFunction(ctx, 5); // K5 = 40: the next profile
            EXPECT_EQ(p.settings.currentProfile, 3);
            EXPECT_EQ(p.reports()[7], "07 11 00 00");
            EXPECT_EQ(readFile(p.config), atTwo);
            break;
        }
        }
        EXPECT_EQ(p.settings.profile.wheelStatus, 0);
        EXPECT_EQ(p.notices, std::vector<std::string>{wheelNotice});
        EXPECT_TRUE(p.settings.holdConfigWrites.load());
        if (path != Path::NextProfileButton) {
            EXPECT_EQ(readFile(p.config), before);
        }
        // The user applies: from now on config.ini is written, with the factory value.
        p.live.sendShown();
        EXPECT_EQ(ini::getString(p.config, "Config3", "WHEEL_STATUS"), "0");
        EXPECT_EQ(ini::getString(p.config, "Init", "CurConfig"), "3");
    }
}

TEST(ProfileRanges, TheLastSentCopyAndImportedProfilesAreCheckedToo) {
    TempDir dir;
    Program p(dir.path().string());
    p.settings.currentProfile = 3;
    ASSERT_TRUE(ini::writeString(p.config, "Config6", "LED_STATUS", "12"));
    const std::string before = readFile(p.config);
    p.live.showLastSent(); // the close to the tray
    EXPECT_EQ(p.settings.profile.ledStatus, kFactory.at("LED_STATUS"));
    EXPECT_TRUE(p.settings.holdConfigWrites.load());

    const auto imported = dir.file("mine.ini");
    writeFile(imported, section("Config7", kStored, "DPI_SET2", std::string("5")));
    EXPECT_EQ(importProfileFile(p.settings, imported, p.config), ImportResult::Imported);
    EXPECT_EQ(p.settings.profile.dpiSet[1], kFactory.at("DPI_SET2"));
    EXPECT_EQ(p.notices,
              (std::vector<std::string>{"config.ini [Config6]的 LED_STATUS 超出范围，已改用出厂值",
                                        "mine.ini [Config7]的 DPI_SET2 超出范围，已改用出厂值"}));
    EXPECT_EQ(readFile(p.config), before); // nothing written until the user applies
    p.live.sendShown();
    EXPECT_EQ(ini::getString(p.config, "Config3", "DPI_SET2"), "1");
}

// The left-click guard of the send says which button it gave the left click.
TEST(ProfileRanges, TheLeftClickGuardSaysWhatItDid) {
    Rig rig;
    std::map<std::string, int> none = kStored;
    none["K1"] = 2;
    none["K4"] = 5;
    writeFile(rig.path, "[Init]\r\nCurConfig=3\r\n" + section("Config3", none));
    std::vector<FileNotice> notices;
    setFileNoticeHandler([&](const FileNotice& n) { notices.push_back(n); });
    EXPECT_TRUE(loadStartupProfile(rig.settings, rig.path).notice.empty());
    const SendPlan plan = planSend(rig.settings.profile);
    rig.sender.send();
    setFileNoticeHandler({});
    EXPECT_EQ(plan.leftClickButton, 1);
    EXPECT_EQ(toHex(rig.mouse.featureLog()[0].bytes.data(), kCommandBytes), "07 10 01 01");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].brief, "配置3中没有左键，已将按键1设为左键");
    EXPECT_EQ(leftClickNotice(1, 3, TextLanguage::English).brief,
              "No left click in profile 3: button 1 given it");
}

} // namespace
} // namespace rivelo
