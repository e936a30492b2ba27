/*
 * Holds the window's language in one atomic and picks texts by it. The locale and the stored
 * choice are only turned into a TextLanguage here; a caller has to pass the result to
 * setWindowLanguage for it to take effect. Chinese texts serve as the lookup keys for their
 * English versions, so changing one means changing its key too.
 */
#include "base/text_language.h"

#include <array>
#include <atomic>
#include <string>
#include <utility>

namespace rivelo {

namespace {

std::atomic<TextLanguage> g_language{TextLanguage::Chinese};

// Filled by position: the order must follow the fields of CoreTexts.
constexpr CoreTexts kChinese{
    "驱动运行中...", "配置完成，请点击鼠标第[", "]键运行驱动", "录制", "停止", "不可录制"};
constexpr CoreTexts kEnglish{"Driver running...",
                             "Configured: press button [",
                             "] of the mouse to run the driver",
                             "Record",
                             "Stop",
                             "Not recordable"};

bool isSet(const char* v) {
    return v != nullptr && *v != '\0';
}

} // namespace

TextLanguage windowLanguage() {
    // Relaxed suffices: the value stands alone and publishes no other data.
    return g_language.load(std::memory_order_relaxed);
}

void setWindowLanguage(TextLanguage language) {
    g_language.store(language, std::memory_order_relaxed);
}

TextLanguage localeLanguage(const std::function<const char*(const char*)>& getenv) {
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable set to an empty string is passed over like an unset one.
        if (const char* v = getenv(name); isSet(v)) {
            locale = v;
            break;
        }
    }
    // "C.UTF-8" counts as plain too, and so keeps LANGUAGE from being consulted.
    const bool plain =
        locale.empty() || locale == "C" || locale.rfind("C.", 0) == 0 || locale == "POSIX";
    if (const char* v = getenv("LANGUAGE"); !plain && isSet(v)) {
        const std::string list(v);
        // "zh_CN:en" gives "zh_CN"; without a colon, find returns npos and the whole text stays.
        locale = list.substr(0, list.find(':'));
    }
    return locale.rfind("zh", 0) == 0 ? TextLanguage::Chinese : TextLanguage::English;
}

// Exact and case-sensitive: "ZH" or "zh_CN" gives no choice. Accepts what languageChoiceName
// writes.
std::optional<TextLanguage> parseLanguageChoice(std::string_view stored) {
    if (stored == "zh") {
        return TextLanguage::Chinese;
    }
    if (stored == "en") {
        return TextLanguage::English;
    }
    return std::nullopt;
}

const char* languageChoiceName(TextLanguage language) {
    return language == TextLanguage::Chinese ? "zh" : "en";
}

const CoreTexts& coreTexts(TextLanguage language) {
    return language == TextLanguage::Chinese ? kChinese : kEnglish;
}

std::string consoleText(std::string_view text, TextLanguage language) {
    // The fixed messages riveloctl can print, as the window's English translation has them.
    static constexpr std::pair<std::string_view, std::string_view> kEnglishMessages[] = {
        {"找不到配置文件", "Configuration file not found"},
        {"加载ini错误！", "Error loading ini!"},
        {"请插入【Brenic】USB鼠标", "Please plug in the [Brenic] USB mouse"},
        {"取色键无效,请设置为其他键",
         "The colour key cannot be used; please choose another function"},
        {"保存失败：", "Saving failed: "},
    };
    if (language == TextLanguage::English) {
        for (const auto& [chinese, english] : kEnglishMessages) {
            // Matches the beginning only and carries the rest over untranslated: "保存失败：/tmp/a"
            // becomes "Saving failed: /tmp/a".
            if (text.starts_with(chinese)) {
                return std::string(english) + std::string(text.substr(chinese.size()));
            }
        }
    }
    return std::string(text);
}

std::string noticeText(std::string_view chinese) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kEnglish{{
        {notice_text::kMouseUnplugged, "Mouse unplugged"},
        {notice_text::kMouseBack, "Mouse connected"},
        {notice_text::kProfile, "Profile "},
        {notice_text::kMacroPlaying, "Macro playing"},
        {notice_text::kMacroEnded, "Macro finished"},
    }};
    if (windowLanguage() == TextLanguage::English) {
        for (const auto& [zh, en] : kEnglish) {
            // The whole text must match, so kProfile is to be translated before its number is
            // appended. A text without an entry, such as kDpi, comes back unchanged.
            if (zh == chinese) {
                return std::string(en);
            }
        }
    }
    return std::string(chinese);
}

} // namespace rivelo
