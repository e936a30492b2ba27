#include "platform/shell/linux_host_shell.h"

#include "platform/shell/desktop_services.h"
#include "platform/shell/spawn.h"

#include <cstdio>

namespace rivelo::platform {
namespace {

// Launchers hand the work to a running desktop and end at once; one that is still running after
// this long has started what it was asked for.
constexpr std::chrono::milliseconds kLauncherWait{3000};

std::string joined(const std::vector<ShellTools::Command>& commands) {
    std::string s;
    for (const auto& c : commands) {
        if (!c.empty()) {
            s += (s.empty() ? "" : ", ") + c[0];
        }
    }
    return s;
}

// Tries each command until one is done; logs what went wrong when none is.
void runFirst(const char* what, const std::vector<ShellTools::Command>& commands, bool waitForIt) {
    std::string errors;
    for (const auto& cmd : commands) {
        std::string error;
        if (waitForIt) {
            const auto outcome = runTool(cmd, kLauncherWait, &error);
            if (outcome == RunOutcome::Succeeded || outcome == RunOutcome::StillRunning) {
                return;
            }
        } else if (spawnDetached(cmd, &error)) {
            return;
        }
        errors += "; " + error;
    }
    std::fprintf(stderr, "rivelo: cannot %s (tried %s%s)\n", what, joined(commands).c_str(),
                 errors.c_str());
}

} // namespace

ShellTools ShellTools::defaults() {
    ShellTools t;
    t.computerFolder = {{"gio", "open", "computer:///"},
                        {"xdg-open", "/"},
                        {"nautilus", "/"},
                        {"dolphin", "/"},
                        {"thunar", "/"},
                        {"pcmanfm", "/"},
                        {"caja", "/"},
                        {"nemo", "/"}};
    t.logindLock = true;
    t.lockSession = {{"loginctl", "lock-session"},
                     {"xdg-screensaver", "lock"},
                     {"xflock4"},
                     {"dm-tool", "lock"},
                     {"gnome-screensaver-command", "--lock"}};
    t.calculator = {{"gnome-calculator"}, {"kcalc"},        {"galculator"}, {"mate-calc"},
                    {"qalculate-gtk"},    {"qalculate-qt"}, {"xcalc"}};
    t.terminal = {{"x-terminal-emulator"}, {"gnome-terminal"}, {"konsole"}, {"xfce4-terminal"},
                  {"mate-terminal"},       {"lxterminal"},     {"xterm"}};
    return t;
}

LinuxHostShell::LinuxHostShell(ShellTools tools, std::string display)
    : tools_(std::move(tools)),
      pointer_(display.empty() ? makePointerSpeed(currentPointerDesktop())
                               : makePointerSpeed(PointerDesktop::X11, std::move(display))) {}

void LinuxHostShell::openComputerFolder() {
    runFirst("open the Computer folder", tools_.computerFolder, true);
}

void LinuxHostShell::lockSession() {
    std::string error;
    if (tools_.logindLock && lockSessionThroughLogind(&error)) {
        return;
    }
    runFirst("lock the session", tools_.lockSession, true);
}

void LinuxHostShell::startCalculator() {
    runFirst("start a calculator", tools_.calculator, false);
}

void LinuxHostShell::startTerminal() {
    runFirst("start a terminal", tools_.terminal, false);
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
