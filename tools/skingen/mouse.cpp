/*
 * Draws a mouse seen from above, fitted to a rectangle, and a framed swatch that shows one.
 * drawMouse works from back to front: leaking light, shell, seams, wheel, then logo, with
 * mouseBody giving the outline for the light and the shell. The flag lit decides whether the light
 * colour is used at all. The large shapes follow fractions of the rectangle, but pen widths and
 * small offsets are fixed pixels, so a much smaller or larger mouse changes in character.
 */
#include "tools/skingen/mouse.h"

#include "tools/skingen/draw.h"
#include "tools/skingen/palette.h"

#include <QPainterPath>
#include <QPen>

namespace rivelo::skingen {

namespace {

// The outline of the mouse seen from above, filling r.
QPainterPath mouseBody(const QRectF& r) {
    const qreal cx = r.center().x();
    const qreal top = r.top();
    const qreal bottom = r.bottom();
    const qreal half = r.width() / 2.0;
    QPainterPath path;
    // The path runs from the top middle down the right side and back up the left with mirrored
    // numbers, so a change on one side needs its twin on the other. With r 100 wide and 200 high
    // at the origin, the right side is widest at (100, 64) and has drawn in to (99, 140) before
    // the bottom curve.
    path.moveTo(cx, top);
    path.cubicTo(cx + half * 0.75, top, cx + half, top + r.height() * 0.08, cx + half,
                 top + r.height() * 0.32);
    path.lineTo(cx + half * 0.98, top + r.height() * 0.70);
    path.cubicTo(cx + half * 0.96, bottom - r.height() * 0.06, cx + half * 0.55, bottom, cx,
                 bottom);
    path.cubicTo(cx - half * 0.55, bottom, cx - half * 0.96, bottom - r.height() * 0.06,
                 cx - half * 0.98, top + r.height() * 0.70);
    path.lineTo(cx - half, top + r.height() * 0.32);
    path.cubicTo(cx - half, top + r.height() * 0.08, cx - half * 0.75, top, cx, top);
    path.closeSubpath();
    return path;
}

} // namespace

void drawMouse(QPainter& p, const QRectF& body, const QColor& light, bool lit) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = mouseBody(body);
    if (lit) {
        // Light leaking around the shell.
        for (int i = 6; i >= 1; --i) {
            // Wide faint strokes come first and narrow strong ones last: i = 6 is 18 px wide with
            // alpha 10, i = 1 is 3 px wide with alpha 30. Together they grow brighter towards the
            // edge, and the shell painted next covers their inner halves.
            p.setPen(QPen(alpha(light, 10 + 4 * (6 - i)), i * 3.0));
            p.setBrush(Qt::NoBrush);
            p.drawPath(path);
        }
    }
    p.setPen(QPen(QColor(0x3e, 0x43, 0x4e), 1.4));
    p.setBrush(vertical(body, QColor(0x24, 0x28, 0x30), QColor(0x13, 0x15, 0x1a)));
    p.drawPath(path);
    const qreal cx = body.center().x();
    const qreal split = body.top() + body.height() * 0.37;
    // Button split and wheel.
    p.setPen(QPen(QColor(0x0b, 0x0c, 0x0f), 1.6));
    p.drawLine(QPointF(cx, body.top() + 2), QPointF(cx, split));
    QPainterPath seam;
    seam.moveTo(body.left() + 2, split + 4);
    // The control point pulls the curve only halfway, so in the middle the seam passes at split -
    // 2 and meets the lower end of the button line.
    seam.quadTo(cx, split - 8, body.right() - 2, split + 4);
    // With the shell's brush still set, the open seam would be filled as if closed and would cover
    // the end of the button line.
    p.setBrush(Qt::NoBrush);
    p.drawPath(seam);
    const QRectF wheel(cx - 6, body.top() + body.height() * 0.09, 12, body.height() * 0.16);
    p.setPen(QPen(QColor(0x0b, 0x0c, 0x0f), 1.2));
    p.setBrush(QColor(0x30, 0x35, 0x3e));
    p.drawRoundedRect(wheel, 5, 5);
    // The ridges keep clear of the wheel's rounded ends. A body 100 px high has a wheel of 16 px
    // and gets three ridges, at 4, 8 and 12 px.
    for (qreal y = wheel.top() + 4; y < wheel.bottom() - 3; y += 4) {
        p.setPen(QPen(QColor(0x1a, 0x1c, 0x21), 1));
        p.drawLine(QPointF(wheel.left() + 3, y), QPointF(wheel.right() - 3, y));
    }
    if (lit) {
        // Wheel light and logo.
        p.setPen(Qt::NoPen);
        p.setBrush(alpha(light, 200));
        p.drawRoundedRect(wheel.adjusted(3, 2, -3, -2), 2, 2);
        const QPointF logo(cx, body.top() + body.height() * 0.72);
        // The glow comes before the stripes so that they stay crisp on top of it.
        glow(p, logo, body.width() * 0.42, light, 150);
        QPen stripe(light, 3.0);
        stripe.setCapStyle(Qt::RoundCap);
        p.setPen(stripe);
        p.drawLine(logo + QPointF(-body.width() * 0.16, 6), logo + QPointF(0, -8));
        p.drawLine(logo + QPointF(0, -8), logo + QPointF(body.width() * 0.16, 6));
        QPen rim(alpha(light.lighter(130), 230), 2.0);
        p.setPen(rim);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at 200 degrees and sweeping 140 ends at 340, which is the lower rim around 270.
        p.drawArc(QRectF(body.left() + 6, body.bottom() - body.height() * 0.30, body.width() - 12,
                         body.height() * 0.28),
                  200 * 16, 140 * 16);
    } else {
        // The logo has the same place and shape as in the lit branch, so it does not jump when the
        // two states are compared.
        const QPointF logo(cx, body.top() + body.height() * 0.72);
        QPen stripe(QColor(0x33, 0x37, 0x40), 3.0);
        stripe.setCapStyle(Qt::RoundCap);
        p.setPen(stripe);
        p.drawLine(logo + QPointF(-body.width() * 0.16, 6), logo + QPointF(0, -8));
        p.drawLine(logo + QPointF(0, -8), logo + QPointF(body.width() * 0.16, 6));
    }
    p.restore();
}

void swatch(QPainter& p, const QRect& r, const QColor& light, bool lit) {
    roundBox(p, inset(r, 0.5), 8, QColor(0x0c, 0x0d, 0x10), kCardBorder);
    p.save();
    // The clip leaves out the outermost pixel on each side, so the glow and the light around the
    // shell cannot paint over the border.
    p.setClipRect(r.adjusted(1, 1, -1, -1));
    if (lit) {
        // Painted before the mouse and centred about 20 px below the middle, the glow shows from
        // behind the shell.
        glow(p, QPointF(r.center()) + QPointF(0.5, 20), r.width() * 0.55, light, 70);
    }
    // The body takes 48% of the width and 80% of the height: a swatch of 100 x 100 holds a mouse
    // of 48 x 80.
    const QRectF body(r.center().x() - r.width() * 0.24, r.y() + r.height() * 0.10,
                      r.width() * 0.48, r.height() * 0.80);
    drawMouse(p, body, light, lit);
    p.restore();
}

} // namespace rivelo::skingen
