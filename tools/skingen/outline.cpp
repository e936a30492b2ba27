/*
 * Builds the shapes of the two cut windows and colours their edges. A polygon from windowOutline
 * or chamferedRect goes to outlineMask, which fills it black on white, and paintRim then reads
 * that mask, not the polygon, to find the edge pixels of a finished face. The polygons start at
 * (0, 0) and take only the size of the rectangle given, so its position has no effect on them.
 */
#include "tools/skingen/outline.h"

#include "skin/skin_mask.h"
#include "tools/skingen/palette.h"

#include <QColor>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace rivelo::skingen {

WindowOutline windowOutline(const QRect& r, const QRect& tabs) {
    const int W = r.width(), H = r.height();
    const int top = 8;
    const int c1 = 24, c2 = 32;
    // QRect::right() is the last pixel inside, so adding 7 to it leaves the same 6 pixel margin as
    // on the left. Tabs at x 100, 200 wide, give 94 and 306.
    const int crestL = tabs.left() - 6, crestR = tabs.right() + 7;
    const int notchTop = 196, notchBottom = 344, notch = 6;
    WindowOutline o;
    o.crest = QRect(crestL, 0, crestR - crestL, top);
    o.polygon = QPolygon({
        QPoint(c1, top),
        QPoint(crestL - top, top),
        QPoint(crestL, 0),
        QPoint(crestR, 0),
        QPoint(crestR + top, top),
        QPoint(W - c1, top),
        QPoint(W, top + c1),
        QPoint(W, notchTop),
        QPoint(W - notch, notchTop + notch),
        QPoint(W - notch, notchBottom - notch),
        QPoint(W, notchBottom),
        QPoint(W, H - c2),
        QPoint(W - c2, H),
        QPoint(c2, H),
        QPoint(0, H - c2),
        QPoint(0, notchBottom),
        QPoint(notch, notchBottom - notch),
        QPoint(notch, notchTop + notch),
        QPoint(0, notchTop),
        QPoint(0, top + c1),
    });
    return o;
}

QPolygon chamferedRect(const QRect& r, int big, int small) {
    const int W = r.width(), H = r.height();
    return QPolygon({QPoint(big, 0), QPoint(W - small, 0), QPoint(W, small), QPoint(W, H - big),
                     QPoint(W - big, H), QPoint(small, H), QPoint(0, H - small), QPoint(0, big)});
}

QImage outlineMask(const QSize& size, const QPolygon& polygon) {
    QImage m(size, QImage::Format_RGB32);
    m.fill(Qt::white);
    QPainter p(&m);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(polygon);
    return m;
}

void paintRim(QImage& face, const QImage& mask, const std::function<bool(int, int)>& accented) {
    const int W = face.width(), H = face.height();
    auto inside = [&](int x, int y) {
        // A pixel beyond the image counts as outside, so a window that fills the image to its
        // border still gets a rim there.
        return x >= 0 && y >= 0 && x < W && y < H && !isLightPixel(mask.pixel(x, y));
    };
    auto ring = [&](int x, int y) {
        // Distance in pixels (chessboard) to the outside, up to 3.
        for (int d = 1; d <= 3; ++d) {
            for (int dy = -d; dy <= d; ++dy) {
                for (int dx = -d; dx <= d; ++dx) {
                    // The test on the larger offset keeps just the border of the square, as the
                    // smaller distances were already searched.
                    if (std::max(std::abs(dx), std::abs(dy)) == d && !inside(x + dx, y + dy)) {
                        return d;
                    }
                }
            }
        }
        return 0;
    };
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (!inside(x, y)) {
                continue;
            }
            const int d = ring(x, y);
            if (d == 0) {
                continue;
            }
            const bool accent = accented(x, y);
            QColor c;
            if (d == 1) {
                c = accent ? kRed : kOutline;
            } else if (d == 2) {
                c = accent ? QColor(0x5a, 0x16, 0x1b) : QColor(0x08, 0x09, 0x0b);
            } else {
                // Distance 3 is measured but left unpainted, so the face shows from the third
                // pixel inwards.
                continue;
            }
            face.setPixel(x, y, c.rgb());
        }
    }
}

} // namespace rivelo::skingen
