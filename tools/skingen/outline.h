#pragma once
// The outlines of the shaped windows: the main window's polygon, the warning dialog's cut
// corners, the masks made from them, and the rim painted along a mask's edge.
#include <QImage>
#include <QPolygon>
#include <QRect>
#include <QSize>

#include <functional>

namespace rivelo::skingen {

struct WindowOutline {
    QPolygon polygon;
    QRect crest; // raised middle of the top edge, where the page tabs sit
};

// The main window's outline inside r: cut corners, notches in both sides and a crest over the
// page tabs.
WindowOutline windowOutline(const QRect& r, const QRect& tabs);

// A rectangle of r's size with the top-left and bottom-right corners cut by big and the other
// two by small.
QPolygon chamferedRect(const QRect& r, int big, int small);

// The mask: black window on white, exact pixels (no smoothing).
QImage outlineMask(const QSize& size, const QPolygon& polygon);

// Paints the rim of a window along the mask's own pixels, so that the outline and the cut always
// agree: the outermost ring light (red where accented), the next dark.
void paintRim(QImage& face, const QImage& mask, const std::function<bool(int, int)>& accented);

} // namespace rivelo::skingen
