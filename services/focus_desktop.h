#pragma once
// Which desktop reports the focused window, and how, decided once at start from what the
// session says of itself. KWin (Plasma on Wayland and on X11) runs a script of the program's that
// reports over the session bus; GNOME Shell on Wayland an extension of the program's that does
// the same; any other X11 desktop is watched directly (_NET_ACTIVE_WINDOW); other Wayland
// compositors need a source of their own.
#include <string>
#include <string_view>

namespace rivelo {

enum class FocusDesktop {
    X11,          // the X11 source
    KWin,         // the KWin script, reporting over the bus
    GnomeShell,   // the Shell extension, reporting over the bus
    OtherWayland, // a Wayland compositor that is neither KWin nor GNOME Shell
    None,         // no display at all
};

// What the session tells of itself.
struct DesktopFacts {
    std::string
        currentDesktop;      // $XDG_CURRENT_DESKTOP: names separated by ':' ("KDE", "ubuntu:GNOME")
    std::string sessionType; // $XDG_SESSION_TYPE ("x11", "wayland", "tty", or nothing)
    bool waylandDisplay = false; // $WAYLAND_DISPLAY is set
    bool x11Display = false;     // $DISPLAY is set
    bool kwinOnBus = false;      // org.kde.KWin has an owner on the session bus
};

FocusDesktop focusDesktopFor(const DesktopFacts& facts);

// One of the ':'-separated names of $XDG_CURRENT_DESKTOP is `name`, letter case aside.
bool desktopNamed(std::string_view currentDesktop, std::string_view name);

// "X11", "KWin", "GNOME Shell", "Wayland", "none": for the log line that says which source runs.
const char* focusDesktopName(FocusDesktop d);

} // namespace rivelo
