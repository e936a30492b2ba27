#pragma once
// The drawing primitives every painter of the skin uses: its fonts, text placed in a rectangle,
// rounded boxes, gradients, glows, dots, marks, and the three looks an area is painted in.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

namespace rivelo::skingen {

// Each page is painted once per look: every area at rest (normal), pointed at (over), and
// pressed or selected (down).
enum Look { Normal, Over, Down };

// The window's font of the face being rendered (skinFont in the window's language, which main
// sets): the Song face for Chinese, the Latin sans for English. Captions are measured with it.
QFont textFont();
// A Latin face of px pixels for numbers and marks.
QFont latinFont(int px, bool bold = false);

// s centred in r.
void drawCentred(QPainter& p, const QRect& r, const QString& s, const QColor& c, const QFont& f);
// s starting at x, centred vertically in r.
void drawLeft(QPainter& p, int x, const QRect& r, const QString& s, const QColor& c,
              const QFont& f);
// s ending at right, centred vertically in r.
void drawRight(QPainter& p, int right, const QRect& r, const QString& s, const QColor& c,
               const QFont& f);

// r shrunk by d on every side.
QRectF inset(const QRect& r, qreal d);
// A smoothed rounded box; a fully transparent border draws none.
void roundBox(QPainter& p, const QRectF& r, qreal radius, const QBrush& fill, const QColor& border,
              qreal borderWidth = 1.0);
// A gradient from top to bottom of r.
QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom);
// A gradient from the left to the right edge of r.
QLinearGradient horizontal(const QRectF& r, const QColor& left, const QColor& right);
// Light fading from strength (alpha) at c to nothing at radius.
void glow(QPainter& p, QPointF c, qreal radius, const QColor& colour, int strength);
void dot(QPainter& p, QPointF c, qreal radius, const QColor& fill, const QColor& border);
// A tick mark inside box.
void tick(QPainter& p, const QRectF& box, const QColor& c);
// A small downward chevron centred on c.
void chevron(QPainter& p, QPointF c, const QColor& colour);
// A check box of 16 x 16 at (x, centre of r), ticked in the down look.
void checkBox(QPainter& p, int x, const QRect& r, Look look);

} // namespace rivelo::skingen
