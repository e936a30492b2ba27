#pragma once
// config.ini: the five profiles, the profile in use, the last-sent copy and the factory sections.
#include "settings/private_profile.h"
#include "settings/profile_settings.h"

#include <array>
#include <optional>
#include <string>

namespace rivelo {

class UiHost;
class MacroTable;

inline constexpr int kLastSentProfile = 6; // "Config6"
inline constexpr int kExportProfile = 7;   // "Config7"

inline constexpr const char* kMsgFileMissing = "找不到配置文件";

std::string profileSection(int n, bool factory = false); // "Config<n>" or "CfgReset<n>"

// Reads section Config<n> (CfgReset<n> when factory) into the live settings, with dpiApplied.
// Values are taken as stored; 0 for anything missing.
void loadProfile(SettingsState& s, const std::string& path, int n, bool factory = false);
// Writes the 20 keys of Config<n> in their fixed order, as one atomic replacement of the file.
ini::WriteResult saveProfile(const SettingsState& s, const std::string& path, int n);
ini::WriteResult saveDpiLevel(const SettingsState& s, const std::string& path, int n);
// "CurConfig" of section "Init" (read limit 4).
int readCurrentProfile(const std::string& path);
ini::WriteResult writeCurrentProfile(const std::string& path, int n);
// Start-up: currentProfile from "CurConfig", then that profile.
void loadStartupProfile(SettingsState& s, const std::string& path);

// The full send to the mouse, provided by the device side.
class SettingsSender {
public:
    virtual ~SettingsSender() = default;
    virtual void sendSettings() = 0;
};

struct FactoryResetPaths {
    std::string configPath;
    std::string defMacroPath; // skins/defMacro.dat
    std::string macroPath;    // Macro.dat
};

// Profile 1 from built-in values, profiles 2..5 from CfgReset2..5, the macros from defMacro.dat,
// then the send. Returns the first write that failed (the reset still goes on to the end).
ini::WriteResult factoryReset(SettingsState& s, MacroTable& macros, const FactoryResetPaths& paths,
                              UiHost& ui, SettingsSender& sender);

} // namespace rivelo
