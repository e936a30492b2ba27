#include "settings/paths.h"

#include <filesystem>
#include <system_error>

namespace rivelo {

Paths Paths::forFolder(std::string folder) {
    Paths p;
    p.programFolder = std::move(folder);
    p.skinsFolder = p.programFolder + "/skins";
    p.configPath = p.programFolder + "/config.ini";
    p.macroFilePath = p.programFolder + "/Macro.dat";
    p.maskPath = p.skinsFolder + "/main_mask.jpg";
    return p;
}

std::string folderOfExecutable(std::string_view exePath) {
    const auto cut = exePath.rfind('/');
    return cut == std::string_view::npos ? std::string() : std::string(exePath.substr(0, cut));
}

std::string runningProgramFolder(const char* argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec && argv0 != nullptr) {
        exe = std::filesystem::absolute(argv0, ec);
    }
    return folderOfExecutable(exe.string());
}

} // namespace rivelo
