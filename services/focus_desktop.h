#pragma once
// Which desktop reports the focused window, and how, decided once at start from what the
// session says of itself. KWin (Plasma on Wayland and on X11) runs a script of the program's that
// reports over the session bus; GNOME Shell on Wayland an extension of the program's that does
// the same; any other X11 desktop is watched directly (_NET_ACTIVE_WINDOW); other Wayland
// compositors need a source of their own.
#include "base/desktop_session.h"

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

FocusDesktop focusDesktopFor(const DesktopSession& session, bool kwinOnBus);
// The same from the raw facts (their kwinOnBus included).
FocusDesktop focusDesktopFor(const DesktopFacts& facts);

// "X11", "KWin", "GNOME Shell", "Wayland", "none": for the log line that says which source runs.
const char* focusDesktopName(FocusDesktop d);

// The KWin script as the program loads it: the text of the installed script (SCRIPT), its reports
// addressed to DESTINATION (the program's unique name on the bus) in place of the well-known name
// the installed file names. SCRIPT unchanged when it has no such line or DESTINATION is no bus
// name.
std::string kwinScriptFor(const std::string& script, const std::string& destination);
// The GNOME Shell extension comes in two builds (resources/focus/gnome-shell), since a Shell
// loads only the format of its own version: GNOME Shell 45 made extensions ES modules.
enum class GnomeExtensionBuild {
    Imports, // GNOME Shell 43 and 44: imports.gi and init()
    Modules, // GNOME Shell 45 and later: an ES module whose default export is the extension
};

// The build for the Shell's version as its ShellVersion property gives it ("44.1", "48.alpha"):
// the major version decides. A version whose major part is no number (or none told) gets the
// 43/44 build.
GnomeExtensionBuild gnomeExtensionBuildFor(std::string_view shellVersion);

} // namespace rivelo
