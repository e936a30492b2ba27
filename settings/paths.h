#pragma once
// The folder of the running executable and the files the program keeps beside it.
#include <string>
#include <string_view>

namespace rivelo {

struct Paths {
    std::string programFolder; // no trailing separator
    std::string skinsFolder;   // programFolder + "/skins"
    std::string configPath;    // programFolder + "/config.ini"
    std::string macroFilePath; // programFolder + "/Macro.dat"
    std::string maskPath;      // skinsFolder + "/main_mask.jpg"

    static Paths forFolder(std::string folder);
    std::string skinFile(std::string_view name) const {
        return skinsFolder + "/" + std::string(name);
    }
    std::string defMacroPath() const { return skinFile("defMacro.dat"); }
};

// Everything before the last '/' of an executable path ("" when there is none).
std::string folderOfExecutable(std::string_view exePath);
// The folder of the running executable (/proc/self/exe, else argv0 when given).
std::string runningProgramFolder(const char* argv0 = nullptr);

} // namespace rivelo
