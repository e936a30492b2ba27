/*
 * Draws the text, boxes, gradients and marks the painters are built from. Helpers that change the
 * painter's pen, brush, font or hints save it first and restore it afterwards, so calls can be
 * mixed without leaking state. Text is measured with the metrics of the font it is painted in, and
 * is still drawn when too wide, because the check only reports. The gradients are tied to the
 * coordinates of the rectangle they were made from, so that rectangle should be the one being
 * filled.
 */
#include "tools/skingen/draw.h"

#include "painting/compose_frame.h"
#include "tools/skingen/failure.h"
#include "tools/skingen/palette.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRadialGradient>

#include <string>

namespace rivelo::skingen {

namespace {

// A pen with round caps and joins.
QPen roundPen(const QColor& c, qreal width) {
    QPen pen(c, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Every text painted into an image must fit the room it is given, in whatever language the
// layout files speak: a wider one fails the run.
void checkFits(const QString& s, int width, int room) {
    // A text exactly as wide as its room passes, and an empty one passes even if the room is
    // negative.
    if (!s.isEmpty() && width > room) {
        fail("text '" + s.toStdString() + "' is " + std::to_string(width) + " px wide, its room " +
             std::to_string(room) + " px");
    }
}

} // namespace

QFont textFont() {
    return skinFont();
}

QFont latinFont(int px, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    // The size is in pixels rather than points, so it does not depend on the resolution of the
    // image painted on.
    f.setPixelSize(px);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void drawCentred(QPainter& p, const QRect& r, const QString& s, const QColor& c, const QFont& f) {
    p.save();
    p.setFont(f);
    p.setPen(c);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(s);
    checkFits(s, w, r.width());
    const int x = r.x() + (r.width() - w) / 2;
    // drawText takes the baseline, so the ascent is added to the top of the centred line. In a
    // rectangle at y = 100, 20 px high, a font of height 16 and ascent 12 gets the baseline 100 +
    // 2 + 12 = 114.
    const int y = r.y() + (r.height() - fm.height()) / 2 + fm.ascent();
    p.drawText(x, y, s);
    p.restore();
}

void drawLeft(QPainter& p, int x, const QRect& r, const QString& s, const QColor& c,
              const QFont& f) {
    p.save();
    p.setFont(f);
    p.setPen(c);
    const QFontMetrics fm(f);
    // The room runs from x, not from the left edge of r: with r at 10, 100 px wide, and x = 26 it
    // is 84 px.
    checkFits(s, fm.horizontalAdvance(s), r.x() + r.width() - x);
    p.drawText(x, r.y() + (r.height() - fm.height()) / 2 + fm.ascent(), s);
    p.restore();
}

void drawRight(QPainter& p, int right, const QRect& r, const QString& s, const QColor& c,
               const QFont& f) {
    const QFontMetrics fm(f);
    // Once the start is moved left by the text's width, the check in drawLeft only notices a right
    // edge beyond r. A text that would begin before r.x() is caught here.
    checkFits(s, fm.horizontalAdvance(s), right - r.x());
    drawLeft(p, right - fm.horizontalAdvance(s), r, s, c, f);
}

QRectF inset(const QRect& r, qreal d) {
    return QRectF(r).adjusted(d, d, -d, -d);
}

void roundBox(QPainter& p, const QRectF& r, qreal radius, const QBrush& fill, const QColor& border,
              qreal borderWidth) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(border.alpha() == 0 ? QPen(Qt::NoPen) : QPen(border, borderWidth));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    // Outside r the gradient goes on in its end colours, as Qt pads by default.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

QLinearGradient horizontal(const QRectF& r, const QColor& left, const QColor& right) {
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, left);
    g.setColorAt(1, right);
    return g;
}

void glow(QPainter& p, QPointF c, qreal radius, const QColor& colour, int strength) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(c, radius);
    g.setColorAt(0, alpha(colour, strength));
    g.setColorAt(1, alpha(colour, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    // The circle has the same radius as the gradient, so the light has faded to nothing at its
    // edge and no rim shows.
    p.drawEllipse(c, radius, radius);
    p.restore();
}

void dot(QPainter& p, QPointF c, qreal radius, const QColor& fill, const QColor& border) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(border.alpha() == 0 ? QPen(Qt::NoPen) : QPen(border, 1));
    p.setBrush(fill);
    p.drawEllipse(c, radius, radius);
    p.restore();
}

void tick(QPainter& p, const QRectF& box, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(c, 2));
    const qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
    QPainterPath path;
    // The corners are fractions of the box, so the mark scales with it. In a box of 15 x 15 at the
    // origin they are (3.3, 7.8), (6.45, 10.8) and (11.7, 4.5).
    path.moveTo(x + w * 0.22, y + h * 0.52);
    path.lineTo(x + w * 0.43, y + h * 0.72);
    path.lineTo(x + w * 0.78, y + h * 0.30);
    p.drawPath(path);
    p.restore();
}

void chevron(QPainter& p, QPointF c, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(roundPen(colour, 1.6));
    p.drawPolyline(QPolygonF({c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)}));
    p.restore();
}

void checkBox(QPainter& p, int x, const QRect& r, Look look) {
    // The box is 15 px wide on half pixels; half of the 1 px border lies outside it on each side,
    // which makes 16 full pixels from x to x + 16.
    const QRectF box(x + 0.5, r.center().y() - 7.5, 15, 15);
    if (look == Down) {
        roundBox(p, box, 3, vertical(box, kRedBright, kRed), kRedBright);
        tick(p, box, Qt::white);
    } else {
        roundBox(p, box, 3, kWell, look == Over ? kRed : QColor(0x50, 0x56, 0x62));
    }
}

} // namespace rivelo::skingen
