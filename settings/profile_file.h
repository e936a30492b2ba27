#pragma once
// config.ini: the five profiles, the profile in use, the last-sent copy and the factory sections.
#include "settings/file_access.h"
#include "settings/ini_file.h"
#include "settings/profile_settings.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rivelo {

class UiHost;
class MacroTable;

inline constexpr int kLastSentProfile = 6; // "Config6"
inline constexpr int kExportProfile = 7;   // "Config7"

inline constexpr const char* kMsgFileMissing = "找不到配置文件";

std::string profileSection(int n, bool factory = false); // "Config<n>" or "CfgReset<n>"

// Where the values of a loaded profile came from.
enum class ProfileSource {
    Stored,  // its section in the file
    Factory, // the file has no such section (or cannot be read): the factory values of profile n
    Kept,    // no such section and nothing to fall back to ("Config6"): the live values stay
};

// The shipped config.ini whose "CfgReset" sections give the factory values of profiles 2..5 when
// the user's file lacks them ("": only the user's file and the built-in profile 1).
void setFactoryConfigPath(std::string path);

// Reads section Config<n> (CfgReset<n> when factory) into the live settings, with dpiApplied.
// Every value is checked against what its key may hold (settings/profile_keys.h; a missing key
// reads as 0): one out of range gets the factory value of that profile ("CfgReset<n>" of the file,
// else of the shipped config.ini, else the built-in profile 1; for Config6 and Config7 those of
// the profile in the window), holdConfigWrites is set, and the file, the profile and the
// keys are told: to the caller through `replaced` (in `language`), else through fileNotice.
// A missing section never becomes a blank profile: profiles 1..5 get their factory values, other
// sections keep the live values. At least one DPI level stays enabled (ensureDpiLevelEnabled).
ProfileSource loadProfile(SettingsState& s, const std::string& path, int n, bool factory = false,
                          FileNotice* replaced = nullptr, TextLanguage language = windowLanguage());
// Section "Config7" of an imported profile file into the live settings, read as loadProfile reads
// a profile; values out of range get the factory values of the profile in the window from the
// sections of config.ini at configPath (else of the shipped one, else the built-in profile 1), and
// are told through fileNotice. Nothing happens when the file has no such section.
void loadImportedProfile(SettingsState& s, const std::string& path, const std::string& configPath);
// The 20 keys of a profile section in their fixed order (kProfileKeys: "K1".."K7", "DPI_LEVEL",
// ..., "DPI_SPEED") with the values of p as they are stored.
using ProfileValues = std::vector<std::pair<std::string, std::string>>;
ProfileValues profileValues(const ProfileSettings& p);
// Sets those keys of section Config<n> in a batch (written when the batch commits).
void setProfile(ini::Batch& b, int n, const ProfileValues& values);
// Sets "CurConfig" of section "Init" in a batch.
void setCurrentProfile(ini::Batch& b, int n);
// Writes the 20 keys of Config<n> in their fixed order, as one atomic replacement of the file.
ini::WriteResult saveProfile(const SettingsState& s, const std::string& path, int n);
ini::WriteResult saveDpiLevel(const SettingsState& s, const std::string& path, int n);
// "CurConfig" of section "Init" (read limit 4).
int readCurrentProfile(const std::string& path);
ini::WriteResult writeCurrentProfile(const std::string& path, int n);

// Start-up: currentProfile from "CurConfig", then that profile. A file that cannot be read, a
// "CurConfig" outside 1..5 or a missing profile section never gives the mouse a profile the user
// did not make: profile 1 is taken, a missing section gets the factory values, a value out of range
// its factory value (as loadProfile), and notice says which file was not usable, what was loaded
// and which keys were replaced. Then holdConfigWrites is set, and a file that cannot be read is
// marked never to be overwritten (one read incompletely: kept aside first).
struct StartupProfile {
    FileNotice notice; // empty when the file gave the profile as it stands
};
StartupProfile loadStartupProfile(SettingsState& s, const std::string& path);

// Why the profile file at path has no profile n (the one "CurConfig" names when n is empty) to
// read: it cannot be read, "CurConfig" names none, or the section is missing; "" when it has.
std::string profileSectionProblem(const std::string& path, std::optional<int> n);
// Why the profile file at path cannot give profile n as it stands, for tools that must not send
// anything else: profileSectionProblem, or the values a load would replace (in English); ""
// when it can.
std::string profileFileProblem(const std::string& path, std::optional<int> n);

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
