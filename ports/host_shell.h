#pragma once
// What the host does for a button besides input: start programs, lock the session and the
// system pointer speed.
#include <optional>
#include <string>
#include <vector>

namespace rivelo {

class HostShell {
public:
    virtual ~HostShell() = default;
    virtual void openComputerFolder() = 0;
    virtual void lockSession() = 0;
    virtual void startCalculator() = 0;
    virtual void startTerminal() = 0;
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
    void openComputerFolder() override {}
    void lockSession() override {}
    void startCalculator() override {}
    void startTerminal() override {}
    bool launch(const std::vector<std::string>&) override { return false; }
    std::optional<int> pointerSpeed() override { return std::nullopt; }
    bool setPointerSpeed(int) override { return false; }
    void restorePointerSpeed() override {}
};

} // namespace rivelo
