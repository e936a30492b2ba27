#pragma once
// The desktop's own tools for the host functions of the mouse buttons, and the pointer speed.
#include "base/desktop_session.h"
#include "platform/shell/pointer_speed.h"
#include "ports/host_shell.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rivelo::platform {

// The programs that fill a role, tried in order; the first that starts (or, for launchers, ends
// successfully) wins.
struct RolePrograms {
    using Command = std::vector<std::string>;
    std::string role;             // as the function table names it
    std::string purpose;          // what the role does, for the message when nothing worked
    std::vector<Command> tried;   // the candidates, in order
    bool launchers = false;       // they hand the work to the desktop and end: status 0 = done
    bool logindLockFirst = false; // ask logind to lock the session before the candidates
    // Done once the session is locked, whatever the candidate's status (some lock the screen and
    // still end with an error).
    bool doneWhenLocked = false;
};

// Every role the shell can fill.
struct ShellTools {
    std::vector<RolePrograms> roles;
    // The desktops' own programs (platform/shell/host_programs.cpp).
    static ShellTools defaults();
    // The role's programs; nullptr for a role not listed.
    const RolePrograms* find(std::string_view role) const;
    RolePrograms* find(std::string_view role);
};

class LinuxHostShell final : public HostShell {
public:
    // display: the X display whose pointer speed is set; empty for the session's own desktop
    // (X11 through $DISPLAY, GNOME or KDE settings on Wayland, or none).
    explicit LinuxHostShell(
        ShellTools tools = ShellTools::defaults(), std::string display = {},
        const DesktopSession& session = desktopSessionOf(environmentDesktopFacts()));

    bool startProgram(std::string_view role) override;
    bool launch(const std::vector<std::string>& argv) override;
    std::optional<int> pointerSpeed() override;
    bool setPointerSpeed(int speed) override;
    void restorePointerSpeed() override;

private:
    ShellTools tools_;
    std::unique_ptr<PointerSpeedControl> pointer_;
};

} // namespace rivelo::platform
