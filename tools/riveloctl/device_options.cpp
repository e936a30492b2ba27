/*
 * Turns the arguments of a device command into DeviceOptions and finds the config.ini they lead
 * to. Parsing is strict: an unknown, repeated, disallowed or incomplete option gives nothing at
 * all, and the caller then prints its usage. Finding the path also has a side effect on the
 * factory values, so callers do it before loading profiles.
 */
#include "tools/riveloctl/device_options.h"

#include "platform/hid/simulated_mouse_dir.h"
#include "settings/profile_file.h"
#include "tools/riveloctl/command.h"

namespace rivelo::ctl {
namespace {

// A profile number: decimal digits only.
std::optional<int> profileNumber(const std::string& s) {
    // Nine digits at most keeps the value within a 32-bit int (999999999), so stoi cannot throw.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoi(s);
}

} // namespace

std::optional<DeviceOptions> parseDeviceOptions(const std::vector<std::string>& args,
                                                unsigned allowed) {
    DeviceOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Tried first because its value is optional and must not swallow the next argument. A
        // second one falls through and is refused below.
        if ((allowed & kOptSimulatedMouse) != 0 && !o.simulatedMouse) {
            if (auto dir = simulatedMouseOption(a)) {
                o.simulatedMouse = std::move(*dir);
                continue;
            }
        }
        std::string name = a;
        std::string value;
        // Splits at the first equals sign, so "--config=a=b" gives the value "a=b".
        if (const auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return std::nullopt;
        }
        if (name == "--config" && (allowed & kOptConfig) != 0 && !o.config && !value.empty()) {
            o.config = value;
        } else if (name == "--profile" && (allowed & kOptProfile) != 0 && !o.profile &&
                   profileNumber(value)) {
            o.profile = profileNumber(value);
        } else {
            return std::nullopt;
        }
    }
    return o;
}

std::string configPathOf(const DeviceOptions& o) {
    // The user's files are only prepared when no --config names another file.
    const PathDecision where = programPaths(!o.config);
    // Profiles without factory sections of their own take them from the shipped config.ini, as in
    // the program.
    if (where.mode == PathMode::Installed) {
        setFactoryConfigPath(where.factoryFolder + "/config.ini");
    }
    return o.config ? *o.config : where.paths.configPath;
}

} // namespace rivelo::ctl
