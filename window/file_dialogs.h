#pragma once
// The file dialogs of the profile and macro import and export, and the profile commands of the
// frame (the macro ones belong to the macro page).
#include <QString>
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
    Profile, // "All Files(*.ini)", default extension "ini"
    Macros,  // "All Files(*.dat)", default extension "dat"
};

// Asks the user for a file: an existing one to read, or a name to write (with the default
// extension added to a name without one, and a question before an existing file is replaced).
// Starts in folder. Empty when the user cancelled.
using FileChooser =
    std::function<QString(QWidget* parent, FileKind kind, bool save, const QString& folder)>;
QString chooseFileDialog(QWidget* parent, FileKind kind, bool save, const QString& folder);

// importProfile: the chosen file's "Config7" becomes the live settings (nothing is saved or
// sent; the chooser starts in config.ini's folder, whose factory values stand in for values out
// of range); a file without it is refused with a message. True when the settings changed.
bool importProfile(QWidget* parent, const FileChooser& choose, const std::string& configPath,
                   SettingsState& s, UiHost& ui);
// exportProfile: the live settings into "Config7" of the chosen file; a failed write is said.
void exportProfile(QWidget* parent, const FileChooser& choose, const QString& folder,
                   const SettingsState& s, UiHost& ui);

// The folder part of a path ("" for none).
QString folderOf(const std::string& path);

} // namespace rivelo
