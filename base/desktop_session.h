#pragma once
// The desktop session the program runs in, decided once at start from what the session says of
// itself: whether its windows are Wayland or X11 clients, and which desktop it is. Synthetic
// input, the focus source, the pointer speed and the windows all take this one value; nothing
// else reads $XDG_SESSION_TYPE, $WAYLAND_DISPLAY or $XDG_CURRENT_DESKTOP.
#include <string>
#include <string_view>

namespace rivelo {

// What the session tells of itself.
struct DesktopFacts {
    std::string
        currentDesktop;      // $XDG_CURRENT_DESKTOP: names separated by ':' ("KDE", "ubuntu:GNOME")
    std::string sessionType; // $XDG_SESSION_TYPE ("x11", "wayland", "tty", or nothing)
    bool waylandDisplay = false; // $WAYLAND_DISPLAY is set
    bool x11Display = false;     // $DISPLAY is set
    bool kwinOnBus = false;      // org.kde.KWin has an owner on the session bus
};

// The facts of this process's environment (kwinOnBus is left false: the bus is asked elsewhere).
DesktopFacts environmentDesktopFacts();

// One of the ':'-separated names of $XDG_CURRENT_DESKTOP is `name`, letter case aside.
bool desktopNamed(std::string_view currentDesktop, std::string_view name);

struct DesktopSession {
    // The session's programs are Wayland clients: $XDG_SESSION_TYPE says "wayland", or says
    // nothing of X11 while a Wayland socket is there. An X server beside it (XWayland) does not
    // change that.
    bool wayland = false;
    bool x11Display = false;    // an X server is there ($DISPLAY), the session's own or XWayland's
    std::string currentDesktop; // $XDG_CURRENT_DESKTOP

    bool named(std::string_view name) const { return desktopNamed(currentDesktop, name); }
    // KDE Plasma.
    bool kde() const { return named("KDE"); }
    // GNOME itself.
    bool gnome() const { return named("GNOME"); }
    // GNOME or a desktop built on its settings daemon (Unity, Budgie, Pantheon): they keep their
    // settings in GNOME's schemas.
    bool gnomeSettings() const;
};

DesktopSession desktopSessionOf(const DesktopFacts& facts);

} // namespace rivelo
