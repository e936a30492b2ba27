#pragma once
// What the host does for a button besides input: start the desktop's programs by their role, and
// the system pointer speed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivelo {

class HostShell {
public:
    virtual ~HostShell() = default;
    // Starts the desktop's program for a role the function table names (StartProgram). The shell
    // knows the commands that fill each role and tries them in order; false when none could be
    // started or the role is unknown (the shell says why on stderr).
    virtual bool startProgram(std::string_view role) = 0;
    // Starts argv[0] (looked up in PATH) with exactly these arguments; never through a shell.
    virtual bool launch(const std::vector<std::string>& argv) = 0;
    // The system pointer speed on the 1..20 scale; nothing when it cannot be queried.
    virtual std::optional<int> pointerSpeed() = 0;
    virtual bool setPointerSpeed(int speed) = 0;
    // Puts back the pointer speed the system had before the first setPointerSpeed.
    virtual void restorePointerSpeed() = 0;
};

// Does nothing and cannot query the pointer speed, so a send leaves the desktop's speed alone:
// for headless callers (riveloctl, benchmarks).
class NullHostShell final : public HostShell {
public:
    bool startProgram(std::string_view) override { return false; }
    bool launch(const std::vector<std::string>&) override { return false; }
    std::optional<int> pointerSpeed() override { return std::nullopt; }
    bool setPointerSpeed(int) override { return false; }
    void restorePointerSpeed() override {}
};

} // namespace rivelo
