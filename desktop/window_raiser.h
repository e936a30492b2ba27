#pragma once
// Bringing the program's own window to the front from outside (the tray, riveloctl show, a second
// start) where a program may not raise itself: on Wayland a window is activated only with an
// activation token, which a program hidden in the tray does not have. The desktop's shell does it
// on the program's behalf, for a window of the program's own process only.
#include "base/desktop_session.h"

#include <QString>

#include <functional>

namespace rivelo {

class BusService;

// Raises the program's window titled TITLE (unminimised and activated).
using WindowRaiser = std::function<void(const QString& title)>;

// KWin (Plasma 5 and 6 on Wayland): a one-off script, loaded and started through KWin's scripting
// interface (and unloaded at the next raise), activates the normal window of this process with
// that caption.
void raiseThroughKWin(const QString& title);

// The raiser for this session; empty where the program's own request is enough (X11) or no
// shell can help. GNOME Shell: the extension, told through the bus (RaiseRequested).
WindowRaiser windowRaiserFor(const DesktopSession& session, BusService& bus);

} // namespace rivelo
