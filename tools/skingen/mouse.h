#pragma once
// The mouse as the skin shows it: a top view, dark or lit in a light colour, alone or on the
// lighting page's preview swatch.
#include <QColor>
#include <QPainter>
#include <QRect>
#include <QRectF>

namespace rivelo::skingen {

// The mouse filling body; lit, it glows in light around the shell, on the wheel and the logo.
void drawMouse(QPainter& p, const QRectF& body, const QColor& light, bool lit);

// The preview swatch: a dark well of r with the mouse in it, lit in light when lit.
void swatch(QPainter& p, const QRect& r, const QColor& light, bool lit);

} // namespace rivelo::skingen
