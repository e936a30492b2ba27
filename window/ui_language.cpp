/*
 * Turns the program's Chinese source texts into the window's language and switches that language
 * while the program runs. One translator for the program's texts and one for Qt's own are kept for
 * the whole run, each paired with a flag telling whether it is installed. applyLanguage sets the
 * core's language first and then swaps both translators, after which uiText lookups give the new
 * texts. The start language, the saved choice and the skin folder are worked out separately and
 * apply nothing themselves.
 */
#include "window/ui_language.h"

#include "painting/skin_check.h"
#include "settings/ini_file.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace rivelo {

namespace {

// The translation's context: every program text is in one.
constexpr const char* kContext = "rivelo";

// Messages built from a fixed start and a path or a reason: their starts.
constexpr std::array<std::string_view, 4> kMessageStarts{
    "保存失败：", "无法录制：键盘被占用（", "皮肤不可用，已使用自带皮肤", "找不到配置文件"};

// Built on first use; install and remove must be given this same object.
QTranslator& translator() {
    static QTranslator t;
    return t;
}

bool translatorInstalled = false;

// Qt's own texts (its file dialogs, its standard buttons) in Chinese, from Qt's translations
// folder; without the file they stay in Qt's English.
QTranslator& qtTranslator() {
    static QTranslator t;
    return t;
}

bool qtTranslatorInstalled = false;

// Takes the translator out before deciding, so a repeated call for Chinese never installs it
// twice. A loaded file is reused, while a failed load is tried again on the next call for Chinese.
void applyQtTexts(TextLanguage language) {
    QTranslator& t = qtTranslator();
    if (qtTranslatorInstalled) {
        QCoreApplication::removeTranslator(&t);
        qtTranslatorInstalled = false;
    }
    if (language == TextLanguage::Chinese &&
        (!t.isEmpty() || t.load(QString::fromUtf8(kQtChineseTexts),
                                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))) {
        qtTranslatorInstalled = QCoreApplication::installTranslator(&t);
    }
}

} // namespace

QString uiText(const char* source) {
    return QCoreApplication::translate(kContext, source);
}

QString uiText(const std::string& source) {
    const QString whole = QCoreApplication::translate(kContext, source.c_str());
    // A lookup that finds nothing returns its source, so a differing result means the whole text
    // was translated.
    if (windowLanguage() == TextLanguage::Chinese || whole != QString::fromStdString(source)) {
        return whole;
    }
    for (const std::string_view start : kMessageStarts) {
        // Strictly longer, as a message equal to a start was already looked up whole.
        // "保存失败：/tmp/a" has its start translated and "/tmp/a" appended unchanged.
        if (source.size() > start.size() && source.compare(0, start.size(), start) == 0) {
            const std::string head(start);
            return QCoreApplication::translate(kContext, head.c_str()) +
                   QString::fromStdString(source.substr(start.size()));
        }
    }
    return whole;
}

TextLanguage startLanguage(const std::string& settingsPath) {
    if (const auto chosen =
            parseLanguageChoice(ini::getString(settingsPath, kLanguageSection, kLanguageKey))) {
        return *chosen;
    }
    return localeLanguage([](const char* name) { return std::getenv(name); });
}

void applyLanguage(TextLanguage language) {
    // Must come before the translators change: that sends LanguageChange, and widgets answering it
    // read windowLanguage().
    setWindowLanguage(language);
    applyQtTexts(language);
    QTranslator& t = translator();
    if (translatorInstalled) {
        QCoreApplication::removeTranslator(&t);
        translatorInstalled = false;
    }
    if (language == TextLanguage::English) {
        // Loaded once; later switches to English find it filled.
        if (t.isEmpty() && !t.load(QStringLiteral(":/i18n/rivelo_en.qm"))) {
            std::fprintf(stderr, "rivelo: the English texts are missing; texts stay Chinese\n");
            return;
        }
        translatorInstalled = QCoreApplication::installTranslator(&t);
    }
}

bool qtTextsInstalled() {
    return qtTranslatorInstalled;
}

// Only stores the choice for the next startLanguage; the running window changes through
// applyLanguage.
bool rememberLanguage(const std::string& settingsPath, TextLanguage language) {
    const auto r = ini::Batch(settingsPath)
                       .set(kLanguageSection, kLanguageKey, languageChoiceName(language))
                       .commit();
    if (!r) {
        std::fprintf(stderr, "rivelo: %s\n", r.error.c_str());
        return false;
    }
    return true;
}

std::string skinsFolderFor(const std::string& skinsFolder, TextLanguage language) {
    if (language == TextLanguage::English) {
        const std::string en = skinsFolder + "/en";
        // An empty problem text means the skin is usable.
        if (skinProblem(en).empty()) {
            return en;
        }
    }
    return skinsFolder;
}

} // namespace rivelo
