// riveloctl send: opens the mouse (or the simulated one) and runs the full send of a profile, with
// config.ini written as the send writes it; prints the reports written, one per line.
#include "base/console_ui_host.h"
#include "base/system_clock.h"
#include "base/text_language.h"
#include "device/device_link.h"
#include "device/send_settings.h"
#include "device/simulated_mouse.h"
#include "platform/hid/hidapi_backend.h"
#include "platform/hid/simulated_mouse_dir.h"
#include "ports/host_shell.h"
#include "ports/ui_host.h"
#include "services/session.h"
#include "settings/ini_file.h"
#include "settings/profile_file.h"
#include "tools/riveloctl/command.h"
#include "tools/riveloctl/device_options.h"

#include <cstdio>
#include <memory>

namespace rivelo::ctl {
namespace {

// Declared ahead because kSend needs its address, while the body below needs kSend for its usage
// errors.
int run(const std::vector<std::string>& args);

const Command kSend{"send", "send [--config FILE] [--profile N] [--simulated-mouse[=DIR]]", &run};
// Constructed during static initialisation, before main looks the command up. The registry keeps
// its own copy of kSend.
const Registrar registrar{kSend};

// Returns 0 only when every report was written and the files were saved, 2 for a wrong call and 1
// for any other failure. All checks on options and files come before the device is opened, so a
// refused call sends nothing.
int run(const std::vector<std::string>& args) {
    const auto o = parseDeviceOptions(args, kOptConfig | kOptProfile | kOptSimulatedMouse);
    // The parser only checks that the number is made of digits, so the range is checked here:
    // "--profile 0" parses but is refused.
    if (!o || (o->profile && (*o->profile < 1 || *o->profile > kProfileCount))) {
        return usageError(kSend);
    }
    if (refuseWhileProgramRuns("send")) {
        return 1;
    }
    // Must come before any profile is loaded, since in installed mode this call also sets where
    // factory values come from.
    const std::string path = configPathOf(*o);
    if (const auto problem = profileFileProblem(path, o->profile); !problem.empty()) {
        std::fprintf(stderr, "riveloctl: %s\n", problem.c_str());
        return 1;
    }

    // Declaration order matters: the folder object is built on the simulated mouse, so it must be
    // destroyed first. The session below is declared later still and so goes before any backend.
    std::unique_ptr<SimulatedMouse> simulated;
    std::unique_ptr<SimulatedMouseDir> simulatedDir;
    std::unique_ptr<HidBackend> hidapi;
    HidBackend* backend = nullptr;
    if (o->simulatedMouse) {
        simulated = std::make_unique<SimulatedMouse>();
        if (!o->simulatedMouse->empty()) {
            simulatedDir = std::make_unique<SimulatedMouseDir>(*simulated, *o->simulatedMouse,
                                                               /*withControl=*/false);
            if (!simulatedDir->ok()) {
                std::fprintf(stderr, "riveloctl: %s\n", simulatedDir->error().c_str());
                return 1;
            }
        }
        backend = simulated.get();
    } else {
        hidapi = makeHidapiBackend();
        backend = hidapi.get();
    }

    NullInputSink input;
    NullHostShell shell;
    ConsoleUiHost ui; // the colour-picker message goes to stderr
    Session session({*backend, input, shell, SystemClock::instance(), ui}, path);
    DeviceLink& link = session.link();
    if (!session.openDevice()) {
        std::fprintf(stderr, "%s\n", consoleText(kMsgInsertMouse).c_str());
        return 1;
    }
    // An opened device is not enough for a send, so the write channel is checked separately.
    if (!link.writeChannelOpen()) {
        std::fprintf(stderr, "riveloctl: the mouse's command channel is not open: %s\n",
                     link.channelError(ChannelMode::Write).c_str());
        return 1;
    }

    SettingsState& settings = session.settings;
    loadStartupProfile(settings, path);
    // Applied after the startup profile so that the number asked for on the command line wins.
    if (o->profile) {
        settings.currentProfile = *o->profile;
        loadProfile(settings, path, *o->profile);
    }
    settings.holdConfigWrites = false; // the file was checked: the send writes it as asked
    const DeviceSender::Outcome out = session.sender().send();

    // written runs parallel to reports. With 5 reports of which 4 were taken, 4 lines go to stdout
    // and stderr says 1 of 5 was not taken.
    for (std::size_t i = 0; i < out.reports.size(); ++i) {
        if (out.written[i]) {
            std::printf("%s\n", toHex(out.reports[i]).c_str());
        }
    }
    int rc = 0;
    if (out.reportsWritten != out.reports.size()) {
        std::fprintf(stderr, "riveloctl: the mouse did not take %zu of %zu reports\n",
                     out.reports.size() - out.reportsWritten, out.reports.size());
        rc = 1;
    }
    // Checked even when reports failed, so both problems can appear in one run.
    if (!out.files) {
        std::fprintf(stderr, "riveloctl: %s\n", out.files.error.c_str());
        rc = 1;
    }
    return rc;
}

} // namespace
} // namespace rivelo::ctl
