#pragma once
// Whether the program's windows are Wayland surfaces (Qt's wayland platform) or X11 windows:
// decided by Qt's platform, which can differ from the session's (an X11 Qt under XWayland). On
// Wayland a window cannot place or raise itself and its shape is a transparent surface.
#include <QGuiApplication>
#include <QLatin1String>

namespace rivelo {

inline bool windowsOnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace rivelo
