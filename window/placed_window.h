#pragma once
// Where a top-level window of the program stands on the screen once the window system has placed
// it. An X11 window manager places a window after it is mapped (a reparenting one moves the frame
// it puts the window in), and the position Qt keeps can miss that move and stay where the window
// was asked to be or at 0,0: the menus, panels and the simulated mouse's window are placed from
// the position the X server itself has. Elsewhere (a Wayland compositor, the offscreen platform)
// the position Qt keeps is the one there is.
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <functional>

namespace rivelo {

// The top-left corner of window's client area on the screen, in Qt's coordinates (those of
// QWidget::pos and QWidget::move at the window's scale).
QPoint placedOrigin(const QWidget& window);
// Its frame on the screen (the window manager's frame around it, the window alone without one), in
// the same coordinates.
QRect placedFrameGeometry(const QWidget& window);
// Whether where window stands is known: it is not shown (nothing places it before it is), or the
// window system has shown it (exposed it) and so has placed it.
bool placementKnown(const QWidget& window);
// Runs then once where window stands is known: at once when it is, else on the event loop after
// the window's first expose. Nothing runs when window goes first.
void whenPlaced(QWidget& window, std::function<void()> then);

} // namespace rivelo
