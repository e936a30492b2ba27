// riveloctl macros: the macro table of a macro file as the step list shows it.
#include "base/console_ui_host.h"
#include "tools/riveloctl/command.h"

#include "base/text_codec.h"
#include "macro/step_text.h"
#include "platform/text/text_support.h"
#include "ports/ui_host.h"
#include "settings/macro_file.h"
#include "settings/macro_table.h"

#include <cstdio>

namespace rivelo::ctl {
namespace {

// Declared early because kCommand stores its address and its body needs kCommand for the usage
// error.
int run(const std::vector<std::string>& args);

const Command kCommand{"macros", "macros [FILE]", &run};
const Registrar kRegistrar{kCommand};

int run(const std::vector<std::string>& args) {
    if (args.size() > 1) {
        return usageError(kCommand);
    }
    platform::installTextSupport();
    // With no argument the macro file comes from the program's own paths; true lets the user's
    // files be made first, where riveloctl paths passes false to only look.
    const auto path = args.empty() ? programPaths(true).paths.macroFilePath : args[0];
    MacroTable table;
    ConsoleUiHost ui;
    const auto result = loadMacros(table, path, ui);
    // A missing or unreadable file prints no notice here but makes the exit status 1. Any other
    // problem prints its notice, yet the table is still listed and the exit status stays 0.
    if (result.status != MacroLoad::Ok && result.status != MacroLoad::FileMissing &&
        result.status != MacroLoad::Unreadable) {
        std::fprintf(stderr, "riveloctl: %s\n", result.notice.full.c_str());
    }
    std::printf("macroNum %d\n", table.count());
    for (int i = 0; i < table.count(); ++i) {
        const auto r = table.record(i);
        std::printf("macro %d %s\n", i, utf16ToUtf8(r.name()).c_str());
        std::printf("repeat %d %d\n", r.repeatMode(), r.repeatCount());
        std::printf("steps %d\n", r.stepCount());
        for (const auto& line : stepListText(r).lines) {
            std::printf("%s\n", line.c_str());
        }
    }
    return result.status == MacroLoad::FileMissing || result.status == MacroLoad::Unreadable ? 1
                                                                                             : 0;
}

} // namespace
} // namespace rivelo::ctl
