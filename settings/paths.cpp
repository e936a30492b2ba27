/*
 * Works out where the config, macro and skin files are, and on request makes the user's missing
 * ones from the factory copies. resolvePaths looks for config.ini beside the executable: a
 * writable folder settles portable mode at once, otherwise the base folders are found, the skins
 * chosen, the user's files checked and then made. The steps share one PathDecision, where a
 * non-empty error marks failure and reasons grows in the order of the calls. Environment and disk
 * are reached through PathSystem, except in runningProgramFolder, which asks the system directly.
 */
#include "settings/paths.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace rivelo {
namespace {

// The user's file and its factory copy share a name, so one constant builds both paths.
constexpr const char* kConfigFile = "config.ini";
constexpr const char* kMacroFile = "Macro.dat";
constexpr const char* kDefMacroFile = "defMacro.dat";

std::string join(const std::string& folder, std::string_view name) {
    return folder + "/" + std::string(name);
}

// <prefix>/share/rivelo for an executable in <prefix>/bin.
std::string factoryFolderOf(const std::string& programFolder) {
    // "/usr/bin" gives "/usr/share/rivelo". programFolder must have no trailing '/': the parent of
    // "/usr/bin/" is "/usr/bin", which would put share one level too deep.
    std::string prefix = std::filesystem::path(programFolder).parent_path().string();
    // For "/bin" the parent is "/"; clearing it gives "/share/rivelo" instead of "//share/rivelo".
    if (prefix == "/") {
        prefix.clear();
    }
    return prefix + "/share/rivelo";
}

// $HOME when it names a folder by an absolute path, else the user database's.
std::optional<std::string> homeFolder(PathSystem& sys, std::vector<std::string>& reasons) {
    // The emptiness test has to come before front(), which is undefined on an empty string.
    if (auto home = sys.environment("HOME"); home && !home->empty() && home->front() == '/') {
        return home;
    }
    std::string home = sys.userDatabaseHome();
    if (!home.empty() && home.front() == '/') {
        reasons.push_back("$HOME is unset or not an absolute path: the home folder is " + home +
                          " from the user database");
        return home;
    }
    return std::nullopt;
}

// An XDG base folder: the variable when it holds an absolute path (a relative one is ignored, as
// the XDG base directory rules say), else the default below the home folder.
std::optional<std::string> baseFolder(PathSystem& sys, const char* variable,
                                      const std::optional<std::string>& home, const char* underHome,
                                      std::vector<std::string>& reasons) {
    const auto value = sys.environment(variable);
    // An absolute value is enough by itself, so a base folder can be found even when there is no
    // home.
    if (value && !value->empty() && value->front() == '/') {
        reasons.push_back(std::string("$") + variable + " is " + *value);
        return value;
    }
    // Only a relative value is worth a reason; an unset or empty variable falls through to the
    // default silently.
    if (value && !value->empty()) {
        reasons.push_back(std::string("$") + variable + " (" + *value +
                          ") is not an absolute path: ignored");
    }
    if (!home) {
        return std::nullopt;
    }
    return join(*home, underHome);
}

} // namespace

Paths Paths::forFolder(std::string folder) {
    Paths p;
    // folder is moved from here, so the lines below must read p.programFolder.
    p.programFolder = std::move(folder);
    p.skinsFolder = p.programFolder + "/skins";
    p.configPath = join(p.programFolder, kConfigFile);
    p.macroFilePath = join(p.programFolder, kMacroFile);
    p.maskPath = p.skinsFolder + "/main_mask.jpg";
    p.defMacroFile = join(p.skinsFolder, kDefMacroFile);
    return p;
}

namespace {

// The skin: the user's own when there is one, else the shared one.
void chooseSkins(PathDecision& d, PathSystem& sys, const std::optional<std::string>& dataBase) {
    Paths& p = d.paths;
    const std::string factorySkins = join(d.factoryFolder, "skins");
    // An empty string stands for "no data folder": it skips the disk check below and keeps the
    // "(no ...)" part out of the reason.
    const std::string userSkins = dataBase ? join(*dataBase, "rivelo/skins") : std::string();
    if (!userSkins.empty() && sys.isFolder(userSkins)) {
        p.skinsFolder = userSkins;
        d.reasons.push_back("skins: the user's own in " + userSkins);
    } else {
        p.skinsFolder = factorySkins;
        d.reasons.push_back("skins: the shared ones" +
                            (userSkins.empty() ? std::string() : " (no " + userSkins + ")"));
    }
    p.maskPath = join(p.skinsFolder, "main_mask.jpg");
    p.defMacroFile = join(p.skinsFolder, kDefMacroFile);
    // A user's skin folder may come without defMacro.dat; the factory macros are then taken from
    // the shared skins, while the mask still comes from the user's folder.
    if (p.skinsFolder != factorySkins && !sys.isFile(p.defMacroFile)) {
        p.defMacroFile = join(factorySkins, kDefMacroFile);
    }
}

// Another user's folder or files are never used or changed, and every file the user lacks must
// have a factory copy, before anything is made. False with d.error otherwise.
bool userFilesUsable(PathDecision& d, PathSystem& sys, const std::string& programFolder,
                     bool localConfig) {
    const Paths& p = d.paths;
    for (const std::string& path : {p.programFolder, p.configPath, p.macroFilePath}) {
        // A path that does not exist yet passes, since makeUserFiles can create it.
        if (sys.exists(path) && !sys.ownedByUser(path)) {
            d.error = path + " belongs to another user: it is left alone";
            return false;
        }
    }
    for (const char* name : {kConfigFile, kMacroFile}) {
        const std::string factory = join(d.factoryFolder, name);
        // Anything already under the user's name counts as present, but the factory side must be a
        // file, as it is the source of the copy.
        if (!sys.exists(join(p.programFolder, name)) && !sys.isFile(factory)) {
            d.error = std::string("no ") + name + " in " + p.programFolder +
                      " and no factory copy " + factory + " to make it from";
            if (localConfig) {
                // The right side is built from the old d.error before the assignment, so the
                // message gives both causes: why portable mode was ruled out and which copy is
                // missing.
                d.error = programFolder + " holds config.ini but is not writable (so the files " +
                          "cannot be kept there), and there is " + d.error;
            }
            return false;
        }
    }
    return true;
}

// The user's folder and the files it lacks, made from the factory copies (only said when not
// preparing). False with d.error when one cannot be made.
bool makeUserFiles(PathDecision& d, PathSystem& sys, bool prepare) {
    const Paths& p = d.paths;
    // An existing folder is left as it is; only a newly made one is reported as private.
    if (prepare && !sys.isFolder(p.programFolder)) {
        std::string why;
        if (!sys.makePrivateFolders(p.programFolder, &why)) {
            d.error = "cannot make " + p.programFolder + ": " + why;
            return false;
        }
        d.reasons.push_back("made " + p.programFolder + ", private to the user");
    }
    const std::pair<const std::string*, const char*> files[] = {{&p.configPath, kConfigFile},
                                                                {&p.macroFilePath, kMacroFile}};
    for (const auto& [target, name] : files) {
        const std::string factory = join(d.factoryFolder, name);
        // Checked before prepare, so a dry run also tells existing files from those still to be
        // made.
        if (sys.exists(*target)) {
            d.reasons.push_back(std::string(name) + ": the user's own");
            continue;
        }
        if (!prepare) {
            d.reasons.push_back(std::string(name) + ": not there yet; made from " + factory +
                                " at the first start");
            continue;
        }
        std::string why;
        switch (sys.copyIfAbsent(factory, *target, &why)) {
        case PathSystem::CopyOutcome::Created:
            d.created.push_back(*target);
            d.reasons.push_back(std::string(name) + ": made from " + factory);
            break;
        // The file can appear between the exists() check and the copy, for instance from a second
        // instance starting; it is then kept and not listed in created.
        case PathSystem::CopyOutcome::AlreadyThere:
            d.reasons.push_back(std::string(name) + ": the user's own");
            break;
        case PathSystem::CopyOutcome::Failed:
            d.error = "cannot make " + *target + " from " + factory + ": " + why;
            // A file copied earlier in the loop stays on disk and in created, so the next start
            // only has to make the other one.
            return false;
        }
    }
    return true;
}

} // namespace

PathDecision resolvePaths(const std::string& programFolder, PathSystem& sys, bool prepare) {
    PathDecision d;
    // Anything named config.ini (also a file that turns out not to be usable, which start-up then
    // reports as such) makes the folder the program's own.
    const bool localConfig = sys.exists(join(programFolder, kConfigFile));
    if (localConfig && sys.isWritableFolder(programFolder)) {
        d.mode = PathMode::Portable;
        // Portable mode leaves factoryFolder empty, and describePaths then omits that line.
        // Nothing is created here, even with prepare.
        d.paths = Paths::forFolder(programFolder);
        d.reasons.push_back(
            programFolder +
            " holds config.ini and is writable: portable, every file is kept there");
        return d;
    }
    d.mode = PathMode::Installed;
    d.reasons.push_back(programFolder + (localConfig
                                             ? " holds config.ini but is not writable: installed"
                                             : " holds no config.ini: installed"));
    d.factoryFolder = factoryFolderOf(programFolder);

    const auto home = homeFolder(sys, d.reasons);
    const auto configBase = baseFolder(sys, "XDG_CONFIG_HOME", home, ".config", d.reasons);
    const auto dataBase = baseFolder(sys, "XDG_DATA_HOME", home, ".local/share", d.reasons);
    // Done before the check for a home, so a decision that fails there still names the skins.
    chooseSkins(d, sys, dataBase);
    if (!configBase) {
        d.error = "no home folder: $HOME is unset and the user database names none";
        return d;
    }
    Paths& p = d.paths;
    // From here p.programFolder is the user's folder, while the parameter programFolder remains
    // the executable's.
    p.programFolder = join(*configBase, "rivelo");
    p.configPath = join(p.programFolder, kConfigFile);
    p.macroFilePath = join(p.programFolder, kMacroFile);
    if (userFilesUsable(d, sys, programFolder, localConfig)) {
        // The result can be dropped because a failure is also in d.error, which ok() tests.
        makeUserFiles(d, sys, prepare);
    }
    return d;
}

std::optional<std::string> userConfigHome(PathSystem& sys) {
    std::vector<std::string> reasons;
    // The base folder itself, without "rivelo" appended; the reasons are collected only to satisfy
    // the helpers.
    return baseFolder(sys, "XDG_CONFIG_HOME", homeFolder(sys, reasons), ".config", reasons);
}

std::string describePaths(const PathDecision& d) {
    std::string s;
    s += std::string("mode: ") + (d.mode == PathMode::Portable ? "portable" : "installed") + "\n";
    s += "config: " + d.paths.configPath + "\n";
    s += "macros: " + d.paths.macroFilePath + "\n";
    s += "skins: " + d.paths.skinsFolder + "\n";
    s += "factory macros: " + d.paths.defMacroFile + "\n";
    if (!d.factoryFolder.empty()) {
        s += "factory files: " + d.factoryFolder + "\n";
    }
    if (!d.ok()) {
        s += "error: " + d.error + "\n";
    }
    s += "why:\n";
    for (const auto& r : d.reasons) {
        s += "  " + r + "\n";
    }
    return s;
}

std::string folderOfExecutable(std::string_view exePath) {
    const auto cut = exePath.rfind('/');
    // "/usr/bin/riveloctl" gives "/usr/bin". Without the npos test, substr would return a bare
    // file name as if it were a folder.
    return cut == std::string_view::npos ? std::string() : std::string(exePath.substr(0, cut));
}

std::string runningProgramFolder(const char* argv0) {
    std::error_code ec;
    // The error_code overloads report failure instead of throwing; if no path is found, exe stays
    // empty and the result is "".
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec && argv0 != nullptr) {
        // A relative argv0 is completed from the current folder, so this fallback depends on being
        // called before the program changes it.
        exe = std::filesystem::absolute(argv0, ec);
    }
    return folderOfExecutable(exe.string());
}

} // namespace rivelo
