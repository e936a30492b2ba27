#pragma once
// The one test double of the host shell, for the unit and the UI suites: it records the programs
// started (by role), the launches and the pointer-speed calls, and plays a desktop whose pointer
// speed is what the test says until the program changes it; restorePointerSpeed puts back the
// speed it had before the first change.
#include "ports/host_shell.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivelo::test {

class RecordingShell final : public HostShell {
public:
    // systemSpeed: what the desktop reports; nothing when the query fails.
    explicit RecordingShell(std::optional<int> systemSpeed = 10) : speed_(systemSpeed) {}

    bool startProgram(std::string_view role) override {
        add(std::string(role));
        return true;
    }
    bool launch(const std::vector<std::string>& argv) override {
        add("launch " + (argv.empty() ? std::string() : argv[0]));
        return true;
    }
    std::optional<int> pointerSpeed() override { return speed(); }
    bool setPointerSpeed(int s) override {
        add("speed " + std::to_string(s));
        std::lock_guard lock(mu_);
        if (!changed_) {
            changed_ = true;
            before_ = speed_;
        }
        speed_ = s;
        return true;
    }
    void restorePointerSpeed() override {
        add("restore");
        std::lock_guard lock(mu_);
        if (changed_) {
            changed_ = false;
            speed_ = before_;
        }
    }

    // Every call in order: the role of a started program ("calculator"), "launch PROGRAM",
    // "speed N", "restore".
    std::vector<std::string> calls() {
        std::lock_guard lock(mu_);
        return calls_;
    }
    std::optional<int> speed() {
        std::lock_guard lock(mu_);
        return speed_;
    }
    void setSystemSpeed(std::optional<int> s) {
        std::lock_guard lock(mu_);
        speed_ = s;
    }
    // The program changed the speed and has not put it back.
    bool changed() {
        std::lock_guard lock(mu_);
        return changed_;
    }

private:
    void add(std::string c) {
        std::lock_guard lock(mu_);
        calls_.push_back(std::move(c));
    }
    std::mutex mu_;
    std::vector<std::string> calls_;
    std::optional<int> speed_;
    std::optional<int> before_;
    bool changed_ = false;
};

} // namespace rivelo::test
