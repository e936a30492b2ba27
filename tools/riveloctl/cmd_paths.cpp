// riveloctl paths: where the program's files live, and why.
#include "tools/riveloctl/command.h"

#include <cstdio>

namespace rivelo::ctl {
namespace {

int run(const std::vector<std::string>& args);

const Command kCommand{"paths", "paths", &run};
const Registrar kRegistrar{kCommand};

int run(const std::vector<std::string>& args) {
    if (!args.empty()) {
        return usageError(kCommand);
    }
    // Only tells: the user's files are made by the program's first start (or a command that
    // reads them), never by this one.
    const PathDecision d = programPaths(false);
    std::printf("%s", describePaths(d).c_str());
    return d.ok() ? 0 : 1;
}

} // namespace
} // namespace rivelo::ctl
