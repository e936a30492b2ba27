// The window's language: from the locale the way gettext reads it, the user's stored choice, and
// the core's texts in each language.
#include "base/text_language.h"

#include "macro/step_text.h"
#include "presentation/desktop_notices.h"
#include "settings/macro_file.h"
#include "settings/macro_table.h"
#include "settings/profile_file.h"
#include "settings/profile_settings.h"
#include "skin/skin_frame.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace rivelo {
namespace {

// The map is the whole environment a case shows to the lookup: a name missing from it reads as
// unset, while a name with an empty value reads as set but empty.
struct LocaleCase {
    std::map<std::string, std::string> env;
    TextLanguage expected;
};

TEST(TextLanguage, FollowsTheLocale) {
    using enum TextLanguage;
    const LocaleCase cases[] = {
        {{{"LANG", "zh_CN.UTF-8"}}, Chinese},
        {{{"LANG", "zh_TW.Big5"}}, Chinese},
        {{{"LANG", "en_US.UTF-8"}}, English},
        {{{"LANG", "de_DE.UTF-8"}}, English},
        {{}, English},
        {{{"LANG", "C.UTF-8"}}, English},
        // LC_ALL over LC_MESSAGES over LANG.
        {{{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", "zh_CN.UTF-8"}}, Chinese},
        {{{"LANG", "zh_CN.UTF-8"}, {"LC_ALL", "en_GB.UTF-8"}}, English},
        {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LC_ALL", "zh_CN.UTF-8"}}, Chinese},
        // LANGUAGE's first entry, unless the locale is C.
        {{{"LANG", "en_US.UTF-8"}, {"LANGUAGE", "zh_CN:en"}}, Chinese},
        {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", "fr:zh_CN"}}, English},
        {{{"LANG", "C"}, {"LANGUAGE", "zh_CN"}}, English},
        {{{"LANG", "zh_CN.UTF-8"}, {"LANGUAGE", ""}}, Chinese},
    };
    for (const auto& c : cases) {
        // Stands in for the process environment, so the variables of the machine running the test
        // cannot change the outcome. Like the C function it gives a null pointer for an unset
        // name; otherwise the pointer leads into the case's own string, which outlives the call.
        const auto getenv = [&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        // Labels a failure with the case's environment, for example "LANG=C LANGUAGE=zh_CN ", in
        // the map's order of names.
        std::string env;
        for (const auto& [k, v] : c.env) {
            env += k + "=" + v + " ";
        }
        EXPECT_EQ(localeLanguage(getenv), c.expected) << env;
    }
}

TEST(TextLanguage, StoredChoice) {
    EXPECT_EQ(parseLanguageChoice("zh"), TextLanguage::Chinese);
    EXPECT_EQ(parseLanguageChoice("en"), TextLanguage::English);
    // An empty or unknown name gives no value rather than a default language, so a caller can tell
    // that there is no usable choice.
    EXPECT_EQ(parseLanguageChoice(""), std::nullopt);
    EXPECT_EQ(parseLanguageChoice("fr"), std::nullopt);
    // The written name of each language has to read back as the same language.
    for (auto l : {TextLanguage::Chinese, TextLanguage::English}) {
        EXPECT_EQ(parseLanguageChoice(languageChoiceName(l)), l);
    }
}

// The window language is shared by the whole process. Putting Chinese back after each test keeps
// the tests independent of their order, as they expect to start in it.
class WindowLanguage : public ::testing::Test {
protected:
    void TearDown() override { setWindowLanguage(TextLanguage::Chinese); }
};

TEST_F(WindowLanguage, StatusLineAndNoticesSpeakIt) {
    EXPECT_EQ(windowLanguage(), TextLanguage::Chinese);
    EXPECT_EQ(statusLineText(true, 7, true), "驱动运行中...");
    EXPECT_EQ(statusLineText(false, 7, true), "配置完成，请点击鼠标第[7]键运行驱动");
    setWindowLanguage(TextLanguage::English);
    EXPECT_EQ(statusLineText(true, 7, true), "Driver running...");
    EXPECT_EQ(statusLineText(false, 7, true),
              "Configured: press button [7] of the mouse to run the driver");
    EXPECT_EQ(statusLineText(false, 7, false),
              "Configured: press button [ ] of the mouse to run the driver");
    // A notice given as the last argument replaces the status text, even while the driver runs.
    EXPECT_EQ(statusLineText(true, 7, true, "notice"), "notice");
}

// A step's key without a name; keys keep their names in both.
TEST_F(WindowLanguage, UnrecordableStepsSpeakIt) {
    // Code 7 has no key name, so a translated phrase stands in for it; 0x41 is the A key.
    EXPECT_EQ(keyLineText(7, kActionPress), "[↓]不可录制");
    EXPECT_EQ(keyLineText(0x41, kActionPress), "[↓]A");
    setWindowLanguage(TextLanguage::English);
    EXPECT_EQ(keyLineText(7, kActionPress), "[↓]Not recordable");
    EXPECT_EQ(keyLineText(0x41, kActionRelease), "[↑]A");
}

// What the status line is told about the user's files, in the window's language; the same file
// loads the same profile in both.
TEST_F(WindowLanguage, FileNoticesSpeakIt) {
    test::TempDir dir;
    const auto path = dir.file("config.ini");
    // Two faults in one file: 9 is outside 1 to 5, and there is no [Config1] section to fall back
    // on. The full notice has to name both, the brief one gives only the outcome.
    test::writeFile(path, "[Init]\r\nCurConfig=9\r\n");
    SettingsState zh;
    const FileNotice chinese = loadStartupProfile(zh, path).notice;
    EXPECT_EQ(chinese.brief, "config.ini 不可用，已载入配置1的出厂设置");
    setWindowLanguage(TextLanguage::English);
    SettingsState en;
    const FileNotice english = loadStartupProfile(en, path).notice;
    EXPECT_EQ(english.brief, "config.ini unusable; profile 1 loaded with its factory settings");
    EXPECT_EQ(english.full, path + ": the profile in use (CurConfig=9) is not 1 to 5; " + path +
                                " has no profile 1 ([Config1]); profile 1 loaded with its factory "
                                "settings");
    // The language may alter the texts only, so both loads must agree on the settings.
    EXPECT_EQ(en.currentProfile, zh.currentProfile);
    EXPECT_EQ(en.profile.buttonFunction[0].load(), zh.profile.buttonFunction[0].load());
    EXPECT_EQ(readFailureMessage(dir.file("none"), ReadResult{}),
              dir.file("none") + ": no such file");
}

// The command line says the program's fixed messages in the locale's language, a path or
// reason after them kept as it is.
TEST(TextLanguage, ConsoleTextOfTheFixedMessages) {
    EXPECT_EQ(consoleText("找不到配置文件\n/home/u/Macro.dat", TextLanguage::English),
              "Configuration file not found\n/home/u/Macro.dat");
    // The full-width colon of the Chinese text becomes a plain colon and a space, and the reason
    // follows unchanged.
    EXPECT_EQ(consoleText("保存失败：no space", TextLanguage::English), "Saving failed: no space");
    EXPECT_EQ(consoleText("找不到配置文件\n/x", TextLanguage::Chinese), "找不到配置文件\n/x");
    EXPECT_EQ(consoleText("Overflow!!!", TextLanguage::English), "Overflow!!!");
}

} // namespace
} // namespace rivelo
