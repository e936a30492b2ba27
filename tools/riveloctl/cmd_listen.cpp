// riveloctl listen: the program's device side without its window. Opens the mouse, runs the
// start-up send, then the report listener and the action executor until SIGINT or SIGTERM; keys
// and clicks go out through the session's input path (XTest on an X display, else uinput), macros
// come from the Macro.dat beside config.ini. Programs and the session lock are not started from
// here. Ends with the exit report, as the program's close does.
#include "base/console_ui_host.h"
#include "base/system_clock.h"
#include "base/text_language.h"
#include "device/device_link.h"
#include "platform/hid/hidapi_backend.h"
#include "platform/input/sinks.h"
#include "ports/host_shell.h"
#include "ports/ui_host.h"
#include "services/session.h"
#include "settings/macro_file.h"
#include "settings/paths.h"
#include "settings/profile_file.h"
#include "tools/riveloctl/command.h"
#include "tools/riveloctl/device_options.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <memory>

namespace rivelo::ctl {
namespace {

int run(const std::vector<std::string>& args);

const Command kListen{"listen", "listen [--config FILE] [--profile N]", &run};
const Registrar registrar{kListen};

int run(const std::vector<std::string>& args) {
    const auto o = parseDeviceOptions(args, kOptConfig | kOptProfile);
    if (!o || (o->profile && (*o->profile < 1 || *o->profile > kProfileCount))) {
        return usageError(kListen);
    }
    if (refuseWhileProgramRuns("listen")) {
        return 1;
    }
    const std::string path = configPathOf(*o);
    if (const auto problem = profileFileProblem(path, o->profile); !problem.empty()) {
        std::fprintf(stderr, "riveloctl: %s\n", problem.c_str());
        return 1;
    }

    // The stop signals are taken by sigwait below, so they are blocked before the session's
    // threads start (which inherit the mask).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::unique_ptr<HidBackend> hid = makeHidapiBackend();
    // Keys go out through a uinput device (physical key positions, any display server or none),
    // only where the user installed the rule that opens /dev/uinput; otherwise they are dropped
    // with one line on stderr.
    std::string inputKind = "uinput";
    std::string inputError = std::string("the uinput rule ") + platform::kUinputRuleName +
                             " is not installed or /dev/uinput is not writable";
    std::unique_ptr<InputSink> input;
    if (platform::uinputAllowed()) {
        input = platform::UinputSink::open(&inputError);
    }
    if (!input) {
        input = std::make_unique<platform::NullSink>(inputError);
        inputKind = "none";
    }
    NullHostShell shell;
    ConsoleUiHost ui;
    Session session({*hid, *input, shell, SystemClock::instance(), ui}, path);
    DeviceLink& link = session.link();
    if (!session.openDevice()) {
        std::fprintf(stderr, "%s\n", consoleText(kMsgInsertMouse).c_str());
        return 1;
    }
    for (const ChannelMode mode : {ChannelMode::Read, ChannelMode::Write}) {
        const bool open =
            mode == ChannelMode::Read ? link.readChannelOpen() : link.writeChannelOpen();
        if (!open) {
            std::fprintf(stderr, "riveloctl: the mouse's %s channel is not open: %s\n",
                         mode == ChannelMode::Read ? "event" : "command",
                         link.channelError(mode).c_str());
            return 1;
        }
    }

    loadStartupProfile(session.settings, path);
    if (o->profile) {
        session.settings.currentProfile = *o->profile;
        loadProfile(session.settings, path, *o->profile);
    }
    session.settings.holdConfigWrites = false; // the file was checked: the send writes it
    const std::string folder = folderOfExecutable(path);
    loadMacros(session.macros, Paths::forFolder(folder.empty() ? "." : folder).macroFilePath, ui);

    session.start();
    const DeviceSender::Outcome out = session.sender().send();
    if (out.reportsWritten != out.reports.size()) {
        std::fprintf(stderr, "riveloctl: the mouse did not take %zu of %zu reports\n",
                     out.reports.size() - out.reportsWritten, out.reports.size());
        session.stop();
        return 1;
    }
    std::printf("listening: %s, input through %s\n", link.devicePath().c_str(), inputKind.c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    session.stopActions();
    session.sender().sendExit();
    session.stop();
    return 0;
}

} // namespace
} // namespace rivelo::ctl
