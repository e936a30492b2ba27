// riveloctl status, input, profile, dpi, stop, show, quit: the running program, through its
// session-bus interface. profile, dpi and show start the program (hidden) when it does not run; the
// others only talk to a running one. Exit status: 0 done, 1 refused (the reason on stderr), 2
// usage.
#include "tools/riveloctl/bus_client.h"
#include "tools/riveloctl/command.h"

#include <charconv>
#include <cstdio>
#include <optional>

namespace rivelo::ctl {
namespace {

// Returns the exit status so that a caller can end with it.
int refused(const BusAnswer& a) {
    std::fprintf(stderr, "riveloctl: %s\n", a.error.c_str());
    return 1;
}

// The whole text must be a decimal number that fits 32 bits. from_chars takes no sign or leading
// space for an unsigned type and reports overflow, so "-1" and "4294967296" fail; "12x" parses as
// 12 but stops before the end and fails too. Zero passes, as no range is checked here.
std::optional<std::uint32_t> number(const std::string& s) {
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) {
        return std::nullopt;
    }
    return n;
}

// A method with no argument or one number.
int callWith(const Command& c, const char* method, const std::vector<std::string>& args,
             bool withNumber, bool start) {
    if (args.size() != (withNumber ? 1u : 0u)) {
        return usageError(c);
    }
    std::optional<std::uint32_t> arg;
    if (withNumber) {
        arg = number(args[0]);
        if (!arg) {
            return usageError(c);
        }
    }
    // Opened only once the arguments are good, so a usage error never touches the bus.
    BusClient bus;
    const BusAnswer a = bus.call(method, arg, start);
    return a.ok ? 0 : refused(a);
}

// Declared ahead because each Command below stores the address of its function, and the functions
// name their Command in usage errors.
int runStatus(const std::vector<std::string>& args);
int runInput(const std::vector<std::string>& args);
int runProfile(const std::vector<std::string>& args);
int runDpi(const std::vector<std::string>& args);
int runStop(const std::vector<std::string>& args);
int runShow(const std::vector<std::string>& args);
int runQuit(const std::vector<std::string>& args);

const Command kStatus{"status", "status                 (the running program's state)", &runStatus};
const Command kInput{"input",
                     "input                  (how the running program plays keys, and its state)",
                     &runInput};
const Command kProfile{"profile", "profile N              (the running program sends profile N)",
                       &runProfile};
const Command kDpi{"dpi", "dpi N                  (DPI level N in use)", &runDpi};
const Command kStop{"stop", "stop                   (a playing macro stops)", &runStop};
const Command kShow{"show", "show                   (the program's window)", &runShow};
const Command kQuit{"quit", "quit                   (the program ends)", &runQuit};
// Comes after the commands because objects in one source file are initialised in the order they
// are defined.
const Registrar registrars[]{Registrar{kStatus}, Registrar{kInput}, Registrar{kProfile},
                             Registrar{kDpi},    Registrar{kStop},  Registrar{kShow},
                             Registrar{kQuit}};

int runStatus(const std::vector<std::string>& args) {
    if (!args.empty()) {
        return usageError(kStatus);
    }
    BusClient bus;
    std::vector<std::pair<std::string, std::string>> values;
    const BusAnswer a = bus.properties(values);
    if (!a.ok) {
        return refused(a);
    }
    for (const auto& [name, value] : values) {
        if (name != "InputAdvice") { // lines of advice: riveloctl input shows them
            std::printf("%s: %s\n", name.c_str(), value.c_str());
        }
    }
    return 0;
}

// path: xtest | portal | uinput | none; state: the path's; then, where the path misses native
// Wayland programs, what to install or allow.
int runInput(const std::vector<std::string>& args) {
    if (!args.empty()) {
        return usageError(kInput);
    }
    BusClient bus;
    std::vector<std::pair<std::string, std::string>> values;
    const BusAnswer a = bus.properties(values);
    if (!a.ok) {
        return refused(a);
    }
    // A copy of the first value with that name, or an empty string when the program gave none; the
    // path and state lines then have no value and the advice is left out.
    const auto valueOf = [&values](const char* name) {
        for (const auto& [n, v] : values) {
            if (n == name) {
                return v;
            }
        }
        return std::string();
    };
    std::printf("path: %s\nstate: %s\n", valueOf("InputPath").c_str(),
                valueOf("InputState").c_str());
    if (const std::string advice = valueOf("InputAdvice"); !advice.empty()) {
        std::printf("%s\n", advice.c_str());
    }
    return 0;
}

// The flags are withNumber, then start: profile 3 becomes ApplyProfile with the unsigned integer
// 3, and the bus may start the program for it.
int runProfile(const std::vector<std::string>& args) {
    return callWith(kProfile, "ApplyProfile", args, true, true);
}
int runDpi(const std::vector<std::string>& args) {
    return callWith(kDpi, "SetDpiLevel", args, true, true);
}
// Without start, the program is not launched just to stop a macro; the user gets "Rivelo is not
// running" and exit status 1.
int runStop(const std::vector<std::string>& args) {
    return callWith(kStop, "StopMacro", args, false, false);
}
int runShow(const std::vector<std::string>& args) {
    return callWith(kShow, "ShowWindow", args, false, true);
}
// Not started either, since it would be launched only to end.
int runQuit(const std::vector<std::string>& args) {
    return callWith(kQuit, "Quit", args, false, false);
}

} // namespace

// True means the reason is already on stderr and the caller must end before it opens the mouse.
// With no session bus, programRunning gives false and the command goes on.
bool refuseWhileProgramRuns(const char* command) {
    BusClient bus;
    if (!bus.programRunning()) {
        return false;
    }
    std::fprintf(stderr,
                 "riveloctl: Rivelo is running and holds the mouse; %s would open it a second "
                 "time (use riveloctl profile N, or riveloctl quit first)\n",
                 command);
    return true;
}

} // namespace rivelo::ctl
