#pragma once
// Where the program's files live.
//
// Portable: when the executable's folder holds config.ini and the user may write there (a build
// tree, an unpacked archive), every file is read and written in that folder.
// Installed: otherwise. The user's config.ini and Macro.dat live in $XDG_CONFIG_HOME/rivelo
// (~/.config/rivelo by default) and are made on the first start from the factory copies in
// <prefix>/share/rivelo (a file the user already has is never replaced); the skins come from
// $XDG_DATA_HOME/rivelo/skins when the user has put one there, else <prefix>/share/rivelo/skins.
// Each user's files live in that user's own folders, readable by that user alone.
#include "ports/path_system.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivelo {

struct Paths {
    std::string programFolder; // no trailing separator
    std::string skinsFolder;   // programFolder + "/skins"
    std::string configPath;    // programFolder + "/config.ini"
    std::string macroFilePath; // programFolder + "/Macro.dat"
    std::string maskPath;      // skinsFolder + "/main_mask.jpg"
    std::string defMacroFile;  // the factory macros: skinsFolder + "/defMacro.dat"

    // Everything in one folder, as in portable mode.
    static Paths forFolder(std::string folder);
    std::string skinFile(std::string_view name) const {
        return skinsFolder + "/" + std::string(name);
    }
    std::string defMacroPath() const { return defMacroFile; }
};

enum class PathMode { Portable, Installed };

struct PathDecision {
    PathMode mode = PathMode::Portable;
    Paths paths;
    std::string factoryFolder;        // installed mode: <prefix>/share/rivelo
    std::vector<std::string> reasons; // why, one line each
    std::vector<std::string> created; // files made from the factory copies by this call
    std::string error;                // why the files cannot be used; "" when they can
    bool ok() const { return error.empty(); }
};

// Decides where the files of the program whose executable lies in programFolder live. With
// prepare, a first start in installed mode makes the user's folder and copies the factory files
// the user does not have yet; without it nothing on disk changes.
PathDecision resolvePaths(const std::string& programFolder, PathSystem& system, bool prepare);

// The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config); nothing without a home.
std::optional<std::string> userConfigHome(PathSystem& system);

// The decision as `riveloctl paths` prints it: one "name: value" line each, then the reasons.
std::string describePaths(const PathDecision& d);

// Everything before the last '/' of an executable path ("" when there is none).
std::string folderOfExecutable(std::string_view exePath);
// The folder of the running executable (/proc/self/exe, else argv0 when given).
std::string runningProgramFolder(const char* argv0 = nullptr);

} // namespace rivelo
