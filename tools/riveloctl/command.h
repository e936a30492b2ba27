#pragma once
// riveloctl subcommands. Each lives in its own file and registers itself.
#include "settings/paths.h"

#include <string>
#include <vector>

namespace rivelo::ctl {

struct Command {
    const char* name;
    const char* usage; // one line per form, without the program name
    // args excludes the program name and the command name. Returns the exit code; 2 for a wrong
    // call (usageError prints the usage).
    int (*run)(const std::vector<std::string>& args);
};

struct Registrar {
    explicit Registrar(const Command& c);
};

const std::vector<Command>& commands();
int usageError(const Command& c);

// Where the program's files live, decided as the program decides (beside riveloctl in portable
// mode, the user's own folders otherwise). With prepare, a first use makes the user's files from
// the factory copies as a first start of the program does.
PathDecision programPaths(bool prepare);

// True (with the reason on stderr) when the program runs and holds the mouse, so that a command
// that would open the mouse itself must not.
bool refuseWhileProgramRuns(const char* command);

} // namespace rivelo::ctl
