/*
 * Checks how numbered profiles move between SettingsState and the [ConfigN] sections of an INI
 * file, and how a factory reset rebuilds them from [CfgResetN] sections or built-in values. The
 * profile tests work on a config.ini in a temporary folder, then compare its text or load it into
 * a state to see what was kept. The rest covers records split at commas, whose error messages a
 * recording host collects, and the paths derived from the executable's folder.
 */
#include "settings/macro_file.h"
#include "settings/macro_table.h"
#include "settings/paths.h"
#include "settings/profile_file.h"
#include "skin/layout_record.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace rivelo {
namespace {

using test::readFile;
using test::RecordingUiHost;
using test::TempDir;
using test::writeFile;

// The twenty keys of one profile, byte for byte as saveProfile writes them: order and CRLF count.
// There is no section line, so a test puts its own [ConfigN] in front.
const char* kProfileKeys = "K1=1\r\nK2=2\r\nK3=3\r\nK4=5\r\nK5=4\r\nK6=13\r\nK7=6\r\n"
                           "DPI_LEVEL=0\r\nWHEEL_STATUS=0\r\nMACRO_MODE2=0\r\n"
                           "DPI_SET1=1\r\nDPI_SET_EN1=1\r\nDPI_SET2=2\r\nDPI_SET_EN2=1\r\n"
                           "DPI_SET3=4\r\nDPI_SET_EN3=1\r\nDPI_SET4=0\r\nDPI_SET_EN4=1\r\n"
                           "LED_STATUS=0\r\nDPI_SPEED=9\r\n";

class CountingSender final : public SettingsSender {
public:
    void sendSettings() override { ++sends; }
    int sends = 0;
};

TEST(ProfileFile, SaveIntoNewFileWritesTwentyKeysInOrder) {
    TempDir dir;
    SettingsState s;
    s.applyFactoryProfile();
    // Set by hand to agree with DPI_SPEED=9 in the expected text.
    s.profile.dpiSpeed = 9;
    ASSERT_TRUE(saveProfile(s, dir.file("config.ini"), 1));
    EXPECT_EQ(readFile(dir.file("config.ini")), std::string("[Config1]\r\n") + kProfileKeys);
}

// Values in range are taken as stored, in any spelling that reads as them (values out of range:
// profile_ranges_test.cpp).
TEST(ProfileFile, LoadTakesValuesInRangeAsStoredAndFillsCompanions) {
    TempDir dir;
    const auto path = dir.file("config.ini");
    // Spellings that must still read as numbers: a leading space (12), a plus sign (3), a leading
    // zero (3), trailing words (4) and quotes (2). K3 is left out on purpose and has to load as 0
    // without a notice.
    writeFile(path, "[Config3]\r\nK1= 12\r\nK2=+3\r\nDPI_LEVEL=03\r\nDPI_SET1=4 stops\r\n"
                    "DPI_SET_EN2=1\r\nDPI_SET2=3\r\nLED_STATUS='2'\r\nDPI_SPEED=10\r\n");
    SettingsState s;
    FileNotice replaced;
    loadProfile(s, path, 3, false, &replaced);
    EXPECT_TRUE(replaced.empty()) << replaced.full;
    EXPECT_FALSE(s.holdConfigWrites.load());
    EXPECT_EQ(s.profile.buttonFunction[0], 12);
    EXPECT_EQ(s.profile.buttonFunction[1], 3);
    EXPECT_EQ(s.profile.buttonFunction[2], 0); // missing
    EXPECT_EQ(s.profile.dpiLevel, 3);
    EXPECT_EQ(s.profile.dpiSet[0], 4);
    // dpiApplied has no key of its own in the file; the load fills it from DPI_SET1.
    EXPECT_EQ(s.dpiApplied[0], 4);
    EXPECT_EQ(s.profile.dpiSetEnabled[1], 1);
    EXPECT_EQ(s.profile.ledStatus, 2);
    EXPECT_EQ(s.profile.dpiSpeed, 10);

    // Values stay as read through a save, written as numbers.
    ASSERT_TRUE(saveProfile(s, path, 4));
    // A fresh state, so that nothing left over in s can make the check pass.
    SettingsState back;
    loadProfile(back, path, 4);
    EXPECT_EQ(back.profile.dpiLevel, 3);
    EXPECT_EQ(ini::getString(path, "Config4", "K1"), "12");
    EXPECT_EQ(ini::getString(path, "Config4", "LED_STATUS"), "2");
}

TEST(ProfileFile, StartupWithoutCurConfigReadsProfileOne) {
    TempDir dir;
    const auto path = dir.file("config.ini");
    writeFile(path, std::string("[Config1]\r\n") + kProfileKeys);
    SettingsState s;
    // Without CurConfig the load falls back to profile 1, but gives a notice and holds config
    // writes.
    EXPECT_FALSE(loadStartupProfile(s, path).notice.empty());
    EXPECT_EQ(s.currentProfile, 1);
    EXPECT_EQ(s.profile.buttonFunction[5], 13);
    EXPECT_TRUE(s.holdConfigWrites.load());
    ASSERT_TRUE(writeCurrentProfile(path, 1));
    // writeCurrentProfile gets only the path, so it is this second load into the same state that
    // has to lift the hold.
    EXPECT_TRUE(loadStartupProfile(s, path).notice.empty());
    EXPECT_EQ(s.currentProfile, 1);
    EXPECT_FALSE(s.holdConfigWrites.load());
}

TEST(ProfileFile, SaveDpiLevelWritesOneKey) {
    TempDir dir;
    const auto path = dir.file("config.ini");
    writeFile(path, std::string("[Config6]\r\n") + kProfileKeys);
    SettingsState s;
    s.profile.dpiLevel = 2;
    // Differs from K1=1 in the file: a save that wrote more than the level would turn it into
    // K1=40 and fail the comparison below.
    s.profile.buttonFunction[0] = 40;
    ASSERT_TRUE(saveDpiLevel(s, path, 6));
    std::string want = std::string("[Config6]\r\n") + kProfileKeys;
    // 11 is the length of "DPI_LEVEL=0"; the rest of the text must stay untouched.
    want.replace(want.find("DPI_LEVEL=0"), 11, "DPI_LEVEL=2");
    EXPECT_EQ(readFile(path), want);
}

TEST(ProfileFile, FactoryReset) {
    TempDir dir;
    FactoryResetPaths paths{dir.file("config.ini"), dir.file("defMacro.dat"),
                            dir.file("Macro.dat")};
    // Only profile 3 has a reset section. Profile 1 starts with K1=40, which the reset must
    // overwrite with the built-in 1. Macro.dat does not exist yet.
    writeFile(paths.configPath, "[Init]\r\nCurConfig=3\r\n[Config1]\r\nK1=40\r\n"
                                "[CfgReset3]\r\nK1=2\r\nK2=1\r\nDPI_SET1=3\r\n");
    writeFile(paths.defMacroPath, "[Macros]\r\nmacroNum=0\r\n");
    SettingsState s;
    s.currentProfile = 3;
    s.profile.loopMode = 1;
    s.profile.dpiSpeed = 10;
    MacroTable macros;
    RecordingUiHost ui;
    CountingSender sender;
    ASSERT_TRUE(factoryReset(s, macros, paths, ui, sender));

    SettingsState p1;
    loadProfile(p1, paths.configPath, 1);
    const int want[] = {1, 2, 3, 5, 4, 13, 6};
    for (int i = 0; i < kButtonCount; ++i) {
        EXPECT_EQ(p1.profile.buttonFunction[i], want[i]);
    }
    EXPECT_EQ(p1.profile.dpiSet[0], 1);
    EXPECT_EQ(p1.profile.dpiSet[2], 4);
    EXPECT_EQ(p1.profile.loopMode, 1); // live values kept by the reset
    EXPECT_EQ(p1.profile.dpiSpeed, 10);
    // Missing CfgReset sections give those profiles the built-in factory profile, never zeros.
    SettingsState p2;
    loadProfile(p2, paths.configPath, 2);
    for (int i = 0; i < kButtonCount; ++i) {
        EXPECT_EQ(p2.profile.buttonFunction[i], want[i]);
    }
    EXPECT_EQ(ini::getString(paths.configPath, "Config2", "DPI_SET_EN1"), "1");
    // The live settings end up as the current profile's factory values.
    EXPECT_EQ(s.profile.buttonFunction[0], 2);
    EXPECT_EQ(s.profile.dpiSet[0], 3);
    // Several profiles are rewritten, yet the settings go out once.
    EXPECT_EQ(sender.sends, 1);
    // The macro file now holds the text of the default macro file.
    EXPECT_EQ(readFile(paths.macroPath), "[Macros]\r\nmacroNum=0\r\n");
    EXPECT_TRUE(ui.takeMessages().empty());
}

// A record has seven fields. Missing ones are filled with empty strings; from the seventh on, the
// text stays whole, so an eighth value gives "c,d" and sets tooMany. Six commas make exactly seven
// empty fields, which is not too many.
TEST(IniRecord, Splitting) {
    struct Case {
        const char* value;
        IniRecord want;
        bool tooMany;
    } cases[] = {
        {"10,20,30,40,a,b,c", {"10", "20", "30", "40", "a", "b", "c"}, false},
        {"10,20,30,40,a,b,c,d", {"10", "20", "30", "40", "a", "b", "c,d"}, true},
        {"whole", {"whole", "", "", "", "", "", ""}, false},
        {"1,2,3", {"1", "2", "3", "", "", "", ""}, false},
        {"", {"", "", "", "", "", "", ""}, false},
        {",,,,,,", {"", "", "", "", "", "", ""}, false},
    };
    for (const auto& c : cases) {
        bool tooMany = false;
        EXPECT_EQ(splitIniRecord(c.value, &tooMany), c.want) << c.value;
        EXPECT_EQ(tooMany, c.tooMany) << c.value;
    }
}

TEST(IniRecord, MessagesAndReadLimit) {
    TempDir dir;
    RecordingUiHost ui;
    // A missing file gives no record and one message, unlike a missing key further down, which
    // gives a record of empty fields and no message.
    EXPECT_FALSE(readIniRecord(dir.file("none.ini"), "Main", 0, ui).has_value());
    // The fixed text first, then the file it is about.
    EXPECT_EQ(ui.takeMessages(),
              std::vector<std::string>{"找不到配置文件\n" + dir.file("none.ini")});

    const auto path = dir.file("skin_main.ini");
    writeFile(path, "[Main]\r\n0=1,2,3,4,5,6,7,8\r\n1=" + std::string(300, 'x') + "\r\n");
    auto r = readIniRecord(path, "Main", 0, ui);
    // Stops the test here if there is no record, since the next line dereferences it.
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)[6], "7,8");
    // Too many fields is reported, but the record is still returned.
    EXPECT_EQ(ui.takeMessages(), std::vector<std::string>{"加载ini错误！"});
    r = readIniRecord(path, "Main", 1, ui);
    // The 300 characters are cut to 259 without a message.
    EXPECT_EQ((*r)[0].size(), 259u);
    EXPECT_EQ((*readIniRecord(path, "Main", 5, ui))[0], "");
    EXPECT_TRUE(ui.takeMessages().empty());
}

} // namespace
} // namespace rivelo

namespace rivelo {
namespace {

// A config.ini as a Unicode text editor saves it: UTF-16LE with BOM and CRLF.
TEST(ProfileFile, Utf16FileLoadsAndStaysUtf16) {
    test::TempDir dir;
    const auto path = dir.file("config.ini");
    // Works on a copy, so the saves below leave the fixture as it is.
    test::writeFile(path, test::readFile(RIVELO_FIXTURES "/config_utf16.ini"));
    SettingsState s;
    loadStartupProfile(s, path);
    EXPECT_EQ(s.currentProfile, 1);
    EXPECT_EQ(s.profile.buttonFunction[6], 6);
    s.profile.buttonFunction[6] = 41;
    ASSERT_TRUE(saveProfile(s, path, 1));
    ASSERT_TRUE(saveProfile(s, path, kLastSentProfile));
    // Read again from disk, so the encoding checked is that of the file after two saves.
    const auto doc = ini::Document::load(path);
    EXPECT_EQ(doc.encoding(), ini::Encoding::Utf16Le);
    EXPECT_EQ(doc.get("Config1", "K7"), "41");
    EXPECT_EQ(doc.get("Config6", "K1"), "1");
    EXPECT_EQ(doc.get("CfgReset5", "K6"), "24"); // every other section is still there
}

// The folder is whatever precedes the last slash, without the slash. A program in the root
// therefore gives "", and forFolder adds the slash itself, so "" becomes "/skins".
TEST(Paths, FolderOfTheExecutable) {
    EXPECT_EQ(folderOfExecutable("/opt/rivelo/rivelo"), "/opt/rivelo");
    EXPECT_EQ(folderOfExecutable("/rivelo"), "");
    EXPECT_EQ(folderOfExecutable("rivelo"), "");
    const auto p = Paths::forFolder("");
    EXPECT_EQ(p.skinsFolder, "/skins");
    EXPECT_EQ(Paths::forFolder("/opt/r").maskPath, "/opt/r/skins/main_mask.jpg");
}

} // namespace
} // namespace rivelo
