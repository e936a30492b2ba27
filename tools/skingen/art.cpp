/*
 * Paints the decoration under the areas by walking a list of records in order and picking a
 * painter from each record's style string, so a later record covers an earlier one where they
 * overlap. The window body follows the outline handed in; the other kinds are placed by the
 * record's own rectangle. Text goes mostly through the helpers of draw.h, which also report a text
 * that is too wide. A bad record is reported with fail, which only marks the run, so painting goes
 * on and one run can list several problems.
 */
#include "tools/skingen/art.h"

#include "tools/skingen/draw.h"
#include "tools/skingen/failure.h"
#include "tools/skingen/mouse.h"
#include "tools/skingen/palette.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPen>
#include <QPolygonF>
#include <QRegion>
#include <QStringList>

#include <string>

namespace rivelo::skingen {

namespace {

// The header is laid out from 0,0 and takes only its width from r, so the polygon and the crest
// must be in coordinates that start at the window's top left corner.
void paintWindowBody(QPainter& p, const QRect& r, const WindowOutline& o) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(r, kBodyTop, kBodyBottom));
    p.drawPolygon(o.polygon);
    // Header band with a fine diagonal texture and a red line under the page tabs.
    const QRect header(0, 0, r.width(), 60);
    // Intersecting with the polygon keeps the rectangular band from spilling over the window's
    // shaped corners.
    p.setClipRegion(QRegion(o.polygon) & QRegion(header));
    p.fillRect(header, vertical(header, kHeaderTop, kHeaderBottom));
    p.setPen(QPen(QColor(255, 255, 255, 7), 1));
    // Each stroke moves 60 px to the right while it climbs the 60 px band, so strokes must start
    // left of the window to texture its top left corner: the one from x = -54 enters at height 6
    // and reaches the top at x = 6.
    for (int x = -60; x < r.width() + 60; x += 6) {
        p.drawLine(x, 60, x + 60, 0);
    }
    // The clip ends here because the band covers rows 0 to 59, and the lines at 60 and 61 would be
    // cut away.
    p.setClipping(false);
    p.fillRect(QRect(0, 60, r.width(), 1), QColor(0x2a, 0x2e, 0x37));
    p.fillRect(QRect(0, 61, r.width(), 1), QColor(0x08, 0x09, 0x0b));
    // The red line reaches 80 px past the crest on both sides and fades out there. A crest from
    // 300 to 500 gives a gradient from 220 to 580, fully red between 310 and 490.
    QLinearGradient red(QPointF(o.crest.left() - 80, 0), QPointF(o.crest.right() + 80, 0));
    red.setColorAt(0, alpha(kRed, 0));
    red.setColorAt(0.25, kRed);
    red.setColorAt(0.75, kRed);
    red.setColorAt(1, alpha(kRed, 0));
    p.fillRect(QRect(o.crest.left() - 80, 60, o.crest.width() + 160, 1), red);
    p.restore();
}

void card(QPainter& p, const Rec& a) {
    // Half a pixel inwards, the centre of the 1 px border falls on pixel centres, so the border
    // stays sharp instead of spreading over two pixels.
    const QRectF r = inset(a.rect(), 0.5);
    roundBox(p, r, 6, vertical(r, QColor(0x1a, 0x1d, 0x24), kCard), kCardBorder);
    p.fillRect(QRect(a.x + 1, a.y + 1, a.w - 2, 1), QColor(255, 255, 255, 10));
    // Title accent; the title itself is a label of the page or the card's own text.
    p.fillRect(QRect(a.x + 8, a.y + 11, 3, 12), kRed);
    if (!a.text.empty()) {
        // The 22 px text band from a.y + 6 and the 12 px accent from a.y + 11 share the middle a.y
        // + 17; moving one means moving the other.
        drawLeft(p, a.x + 16, QRect(a.x, a.y + 6, a.w, 22), a.qtext(), kInk, textFont());
    }
}

void logo(QPainter& p, const Rec& a) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Two slanted bars, then the name.
    const int x = a.x, y = a.y;
    for (int i = 0; i < 2; ++i) {
        // Both bars are 6 px wide and lean 8 px over their height. The second is shifted by 9 px,
        // which leaves a gap of 3 px.
        QPolygonF bar({QPointF(x + 8 + i * 9, y + 2), QPointF(x + 14 + i * 9, y + 2),
                       QPointF(x + 6 + i * 9, y + 24), QPointF(x + i * 9, y + 24)});
        p.setPen(Qt::NoPen);
        p.setBrush(i == 0 ? kRed : QColor(0xff, 0x7a, 0x76));
        p.drawPolygon(bar);
    }
    QFont f = latinFont(22, true);
    f.setItalic(true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    p.setFont(f);
    p.setPen(Qt::white);
    // Here y + 22 is the baseline of the text, not the top of a box as in the draw helpers.
    p.drawText(x + 28, y + 22, a.qtext());
    p.restore();
    drawLeft(p, x + 30, QRect(x, y + 26, a.w, 16), QString::fromStdString(a.caption), kInkDim,
             textFont());
    const QFontMetrics fm(textFont());
    // The caption is measured in the font it is painted in, so the tag follows it in every
    // language: a caption of 50 px puts the tag at x + 88.
    const int tagX = x + 30 + fm.horizontalAdvance(QString::fromStdString(a.caption)) + 8;
    drawLeft(p, tagX, QRect(x, y + 26, a.w, 16), QStringLiteral("DRIVER"), kInkFaint,
             latinFont(10, true));
}

void note(QPainter& p, const Rec& a) {
    roundBox(p, inset(a.rect(), 0.5), 5, QColor(0x13, 0x15, 0x1a), kCardBorder);
    drawLeft(p, a.x + 10, QRect(a.x, a.y + 6, a.w, 20), a.qtext(), kInk, textFont());
    // Each '|' in the caption starts a new line. The record's height does not limit them, so the
    // layout must leave room: three lines reach down to a.y + 94.
    const QStringList lines = a.qcaption().split(QLatin1Char('|'));
    int y = a.y + 30;
    for (const auto& line : lines) {
        drawLeft(p, a.x + 10, QRect(a.x, y, a.w, 20), line, kInkDim, textFont());
        y += 22;
    }
}

// A light chip: caption "colour:name" (the colour's key in kLightColours, the name painted at
// the right).
void chip(QPainter& p, const Rec& a) {
    // Only the first colon splits, so "a:b:c" gives the key "a" and the name "b:c". Without a
    // colon the whole caption is the key and the name is empty.
    const std::size_t colon = a.caption.find(':');
    const std::string key = a.caption.substr(0, colon);
    const QString name = colon == std::string::npos
                             ? QString()
                             : QString::fromStdString(a.caption.substr(colon + 1));
    const auto it = kLightColours.find(key);
    if (it == kLightColours.end()) {
        fail("unknown light colour '" + key + "'");
    }
    const QColor c = it == kLightColours.end() ? kInkDim : it->second;
    roundBox(p, inset(a.rect(), 0.5), 5, QColor(0x13, 0x15, 0x1a), kCardBorder);
    const QPointF d(a.x + 18, a.rect().center().y() + 0.5);
    glow(p, d, 11, c, 150);
    dot(p, d, 5, c, c.lighter(140));
    // The level's name and the colour's name side by side, at least a space apart.
    const QFontMetrics fm(textFont());
    // 34 px on the left hold the light and 12 px are the right margin. A chip 160 px wide with a
    // space of 4 px leaves 110 px for both texts.
    const int room = a.w - 34 - 12 - fm.horizontalAdvance(QLatin1Char(' '));
    const QString both = a.qtext() + name;
    // drawLeft and drawRight each check one text alone and would not notice the two running into
    // each other, so their sum is measured here.
    if (fm.horizontalAdvance(both) > room) {
        fail("chip '" + both.toStdString() + "' does not fit its " + std::to_string(room) + " px");
    }
    drawLeft(p, a.x + 34, a.rect(), a.qtext(), kInk, textFont());
    drawRight(p, a.x + a.w - 12, a.rect(), name, kInkDim, textFont());
}

} // namespace

void paintArt(QPainter& p, const std::vector<Rec>& art, const QRect& window,
              const WindowOutline* outline) {
    for (const auto& a : art) {
        if (a.style == "window") {
            if (outline != nullptr) {
                paintWindowBody(p, window, *outline);
            }
        } else if (a.style == "logo") {
            logo(p, a);
        } else if (a.style == "card") {
            card(p, a);
        } else if (a.style == "divider") {
            p.fillRect(a.rect(), kLine);
        } else if (a.style == "footer") {
            p.fillRect(a.rect(), kLine);
        } else if (a.style == "text") {
            // The caption is a switch here and is not painted: "dim" sets the text against the
            // right edge, any other value centres it in the brighter ink.
            if (a.caption == "dim") {
                drawRight(p, a.x + a.w, a.rect(), a.qtext(), kInkDim, textFont());
            } else {
                drawCentred(p, a.rect(), a.qtext(), kInk, textFont());
            }
        } else if (a.style == "mouse") {
            // An unlit mouse does not use its light colour, so kRed has no effect on the picture.
            drawMouse(p, QRectF(a.rect()).adjusted(8, 4, -8, -2), kRed, false);
        } else if (a.style == "note") {
            note(p, a);
        } else if (a.style == "chip") {
            chip(p, a);
        } else {
            fail("unknown art kind '" + a.style + "'");
        }
    }
}

} // namespace rivelo::skingen
