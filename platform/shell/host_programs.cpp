// The programs that fill each role of the host shell, in the order they are tried: the one place
// that knows the desktops' own tools.
#include "platform/shell/linux_host_shell.h"

namespace rivelo::platform {

// Builds a fresh table on every call, so a caller may edit its copy before handing it to
// LinuxHostShell. The role strings are the keys that ShellTools::find compares exactly, and
// startProgram walks a candidate list from the top, so the order decides which installed tool
// wins.
ShellTools ShellTools::defaults() {
    ShellTools t;
    // Flags left out stay false: calculator and terminal are spawned detached and count as done
    // once started, while computer and lock run as launchers and are judged by how they end.
    // Designated initializers must keep the member order of RolePrograms.
    t.roles = {
        {.role = "computer",
         .purpose = "open the Computer folder",
         .tried = {{"gio", "open", "computer:///"},
                   {"xdg-open", "/"},
                   {"nautilus", "/"},
                   {"dolphin", "/"},
                   {"thunar", "/"},
                   {"pcmanfm", "/"},
                   {"caja", "/"},
                   {"nemo", "/"}},
         .launchers = true},
        {.role = "lock",
         .purpose = "lock the session",
         .tried = {{"loginctl", "lock-session"},
                   {"xdg-screensaver", "lock"},
                   {"xflock4"},
                   {"dm-tool", "lock"},
                   {"gnome-screensaver-command", "--lock"}},
         .launchers = true,
         .logindLockFirst = true,
         .doneWhenLocked = true},
        {.role = "calculator",
         .purpose = "start a calculator",
         .tried = {{"gnome-calculator"},
                   {"kcalc"},
                   {"galculator"},
                   {"mate-calc"},
                   {"qalculate-gtk"},
                   {"qalculate-qt"},
                   {"xcalc"}}},
        {.role = "terminal",
         .purpose = "start a terminal",
         .tried = {{"x-terminal-emulator"},
                   {"gnome-terminal"},
                   {"konsole"},
                   {"xfce4-terminal"},
                   {"mate-terminal"},
                   {"lxterminal"},
                   {"xterm"}}},
    };
    return t;
}

} // namespace rivelo::platform
