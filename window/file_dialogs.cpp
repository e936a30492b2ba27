/*
 * Lets the user pick a file and carries the live settings into or out of it. The chooser is passed
 * in as a function, and an empty path from it ends an import or export with no message and no
 * change. The file work itself is done by importProfileFile and exportProfileFile; their failures
 * become message boxes here.
 */
#include "window/file_dialogs.h"

#include "ports/ui_host.h"
#include "settings/import_export.h"
#include "settings/profile_file.h"

#include "window/ui_language.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace rivelo {

QStringList fileFilters(FileKind kind) {
    return {uiText(kind == FileKind::Profile ? kProfileFilesFilter : kMacroFilesFilter),
            uiText(kAllFilesFilter)};
}

QString chooseFileDialog(QWidget* parent, FileKind kind, bool save, const QString& where) {
    const bool profile = kind == FileKind::Profile;
    QFileDialog d(parent);
    // An existing folder is opened as it is. Anything else counts as a file path, whether the file
    // exists or not: "/a/b/x.ini" opens "/a/b" and suggests "x.ini".
    if (const QFileInfo start(where); start.isDir()) {
        d.setDirectory(where);
    } else {
        d.setDirectory(start.absolutePath());
        d.selectFile(start.fileName());
    }
    d.setNameFilters(fileFilters(kind));
    if (save) {
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setFileMode(QFileDialog::AnyFile);
        d.setDefaultSuffix(profile ? QStringLiteral("ini") : QStringLiteral("dat"));
    } else {
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
    }
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) {
        return {};
    }
    return d.selectedFiles().first();
}

QString folderOf(const std::string& path) {
    // A relative path is resolved against the working directory, so "config.ini" gives that
    // directory.
    return QFileInfo(QString::fromStdString(path)).absolutePath();
}

bool importProfile(QWidget* parent, const FileChooser& choose, const std::string& configPath,
                   SettingsState& s, UiHost& ui) {
    const QString folder = folderOf(configPath);
    const QString path = choose(parent, FileKind::Profile, false, folder);
    if (path.isEmpty()) {
        return false;
    }
    // Only Imported returns true; the caller can take false as "nothing to refresh".
    switch (importProfileFile(s, path.toStdString(), configPath)) {
    case ImportResult::Imported:
        return true;
    case ImportResult::Missing:
        ui.messageBox(kMsgFileMissing);
        return false;
    case ImportResult::NotOfKind:
        ui.messageBox(kMsgNotAProfileFile);
        return false;
    }
    return false;
}

QString exportSuggestion(int profile) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The system may name a documents folder that does not exist, so the folder itself is checked
    // too.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    const QString name = profile > 0 ? QStringLiteral("rivelo-profile-%1.ini").arg(profile)
                                     : QStringLiteral("rivelo-profile.ini");
    return QDir(folder).filePath(name);
}

void exportProfile(QWidget* parent, const FileChooser& choose, const SettingsState& s, UiHost& ui) {
    // The profile number is loaded once, and serves only for the suggested name; what is written
    // comes from s.
    const QString path =
        choose(parent, FileKind::Profile, true, exportSuggestion(s.currentProfile.load()));
    if (path.isEmpty()) {
        return;
    }
    if (const auto r = exportProfileFile(s, path.toStdString()); !r) {
        ui.messageBox(kMsgSaveFailed + r.error);
    }
}

} // namespace rivelo
