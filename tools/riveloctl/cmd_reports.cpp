// riveloctl reports: the reports a send of a profile would write, in send order, one per line.
// No file is written and no device is touched.
#include "base/text_language.h"
#include "device/report_encoder.h"
#include "device/send_settings.h"
#include "settings/ini_file.h"
#include "settings/profile_file.h"
#include "tools/riveloctl/command.h"
#include "tools/riveloctl/device_options.h"

#include <cstdio>

namespace rivelo::ctl {
namespace {

int run(const std::vector<std::string>& args);

const Command kReports{"reports", "reports [--config FILE] [--profile N]", &run};
const Registrar registrar{kReports};

int run(const std::vector<std::string>& args) {
    const auto o = parseDeviceOptions(args, kOptConfig | kOptProfile);
    if (!o) {
        return usageError(kReports);
    }
    const std::string path = configPathOf(*o);
    if (const auto problem = profileSectionProblem(path, o->profile); !problem.empty()) {
        std::fprintf(stderr, "riveloctl: %s\n", problem.c_str());
        return 1;
    }
    SettingsState s;
    const int n = o->profile ? *o->profile : readCurrentProfile(path);
    s.currentProfile = n;
    // Values out of range are replaced as the program replaces them, and said as it says them.
    FileNotice replaced;
    loadProfile(s, path, n, false, &replaced, TextLanguage::English);
    // The send's own plan: the same reports in the same order, and the messages the send gives
    // for each button holding the colour-picker code and for a profile without the left click.
    const SendPlan plan = planSend(s.profile);
    for (const SendStep& step : plan.steps) {
        if (step.colorKeyReplaced) {
            std::fprintf(stderr, "%s\n", consoleText(kMsgColorKeyInvalid).c_str());
        }
        if (step.report) {
            std::printf("%s\n", toHex(*step.report).c_str());
        }
    }
    if (plan.leftClickButton != 0) {
        std::fprintf(stderr, "riveloctl: %s\n",
                     leftClickNotice(plan.leftClickButton, n, TextLanguage::English).full.c_str());
    }
    if (!replaced.empty()) {
        std::fprintf(stderr, "riveloctl: %s\n", replaced.full.c_str());
        return 1;
    }
    return 0;
}

} // namespace
} // namespace rivelo::ctl
