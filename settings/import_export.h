#pragma once
// Profiles and macro tables copied to and from files the user chooses. A profile travels as the
// section "Config7" of an INI file; a macro table in the macro file format. A file that is not of
// its kind is refused and the live settings or the table stay as they were.
#include "settings/ini_file.h"

#include <string>

namespace rivelo {

class MacroTable;
struct SettingsState;

// Shown when a chosen file holds no profile, or no macro table.
inline constexpr const char* kMsgNotAProfileFile = "所选文件中没有配置（Config7），未导入";
inline constexpr const char* kMsgNotAMacroFile = "所选文件不是宏文件，未导入";

enum class ImportResult : std::uint8_t {
    Imported,
    Missing,   // no file at the path
    NotOfKind, // the file holds no "Config7" section, or no "macroNum"
};

// Reads section "Config7" of the file into the live settings (as a profile load does, with
// dpiApplied; values out of range get the factory values of the profile in the window from
// config.ini at configPath); nothing changes when the file has no such section.
ImportResult importProfileFile(SettingsState& s, const std::string& path,
                               const std::string& configPath);
// Writes the live settings into section "Config7" of the file; its other sections stay.
ini::WriteResult exportProfileFile(const SettingsState& s, const std::string& path);

// Replaces the table by the macro file's; nothing changes when the file has no "macroNum".
ImportResult importMacroFile(MacroTable& t, const std::string& path);
// Writes the table as a macro file.
ini::WriteResult exportMacroFile(const MacroTable& t, const std::string& path);

} // namespace rivelo
