#pragma once
// Whether the program's windows are Wayland surfaces (Qt's wayland platform) or X11 windows:
// decided by Qt's platform, which can differ from the session's (an X11 Qt under XWayland). On
// Wayland a window cannot place or raise itself and its shape is a transparent surface.
#include <QGuiApplication>
#include <QLatin1String>
#include <QWidget>

namespace rivelo {

inline bool windowsOnWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// Sets up a skinned window's surface: on Wayland its outline is painted on a transparent surface
// (and is its input region); elsewhere the outline cuts the window, which paints every pixel of
// what is left. Returns whether the surface is transparent.
inline bool prepareSkinnedSurface(QWidget& w) {
    const bool translucent = windowsOnWayland();
    if (translucent) {
        w.setAttribute(Qt::WA_TranslucentBackground);
    } else {
        w.setAttribute(Qt::WA_OpaquePaintEvent);
        w.setAttribute(Qt::WA_NoSystemBackground);
    }
    return translucent;
}

} // namespace rivelo
