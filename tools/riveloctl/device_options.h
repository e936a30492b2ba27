#pragma once
// Options shared by riveloctl's device commands (reports, send, devices).
#include <optional>
#include <string>
#include <vector>

namespace rivelo::ctl {

enum DeviceOption : unsigned {
    kOptConfig = 1,         // --config FILE
    kOptProfile = 2,        // --profile N
    kOptSimulatedMouse = 4, // --simulated-mouse[=DIR]
};

struct DeviceOptions {
    std::optional<std::string> config;
    std::optional<int> profile;
    std::optional<std::string> simulatedMouse; // "" without a folder
};

// Parses args, accepting only the options in allowed ("--opt VALUE" or "--opt=VALUE"). Nothing on
// a wrong call.
std::optional<DeviceOptions> parseDeviceOptions(const std::vector<std::string>& args,
                                                unsigned allowed);

// The config.ini to use: --config, else the one beside the program. Also makes the shipped
// config.ini the source of factory values, where the program makes it one (installed mode).
std::string configPathOf(const DeviceOptions& o);

} // namespace rivelo::ctl
