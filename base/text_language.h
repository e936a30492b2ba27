#pragma once
// The language the window speaks. A zh* locale gets the Chinese face (every text as the program
// has always had it, and the Chinese skin); any other locale the English one; the user's choice
// in the window menu, kept in the user's settings.ini (never in config.ini), wins over both.
// Files and the mouse see no difference: config.ini, Macro.dat and every report are the same in
// both languages.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rivelo {

// The window speaks either; the command-line tools speak English.
enum class TextLanguage { Chinese, English };

// The window's language now (Chinese until the program chooses). Any thread.
TextLanguage windowLanguage();
void setWindowLanguage(TextLanguage language);

// The language of the messages the locale asks for: LANGUAGE (its first entry; only when the
// locale is not C or POSIX, as gettext reads it), then LC_ALL, LC_MESSAGES and LANG, the first
// one set. getenv: the environment to read.
TextLanguage localeLanguage(const std::function<const char*(const char*)>& getenv);

// The user's choice as settings.ini keeps it ([Language] Face=zh or en); none for anything else.
inline constexpr const char* kLanguageSection = "Language";
inline constexpr const char* kLanguageKey = "Face";
std::optional<TextLanguage> parseLanguageChoice(std::string_view stored);
const char* languageChoiceName(TextLanguage language);

// The texts the core layers build for the window, in the window's language.
struct CoreTexts {
    const char* runningStatus; // the status line while the driver runs
    const char* waitBefore;    // the status line while the mouse waits: before the button
    const char* waitAfter;     // … and after it
    const char* recordArea;    // the record area: "录制"
    const char* stopArea;      // … while recording: "停止"
    const char* unrecordable;  // a step's key without a name: "不可录制"
};
const CoreTexts& coreTexts(TextLanguage language = windowLanguage());

// A fixed message of the program (or one that starts with one, a path or reason after it) as the
// command line prints it: in the window's language (English: the translation the window shows).
std::string consoleText(std::string_view text, TextLanguage language = windowLanguage());

// The notices' texts, in one place.
namespace notice_text {
inline constexpr const char* kMouseUnplugged = "鼠标已断开";
inline constexpr const char* kMouseBack = "鼠标已连接";
inline constexpr const char* kProfile = "配置 "; // + the profile's number
inline constexpr const char* kMacroPlaying = "宏正在播放";
inline constexpr const char* kMacroEnded = "宏播放结束";
inline constexpr const char* kDpi = "DPI ";         // + level + kDpiSeparator + value
inline constexpr const char* kDpiSeparator = " · "; // "DPI 2 · 1600"
} // namespace notice_text

// A notice text (one of notice_text) in the window's language.
std::string noticeText(std::string_view chinese);

} // namespace rivelo
