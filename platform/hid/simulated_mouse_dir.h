#pragma once
// The simulated mouse's folder (--simulated-mouse=DIR): every feature report it receives is
// appended to DIR/reports.log as one line of upper-case hex bytes, and lines written to the FIFO
// DIR/control drive it: "press N", "release N" (N = button 1..7), "unplug", "plug".
#include "device/simulated_mouse.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace rivelo {

// "--simulated-mouse" gives an empty folder, "--simulated-mouse=DIR" gives DIR; any other
// argument gives nothing.
std::optional<std::string> simulatedMouseOption(std::string_view arg);

class SimulatedMouseDir {
public:
    // Creates DIR (and the FIFO) when missing. Check ok() / error() afterwards.
    SimulatedMouseDir(SimulatedMouse& mouse, std::string dir, bool withControl = true);
    ~SimulatedMouseDir(); // stops the control thread and detaches from the mouse
    SimulatedMouseDir(const SimulatedMouseDir&) = delete;
    SimulatedMouseDir& operator=(const SimulatedMouseDir&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    std::string logPath() const { return dir_ + "/reports.log"; }
    std::string controlPath() const { return dir_ + "/control"; }

    // One control line ("press 3"); false when it is not understood.
    static bool applyControlLine(SimulatedMouse& mouse, std::string_view line);

private:
    struct Control;
    SimulatedMouse& mouse_;
    std::string dir_;
    std::string error_;
    int logFd_ = -1;
    std::unique_ptr<Control> control_;
};

} // namespace rivelo
