#include "window/file_dialogs.h"

#include "ports/ui_host.h"
#include "settings/import_export.h"
#include "settings/profile_file.h"

#include <QFileDialog>
#include <QFileInfo>

namespace rivelo {

QString chooseFileDialog(QWidget* parent, FileKind kind, bool save, const QString& folder) {
    const bool profile = kind == FileKind::Profile;
    QFileDialog d(parent);
    d.setDirectory(folder);
    d.setNameFilter(profile ? QStringLiteral("All Files(*.ini)")
                            : QStringLiteral("All Files(*.dat)"));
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
    return QFileInfo(QString::fromStdString(path)).absolutePath();
}

bool importProfile(QWidget* parent, const FileChooser& choose, const std::string& configPath,
                   SettingsState& s, UiHost& ui) {
    const QString folder = folderOf(configPath);
    const QString path = choose(parent, FileKind::Profile, false, folder);
    if (path.isEmpty()) {
        return false;
    }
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

void exportProfile(QWidget* parent, const FileChooser& choose, const QString& folder,
                   const SettingsState& s, UiHost& ui) {
    const QString path = choose(parent, FileKind::Profile, true, folder);
    if (path.isEmpty()) {
        return;
    }
    if (const auto r = exportProfileFile(s, path.toStdString()); !r) {
        ui.messageBox(kMsgSaveFailed + r.error);
    }
}

} // namespace rivelo
