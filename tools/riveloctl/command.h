#pragma once
// riveloctl subcommands. Each lives in its own file and registers itself.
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

// Folder of the riveloctl executable (the program's folder: config.ini, Macro.dat, skins/).
std::string programFolder();

} // namespace rivelo::ctl
