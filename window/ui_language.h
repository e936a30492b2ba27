#pragma once
// The window's language on the Qt side. Program texts are written in Chinese (the command
// line's in English); the English face comes from the translation
// resources/translations/rivelo_en.ts, built into the program. Texts of the core layers follow
// windowLanguage() (base/text_language.h); the skin's texts come from the skin set of the language
// (skins/ for Chinese, skins/en for English).
#include "base/text_language.h"

#include <QString>

#include <string>

namespace rivelo {

// A program text in the window's language. Texts without a translation (paths, the user's own
// names, texts already in English) stay as they are; a message that starts with a translated
// text and goes on with a path or a reason gets that start translated.
QString uiText(const char* source);
QString uiText(const std::string& source);

// The language the program starts in: the user's choice in settingsPath (settings.ini), else the
// locale's.
TextLanguage startLanguage(const std::string& settingsPath);
// Makes language the window's language: the core's texts and the translation installed (Qt then
// sends every widget a LanguageChange event), and Qt's own texts (file dialogs, standard
// buttons) in the same language: for Chinese, Qt's translation kQtChineseTexts from Qt's
// translations folder when it is there, none for English.
void applyLanguage(TextLanguage language);
inline constexpr const char* kQtChineseTexts = "qtbase_zh_CN";
// Whether Qt's own translation is installed now.
bool qtTextsInstalled();
// Remembers the user's choice in settingsPath; false (and a line on stderr) when the file could
// not be written.
bool rememberLanguage(const std::string& settingsPath, TextLanguage language);

// The skin set of the language: skins/en for English when it holds a usable skin, else the
// folder itself (a skin of the user's own without an English set keeps its texts).
std::string skinsFolderFor(const std::string& skinsFolder, TextLanguage language);

// The window menu's choice of language: two check items, named in their own language.
inline constexpr const char* kChineseMenuItem = "中文";
inline constexpr const char* kEnglishMenuItem = "English";

} // namespace rivelo
