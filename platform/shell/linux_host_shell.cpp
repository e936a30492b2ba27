/*
 * Turns a role name into a running desktop program and passes pointer speed calls on to the
 * control chosen at construction. A role's candidates are tried in order until one works, and the
 * failures are gathered into a single message on stderr. Starting a role may block the calling
 * thread, since launchers are waited for and the screen lock is polled.
 */
#include "platform/shell/linux_host_shell.h"

#include "platform/shell/desktop_services.h"
#include "platform/shell/spawn.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

namespace rivelo::platform {
namespace {

// Launchers hand the work to a running desktop and end at once; one that is still running after
// this long has started what it was asked for.
constexpr std::chrono::milliseconds kLauncherWait{3000};

// The desktop's locker may take a moment to show after the tool ended.
bool lockedSoon() {
    // Five looks with 100 ms after each: a session that stays unlocked, or whose state nobody can
    // tell, costs about half a second per failed candidate.
    constexpr int kLooks = 5;
    constexpr std::chrono::milliseconds kBetweenLooks{100};
    for (int i = 0; i < kLooks; ++i) {
        if (sessionLocked()) {
            return true;
        }
        std::this_thread::sleep_for(kBetweenLooks);
    }
    return false;
}

std::string joined(const std::vector<RolePrograms::Command>& commands) {
    std::string s;
    for (const auto& c : commands) {
        if (!c.empty()) {
            s += (s.empty() ? "" : ", ") + c[0];
        }
    }
    return s;
}

} // namespace

const RolePrograms* ShellTools::find(std::string_view role) const {
    for (const auto& r : roles) {
        if (r.role == role) {
            return &r;
        }
    }
    return nullptr;
}

RolePrograms* ShellTools::find(std::string_view role) {
    // as_const selects the const overload; without it this function would call itself forever.
    return const_cast<RolePrograms*>(std::as_const(*this).find(role));
}

// A given display forces the X11 control whatever the session is; session matters only when
// display is empty.
LinuxHostShell::LinuxHostShell(ShellTools tools, std::string display, const DesktopSession& session)
    : tools_(std::move(tools)),
      pointer_(display.empty() ? makePointerSpeed(pointerDesktopFor(session))
                               : makePointerSpeed(PointerDesktop::X11, std::move(display))) {}

bool LinuxHostShell::startProgram(std::string_view role) {
    const RolePrograms* programs = tools_.find(role);
    if (programs == nullptr) {
        std::fprintf(stderr, "rivelo: no program is known for \"%.*s\"\n",
                     static_cast<int>(role.size()), role.data());
        return false;
    }
    std::string error;
    // The flag is tested first, so other roles never reach logind. Its acceptance ends the call
    // without checking that the screen locked.
    if (programs->logindLockFirst && lockSessionThroughLogind(&error)) {
        return true;
    }
    std::string errors;
    for (const auto& cmd : programs->tried) {
        if (programs->launchers) {
            const auto outcome = runTool(cmd, kLauncherWait, &error);
            if (outcome == RunOutcome::Succeeded || outcome == RunOutcome::StillRunning) {
                return true;
            }
        } else if (spawnDetached(cmd, &error)) {
            return true;
        }
        // Reached only after a candidate failed; a locked screen overrides that failure and keeps
        // further lockers from running.
        if (programs->doneWhenLocked && lockedSoon()) {
            return true;
        }
        // The leading "; " lets the errors follow the program list directly: "(tried a, b; first
        // error; second error)".
        errors += "; " + error;
    }
    std::fprintf(stderr, "rivelo: cannot %s (tried %s%s)\n", programs->purpose.c_str(),
                 joined(programs->tried).c_str(), errors.c_str());
    return false;
}

bool LinuxHostShell::launch(const std::vector<std::string>& argv) {
    std::string error;
    if (spawnDetached(argv, &error)) {
        return true;
    }
    std::fprintf(stderr, "rivelo: cannot start %s\n", error.c_str());
    return false;
}

std::optional<int> LinuxHostShell::pointerSpeed() {
    return pointer_->get();
}

bool LinuxHostShell::setPointerSpeed(int speed) {
    return pointer_->set(speed);
}

void LinuxHostShell::restorePointerSpeed() {
    pointer_->restore();
}

} // namespace rivelo::platform
