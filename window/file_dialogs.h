#pragma once
// The file dialogs of the profile and macro import and export, and the profile commands of the
// frame (the macro ones belong to the macro page).
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace rivelo {

class UiHost;
struct SettingsState;

// Shown when a settings file could not be written (followed by the reason).
inline constexpr const char* kMsgSaveFailed = "保存失败：";

enum class FileKind : std::uint8_t {
    Profile, // profile files (*.ini), default extension "ini"
    Macros,  // macro files (*.dat), default extension "dat"
};

// The dialogs' filters: the kind's own files first, then every file; in the window's language.
inline constexpr const char* kProfileFilesFilter = "配置文件 (*.ini)";
inline constexpr const char* kMacroFilesFilter = "宏文件 (*.dat)";
inline constexpr const char* kAllFilesFilter = "所有文件 (*)";
QStringList fileFilters(FileKind kind);

// Asks the user for a file: an existing one to read, or a name to write (with the default
// extension added to a name without one, and a question before an existing file is replaced).
// Starts at where: a folder, or a file whose folder it opens with its name suggested. Empty when
// the user cancelled.
using FileChooser =
    std::function<QString(QWidget* parent, FileKind kind, bool save, const QString& where)>;
QString chooseFileDialog(QWidget* parent, FileKind kind, bool save, const QString& where);

// importProfile: the chosen file's "Config7" becomes the live settings (nothing is saved or
// sent; the chooser starts in config.ini's folder, whose factory values stand in for values out
// of range); a file without it is refused with a message. True when the settings changed.
bool importProfile(QWidget* parent, const FileChooser& choose, const std::string& configPath,
                   SettingsState& s, UiHost& ui);
// exportProfile: the live settings into "Config7" of the chosen file; a failed write is said. The
// chooser suggests exportSuggestion of the profile shown.
void exportProfile(QWidget* parent, const FileChooser& choose, const SettingsState& s, UiHost& ui);
// Where an export of profile N is suggested: rivelo-profile-N.ini in the user's documents folder
// (the home folder when there is none); rivelo-profile.ini while no profile is shown (0).
QString exportSuggestion(int profile);

// The folder part of a path ("" for none).
QString folderOf(const std::string& path);

} // namespace rivelo
