// riveloctl: the headless companion of the configuration tool, for scripts and support.
#include "base/console_ui_host.h"
#include "tools/riveloctl/command.h"

#include "base/text_language.h"
#include "platform/fs/durable_file_store.h"
#include "platform/fs/posix_path_system.h"
#include "ports/ui_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace rivelo::ctl {
namespace {

// A function-local static, so it exists as soon as the first Registrar needs it, whatever order
// the source files are initialised in.
std::vector<Command>& registry() {
    static std::vector<Command> r;
    return r;
}

// Each line of a command's usage, prefixed with the program name.
void printCommandUsage(std::FILE* out, const Command& c) {
    const std::string usage = c.usage;
    std::size_t start = 0;
    // Usage "a\nb" prints two lines. After the last one start is past the end, which stops the
    // loop, and a trailing newline adds no empty line.
    while (start < usage.size()) {
        auto end = usage.find('\n', start);
        if (end == std::string::npos) {
            end = usage.size();
        }
        std::fprintf(out, "  riveloctl %s\n", usage.substr(start, end - start).c_str());
        start = end + 1;
    }
}

void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: riveloctl COMMAND [ARGS]\n\ncommands:\n");
    // Sorts a copy, because registration order depends on static initialisation and is not fit for
    // display.
    auto sorted = registry();
    std::sort(sorted.begin(), sorted.end(),
              [](const Command& a, const Command& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const auto& c : sorted) {
        printCommandUsage(out, c);
    }
    std::fprintf(out, "  riveloctl --help\n");
}

} // namespace

Registrar::Registrar(const Command& c) {
    registry().push_back(c);
}

const std::vector<Command>& commands() {
    return registry();
}

// Returns the exit code for a wrong call, so a command can return this call's result directly.
int usageError(const Command& c) {
    std::fprintf(stderr, "usage:\n");
    printCommandUsage(stderr, c);
    return 2;
}

// Failure is printed only when preparing, but the decision is returned either way, so the caller
// still receives a failed one.
PathDecision programPaths(bool prepare) {
    platform::PosixPathSystem system;
    PathDecision d = resolvePaths(runningProgramFolder(), system, prepare);
    if (prepare && !d.ok()) {
        std::fprintf(stderr, "riveloctl: %s\n", d.error.c_str());
    }
    return d;
}

} // namespace rivelo::ctl

int main(int argc, char** argv) {
    using namespace rivelo::ctl;
    // The process-wide setup of file store, language and translator is done here, before any
    // command can run.
    rivelo::platform::installFileStore();
    // Messages in the locale's language: Chinese under zh*, English otherwise.
    rivelo::setWindowLanguage(
        rivelo::localeLanguage([](const char* name) { return std::getenv(name); }));
    rivelo::ConsoleUiHost::setTranslator(
        [](const std::string& text) { return rivelo::consoleText(text); });
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printUsage(stdout);
        return 0;
    }
    // Missing arguments are an error, so the usage goes to stderr with code 2, while an explicit
    // --help prints to stdout and succeeds.
    if (argc < 2) {
        printUsage(stderr);
        return 2;
    }
    for (const auto& c : commands()) {
        if (std::strcmp(argv[1], c.name) == 0) {
            // "riveloctl send --profile 2" passes {"--profile", "2"}. The range is valid because
            // argc is at least 2 here, and is empty when nothing follows the command.
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
        }
    }
    std::fprintf(stderr, "riveloctl: unknown command '%s'\n", argv[1]);
    printUsage(stderr);
    return 2;
}
