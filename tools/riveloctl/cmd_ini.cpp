// riveloctl ini get|set: one key of an INI file, exactly as the program reads and writes it.
#include "tools/riveloctl/command.h"

#include "platform/text/text_support.h"
#include "settings/file_access.h"
#include "settings/ini_file.h"

#include <cstdio>
#include <optional>

namespace rivelo::ctl {
namespace {

int run(const std::vector<std::string>& args);

const Command kCommand{"ini",
                       "ini get FILE SECTION KEY [--limit N]\n"
                       "ini set FILE SECTION KEY VALUE",
                       &run};
const Registrar kRegistrar{kCommand};

std::optional<std::size_t> parseLimit(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::stoul(text));
}

// The key's value as the program reads it: a missing file or key reads as empty (exit 0); a file
// that cannot be read (not a regular file, too large, no permission) is said, exit 1.
int get(const std::string& path, const std::string& section, const std::string& key,
        std::size_t bufferChars) {
    ReadResult read;
    const auto doc = ini::Document::load(path, &read);
    if (read.status != ReadResult::Status::Missing && !read.ok()) {
        std::fprintf(stderr, "riveloctl: %s: %s\n", path.c_str(), readFailureReason(read).c_str());
        return 1;
    }
    std::printf("%s\n", doc.get(section, key, bufferChars).c_str());
    return 0;
}

int run(const std::vector<std::string>& args) {
    platform::installTextSupport();
    if (args.size() == 4 && args[0] == "get") {
        return get(args[1], args[2], args[3], 0);
    }
    if (args.size() == 6 && args[0] == "get" && args[4] == "--limit") {
        const auto n = parseLimit(args[5]);
        if (!n) {
            return usageError(kCommand);
        }
        // A buffer of N + 1 characters holds N characters and the terminator.
        return get(args[1], args[2], args[3], *n + 1);
    }
    if (args.size() == 5 && args[0] == "set") {
        const auto r = ini::writeString(args[1], args[2], args[3], args[4]);
        if (!r) {
            std::fprintf(stderr, "riveloctl: %s\n", r.error.c_str());
            return 1;
        }
        return 0;
    }
    return usageError(kCommand);
}

} // namespace
} // namespace rivelo::ctl
