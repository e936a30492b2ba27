/*
 * Guards each import with a parse-and-check step, so the loader that changes the settings or the
 * table runs only once the file has passed; exports go straight to the save functions.
 */
#include "settings/import_export.h"

#include "settings/macro_file.h"
#include "settings/macro_table.h"
#include "settings/profile_file.h"

namespace rivelo {

ImportResult importProfileFile(SettingsState& s, const std::string& path,
                               const std::string& configPath) {
    bool exists = false;
    const auto doc = ini::Document::load(path, &exists);
    if (!exists) {
        return ImportResult::Missing;
    }
    if (!doc.hasSection(profileSection(kExportProfile))) {
        return ImportResult::NotOfKind;
    }
    // The document parsed above serves only for the check: this loader takes the path, while the
    // macro import hands its parsed document on to loadMacros.
    loadImportedProfile(s, path, configPath);
    return ImportResult::Imported;
}

ini::WriteResult exportProfileFile(const SettingsState& s, const std::string& path) {
    return saveProfile(s, path, kExportProfile);
}

ImportResult importMacroFile(MacroTable& t, const std::string& path) {
    bool exists = false;
    const auto doc = ini::Document::load(path, &exists);
    if (!exists) {
        return ImportResult::Missing;
    }
    if (!isMacroFile(doc)) {
        return ImportResult::NotOfKind;
    }
    loadMacros(t, doc);
    return ImportResult::Imported;
}

ini::WriteResult exportMacroFile(const MacroTable& t, const std::string& path) {
    return saveMacros(t, path);
}

} // namespace rivelo
