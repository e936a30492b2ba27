#pragma once
// The desktop's own tools for the host functions of the mouse buttons, and the pointer speed.
#include "platform/shell/pointer_speed.h"
#include "ports/host_shell.h"

#include <memory>
#include <string>
#include <vector>

namespace rivelo::platform {

// The commands tried, in order, for each function; the first that starts (or, for the short-lived
// launchers, ends successfully) wins.
struct ShellTools {
    using Command = std::vector<std::string>;
    std::vector<Command> computerFolder; // ended with status 0 = done
    std::vector<Command> lockSession;    // ended with status 0 = done
    std::vector<Command> calculator;     // started = done
    std::vector<Command> terminal;       // started = done
    bool logindLock = false;             // ask logind to lock the session before the tools
    static ShellTools defaults();
};

class LinuxHostShell final : public HostShell {
public:
    // display: the X display whose pointer speed is set; empty for the session's own desktop
    // (X11 through $DISPLAY, GNOME or KDE settings on Wayland, or none).
    explicit LinuxHostShell(ShellTools tools = ShellTools::defaults(), std::string display = {});

    void openComputerFolder() override;
    void lockSession() override;
    void startCalculator() override;
    void startTerminal() override;
    bool launch(const std::vector<std::string>& argv) override;
    std::optional<int> pointerSpeed() override;
    bool setPointerSpeed(int speed) override;
    void restorePointerSpeed() override;

private:
    ShellTools tools_;
    std::unique_ptr<PointerSpeedControl> pointer_;
};

} // namespace rivelo::platform
