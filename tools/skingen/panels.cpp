/*
 * Takes the sizes of the menu panels and the warning dialog from layout records and paints their
 * faces for a given look. The menus are plain stacks of equal bands and need no mask here, while
 * the dialog takes its size and rim from the mask passed in. Problems in the dialog's art are
 * reported through fail and the painting goes on.
 */
#include "tools/skingen/panels.h"

#include "painting/compose_panels.h"
#include "tools/skingen/areas.h"
#include "tools/skingen/failure.h"
#include "tools/skingen/outline.h"
#include "tools/skingen/palette.h"

#include <QPainter>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <string>

namespace rivelo::skingen {

MenuSizes menuSizes(const std::vector<Rec>& panels) {
    MenuSizes sizes;
    // With several records of one style the last one wins, and other styles are passed over.
    for (const auto& pnl : panels) {
        if (pnl.style == "menu") {
            sizes.menu = {pnl.w, pnl.h};
        } else if (pnl.style == "submenu") {
            sizes.subMenu = {pnl.w, pnl.h};
        }
    }
    return sizes;
}

QImage renderMenu(int W, int h, int bands, int functionRows, Look look) {
    // The extra row holds the closing line: 10 bands of 28 give a height of 281.
    const int H = bands * h + 1;
    QImage img(W, H, QImage::Format_RGB32);
    img.fill(QColor(0x18, 0x1b, 0x21));
    QPainter p(&img);
    for (int i = 0; i < bands; ++i) {
        const QRect band(0, i * h, W, h);
        if (look == Over) {
            p.fillRect(band, vertical(band, QColor(0x2e, 0x32, 0x3b), QColor(0x27, 0x2a, 0x32)));
            p.fillRect(QRect(1, band.y() + 1, 3, h - 1), kRed);
        } else if (look == Down) {
            p.fillRect(band, vertical(band, QColor(0x26, 0x11, 0x14), QColor(0x1c, 0x0c, 0x0f)));
            p.fillRect(QRect(1, band.y() + 1, 3, h - 1), kRedBright);
        }
        // Separator at the top of every band; a stronger one where the categories begin.
        const bool groupStart = functionRows > 0 && i == functionRows;
        p.fillRect(QRect(1, band.y(), W - 2, 1),
                   i == 0 ? kRed
                          : (groupStart ? QColor(0x4a, 0x50, 0x5c) : QColor(0x25, 0x29, 0x31)));
        // With 6 function rows the arrows start at band 6 and end before kMenuRows.
        if (functionRows > 0 && i >= functionRows && i < kMenuRows) {
            chevron(p, QPointF(W - 14, band.center().y() + 0.5), kInkDim);
            p.save();
            p.translate(W - 14, band.center().y() + 0.5);
            // The chevron points down; turned by -90 degrees its tip moves from (0, 2) to (2, 0),
            // so it points right towards the sub-menu.
            p.rotate(-90);
            p.fillRect(QRectF(-6, -6, 12, 12),
                       look == Normal
                           ? QColor(0x18, 0x1b, 0x21)
                           : (look == Over ? QColor(0x2b, 0x2e, 0x36) : QColor(0x33, 0x11, 0x15)));
            chevron(p, QPointF(0, 0), look == Normal ? kInkDim : Qt::white);
            p.restore();
        }
    }
    // The outline is painted last so that it covers the ends of the bands and their gradients.
    p.fillRect(QRect(0, H - 1, W, 1), kOutline);
    p.fillRect(QRect(0, 0, 1, H), kOutline);
    p.fillRect(QRect(W - 1, 0, 1, H), kOutline);
    p.end();
    return img;
}

QRect dialogRect(const std::vector<Rec>& warningArt) {
    QRect dialog(0, 0, 380, 160);
    for (const auto& a : warningArt) {
        dialog = a.rect();
    }
    return dialog;
}

QImage renderWarning(const Layouts& l, Look look, const QImage& mask) {
    QImage face(mask.size(), QImage::Format_RGB32);
    face.fill(kBase);
    QPainter p(&face);
    const QRect r = face.rect();
    p.fillRect(r, vertical(r, QColor(0x1c, 0x1f, 0x26), QColor(0x12, 0x14, 0x18)));
    for (const auto& a : l.warningArt) {
        if (a.style != "dialog") {
            // A record of another kind is reported and left out, but the dialog is still painted.
            fail("unknown art kind '" + a.style + "' of the warning dialog");
            continue;
        }
        const QRect title(a.x, a.y, a.w, 40);
        p.fillRect(title, vertical(title, kHeaderTop, kHeaderBottom));
        p.fillRect(QRect(a.x, a.y + 40, a.w, 1), QColor(0x2a, 0x2e, 0x37));
        // Warning sign.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // The sign hangs on this point, 30 from the left and near the middle of the 40 pixel title
        // band. The triangle, the stroke and the dot are offsets from it.
        const QPointF t(a.x + 30, a.y + 21);
        QPolygonF tri({t + QPointF(0, -10), t + QPointF(11, 9), t + QPointF(-11, 9)});
        p.setPen(QPen(QColor(0xff, 0xb0, 0x20), 1.2));
        p.setBrush(QColor(0xf5, 0xa6, 0x1a));
        p.drawPolygon(tri);
        p.setPen(QPen(QColor(0x20, 0x14, 0x00), 2.0));
        p.drawLine(t + QPointF(0, -4), t + QPointF(0, 3));
        p.drawPoint(t + QPointF(0, 6.5));
        p.restore();
        drawLeft(p, a.x + 48, title, a.qtext(), kInk, textFont());
        p.fillRect(QRect(a.x + 20, a.y + 100, a.w - 40, 1), kLine);
    }
    paintAreas(p, l.warningAreas, look);
    p.end();
    // The dialog's rim follows its mask, red along its two cut corners.
    const int W = r.width(), H = r.height();
    // Squares of 28 pixels at the top left and bottom right take in the larger cuts with a little
    // straight edge on both sides.
    paintRim(face, mask,
             [&](int x, int y) { return (x < 28 && y < 28) || (x >= W - 28 && y >= H - 28); });
    return face;
}

} // namespace rivelo::skingen
