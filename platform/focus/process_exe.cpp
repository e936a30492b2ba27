#include "platform/focus/process_exe.h"

#include <unistd.h>

namespace rivelo::platform {

std::string executableOfProcess(std::uint32_t pid) {
    if (pid == 0) {
        return {};
    }
    char target[4096];
    const auto link = "/proc/" + std::to_string(pid) + "/exe";
    const auto n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) {
        return {};
    }
    std::string path(target, static_cast<std::size_t>(n));
    const auto deleted = path.rfind(" (deleted)");
    if (deleted != std::string::npos && deleted + 10 == path.size()) {
        path.resize(deleted);
    }
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace rivelo::platform
