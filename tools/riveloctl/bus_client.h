#pragma once
// riveloctl's side of the running program's session-bus interface (sd-bus; no Qt, no display).
#include "ports/focus_source.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct sd_bus sd_bus;

namespace rivelo::ctl {

struct BusAnswer {
    bool ok = false;
    bool notRunning = false; // no program owns the name (and none was started)
    std::string error;       // the reason, for the user
    std::string errorName;   // the bus's name of the error
};

class BusClient {
public:
    BusClient();
    ~BusClient();
    BusClient(const BusClient&) = delete;
    BusClient& operator=(const BusClient&) = delete;

    // A session bus was reached ("" error) or why not.
    bool connected() const { return bus_ != nullptr; }
    const std::string& connectError() const { return connectError_; }

    // The program runs (holds the name); nothing is started.
    bool programRunning();

    // A method of the interface with no argument or one unsigned integer; with start, the bus
    // starts the program first when it does not run (activation).
    BusAnswer call(const char* method, std::optional<std::uint32_t> arg, bool start);

    // Every property as "Name value" (b as yes/no), in the order the program gives them.
    BusAnswer properties(std::vector<std::pair<std::string, std::string>>& out);

    // The next window the user focuses within `seconds`, as the running program sees it
    // (PickWindow, answered to this caller alone). errorName tells why there is none:
    // "...NothingFocused" when the time ran out; notRunning when no program runs.
    BusAnswer pickWindow(std::uint32_t seconds, std::optional<FocusedWindow>& window);

private:
    sd_bus* bus_ = nullptr;
    std::string connectError_;
};

} // namespace rivelo::ctl
