/*
 * Paints the areas of a page by looking up each record's style name in a table of painter
 * functions and calling the one found with the wanted look. Each painter draws straight onto the
 * given QPainter from the record's rectangle and, for some styles, its caption. Painting goes in
 * the order of the records, so later areas cover earlier ones, and within a painter the boxes come
 * first and the lights and text on top. Several styles paint little or nothing at rest, which
 * leaves the background showing. The slider track, knob and control frame are separate calls that
 * take plain rectangles instead of records.
 */
#include "tools/skingen/areas.h"

#include "tools/skingen/failure.h"
#include "tools/skingen/mouse.h"
#include "tools/skingen/palette.h"

#include <QLinearGradient>
#include <QPen>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>

namespace rivelo::skingen {

namespace {

// Paints one area in one look.
using StylePainter = std::function<void(QPainter&, const Rec&, Look)>;

// The faces of a button in the three looks: a gradient from top to bottom inside a border.
struct ButtonFace {
    QColor top, bottom, border;
};
using ButtonFaces = std::array<ButtonFace, 3>;

// The look is used directly as the index into faces, so each table must list its rows as normal,
// over, down.
void button(QPainter& p, const Rec& a, Look look, const ButtonFaces& faces) {
    // The half-pixel inset centres the border line on the area's outermost pixels instead of on
    // the edge between pixels. The other boxed styles do the same.
    const QRectF r = inset(a.rect(), 0.5);
    const ButtonFace& f = faces[look];
    roundBox(p, r, 4, vertical(r, f.top, f.bottom), f.border);
}

// The down row runs from darker at the top to lighter at the bottom, the reverse of the other two,
// which makes the button look pressed in.
const ButtonFaces kPlainButton{{
    {QColor(0x2a, 0x2e, 0x37), QColor(0x21, 0x24, 0x2b), kControlBorder},
    {QColor(0x33, 0x37, 0x41), QColor(0x29, 0x2c, 0x34), kRed},
    {QColor(0x1a, 0x12, 0x15), QColor(0x24, 0x14, 0x17), kRedBright},
}};
const ButtonFaces kDangerButton{{
    {QColor(0x2a, 0x20, 0x23), QColor(0x22, 0x1a, 0x1c), QColor(0x5a, 0x2a, 0x2e)},
    {QColor(0x3c, 0x1e, 0x22), QColor(0x2e, 0x18, 0x1b), kRed},
    {QColor(0x5a, 0x16, 0x1b), QColor(0x46, 0x12, 0x16), kRedBright},
}};
const ButtonFaces kPrimaryButton{{
    {QColor(0xc8, 0x2c, 0x32), QColor(0x9c, 0x1f, 0x25), QColor(0xe8, 0x4a, 0x50)},
    {QColor(0xe3, 0x3a, 0x40), QColor(0xb4, 0x27, 0x2d), QColor(0xff, 0x7a, 0x7e)},
    {QColor(0x82, 0x1a, 0x1f), QColor(0x9a, 0x20, 0x26), kRed},
}};

// A tab at rest paints nothing, so the page's own background stays visible.
void tab(QPainter& p, const Rec& a, Look look) {
    const QRect r = a.rect();
    if (look == Over) {
        // The bottom two rows are left free for the underline. With y 0 and height 30 the tint
        // fills rows 0 to 27 and the line takes 28 and 29, as QRect's bottom() is the last row
        // inside.
        p.fillRect(r.adjusted(0, 0, 0, -2), QColor(255, 255, 255, 14));
        p.fillRect(QRect(r.x() + 10, r.bottom() - 1, r.width() - 20, 2), QColor(0x6a, 0x70, 0x7c));
    } else if (look == Down) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        // The same red at both ends, with only the opacity changing, so the tint fades in towards
        // the bottom.
        g.setColorAt(0, QColor(229, 57, 53, 0));
        g.setColorAt(1, QColor(229, 57, 53, 70));
        p.fillRect(r, g);
        p.fillRect(QRect(r.x() + 4, r.bottom() - 2, r.width() - 8, 3), kRed);
        glow(p, QPointF(r.center().x(), r.bottom()), r.width() * 0.45, kRed, 60);
    }
}

// Draws both window icons: close selects the red backgrounds and the cross, otherwise the
// backgrounds are grey and the sign is a single bar. At rest there is the sign alone, with no box.
void windowIcon(QPainter& p, const Rec& a, Look look, bool close) {
    const QRectF r = inset(a.rect(), 0.5);
    if (look == Over) {
        roundBox(p, r, 4,
                 close ? QBrush(QColor(0xc8, 0x2c, 0x32)) : QBrush(QColor(0x2e, 0x33, 0x3c)),
                 Qt::transparent);
    } else if (look == Down) {
        roundBox(p, r, 4,
                 close ? QBrush(QColor(0x82, 0x1a, 0x1f)) : QBrush(QColor(0x14, 0x16, 0x1a)),
                 Qt::transparent);
    }
    // Saved and restored so that the pen and the antialiasing hint do not carry over to the areas
    // painted next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(look == Normal ? QColor(0xa4, 0xaa, 0xb5) : Qt::white, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QPointF c = r.center();
    if (close) {
        p.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
        p.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
    } else {
        // The bar sits 4 pixels below the centre, near the foot of the icon.
        p.drawLine(c + QPointF(-6, 4), c + QPointF(6, 4));
    }
    p.restore();
}

void profile(QPainter& p, const Rec& a, Look look) {
    const QRectF r = inset(a.rect(), 0.5);
    // QRect's centre is a whole pixel, and the added half moves to that pixel's middle. With y 10
    // and height 25 the centre row is 22 and the light lies at 22.5, the exact middle; an even
    // height puts it half a pixel above.
    const QPointF led(a.x + 14, a.rect().center().y() + 0.5);
    switch (look) {
    case Normal:
        roundBox(p, r, 4, QColor(0x1e, 0x21, 0x28), QColor(0x2c, 0x30, 0x3a));
        dot(p, led, 3, QColor(0x3a, 0x3f, 0x4a), Qt::transparent);
        break;
    case Over:
        roundBox(p, r, 4, QColor(0x28, 0x2c, 0x34), QColor(0x8a, 0x2a, 0x2f));
        dot(p, led, 3, QColor(0x6a, 0x70, 0x7c), Qt::transparent);
        break;
    case Down:
        roundBox(p, r, 4, horizontal(r, QColor(0x6a, 0x18, 0x1d), QColor(0x26, 0x1a, 0x1e)), kRed);
        // The bar starts one pixel in, which keeps the left border visible, and stops 5 pixels
        // short of the top and bottom to clear the rounded corners.
        p.fillRect(QRect(a.x + 1, a.y + 5, 3, a.h - 10), kRedBright);
        // The glow goes under the dot, so the dot keeps its sharp edge.
        glow(p, led, 9, kRed, 120);
        dot(p, led, 3, kRedBright, Qt::transparent);
        break;
    }
}

// The look is ignored: a status area is the same in all three.
void status(QPainter& p, const Rec& a, Look) {
    const QRectF r = inset(a.rect(), 0.5);
    roundBox(p, r, 4, kWell, kCardBorder);
    // A one-row shadow just below the top border, narrowed by a pixel on each side to spare the
    // side borders. It makes the well look sunken.
    p.fillRect(QRect(a.x + 1, a.y + 1, a.w - 2, 1), QColor(0, 0, 0, 160));
    const QPointF led(a.x + 14, a.rect().center().y() + 0.5);
    glow(p, led, 8, QColor(0xf5, 0xc5, 0x18), 90);
    dot(p, led, 3, QColor(0xf5, 0xc5, 0x18), Qt::transparent);
}

void field(QPainter& p, const Rec& a, Look look) {
    const QRectF r = inset(a.rect(), 0.5);
    // The arrow is 13 pixels from the right edge, the middle of the 26-pixel cell cut off by the
    // divider painted at the end.
    const QPointF arrow(a.x + a.w - 13, a.rect().center().y() + 0.5);
    switch (look) {
    case Normal:
        roundBox(p, r, 3, QColor(0x10, 0x12, 0x16), QColor(0x31, 0x36, 0x40));
        chevron(p, arrow, kInkDim);
        break;
    case Over:
        roundBox(p, r, 3, QColor(0x16, 0x18, 0x1d), kRed);
        chevron(p, arrow, kRedBright);
        break;
    case Down:
        roundBox(p, r, 3, QColor(0x22, 0x12, 0x15), kRedBright);
        // Shifted down by a pixel to suggest a press.
        chevron(p, arrow + QPointF(0, 1), Qt::white);
        break;
    }
    // Painted after the box, which would otherwise cover it. It turns red in both the over and
    // down looks.
    p.fillRect(QRect(a.x + a.w - 26, a.y + 5, 1, a.h - 10),
               look == Normal ? kLine : alpha(kRed, 120));
}

// The faint box appears only under the pointer. The caption brightens only in the down look, so
// hovering alone does not make it look chosen.
void check(QPainter& p, const Rec& a, Look look) {
    if (look == Over) {
        roundBox(p, inset(a.rect(), 0.5), 4, QColor(255, 255, 255, 10), Qt::transparent);
    }
    checkBox(p, a.x + 8, a.rect(), look);
    drawLeft(p, a.x + 32, a.rect(), a.qcaption(), look == Down ? kInk : kInkDim, textFont());
}

void segment(QPainter& p, const Rec& a, Look look) {
    const QRectF r = inset(a.rect(), 0.5);
    switch (look) {
    case Normal:
        roundBox(p, r, 3, QColor(0x1d, 0x20, 0x27), QColor(0x2f, 0x34, 0x3e));
        break;
    case Over:
        roundBox(p, r, 3, QColor(0x29, 0x2d, 0x35), QColor(0x8a, 0x2a, 0x2f));
        break;
    case Down:
        roundBox(p, r, 3, vertical(r, QColor(0x2c, 0x16, 0x1a), QColor(0x4a, 0x18, 0x1d)), kRed);
        // Leaves the last row to the border: with height 24 the line takes rows 21 and 22, and the
        // border is in row 23.
        p.fillRect(QRect(a.x + 6, a.y + a.h - 3, a.w - 12, 2), kRedBright);
        break;
    }
}

// At rest only the dim caption is painted, without a box.
void level(QPainter& p, const Rec& a, Look look) {
    const QRectF r = inset(a.rect(), 0.5);
    if (look == Over) {
        roundBox(p, r, 4, QColor(0x29, 0x2d, 0x35), QColor(0x8a, 0x2a, 0x2f));
    } else if (look == Down) {
        roundBox(p, r, 4, QColor(0x22, 0x12, 0x15), kRed);
    }
    drawCentred(p, a.rect(), a.qcaption(), look == Normal ? kInkDim : kInk, textFont());
}

// The level in use covers its indicator and the level's name: at rest only the dark indicator
// is painted (the name beneath keeps its own look), in use both light up.
void inUse(QPainter& p, const Rec& a, Look look) {
    const QPointF led(a.x + 6, a.rect().center().y() + 0.5);
    // Covers the over look as well, so hovering changes nothing here.
    if (look != Down) {
        dot(p, led, 4, QColor(0x2a, 0x2e, 0x36), QColor(0x3a, 0x3f, 0x4a));
        return;
    }
    // The name begins 18 pixels in, to the right of the indicator, whose glow of radius 10 around
    // x 6 ends at 16 and so stays off the name's box.
    const QRect name(a.x + 18, a.y, a.w - 18, a.h);
    QLinearGradient g(name.topLeft(), name.topRight());
    g.setColorAt(0, QColor(0x5a, 0x16, 0x1b));
    g.setColorAt(1, QColor(0x2a, 0x14, 0x17));
    roundBox(p, inset(name, 0.5), 4, g, kRed);
    glow(p, led, 10, kRed, 150);
    dot(p, led, 4, kRedBright, QColor(0xff, 0x9a, 0x96));
    drawCentred(p, name, a.qcaption(), Qt::white, textFont());
}

// At rest a stop is a thin tick of 2 by 12; in the other looks it becomes a small knob of 14 by 20
// around the same centre.
void stop(QPainter& p, const Rec& a, Look look) {
    const QPointF c(a.rect().center().x() + 0.5, a.rect().center().y() + 0.5);
    if (look == Normal) {
        p.fillRect(QRectF(c.x() - 1, c.y() - 6, 2, 12), QColor(0x4a, 0x50, 0x5c));
    } else {
        const QRectF knob(c.x() - 7, c.y() - 10, 14, 20);
        roundBox(p, knob, 4, look == Over ? QColor(0x33, 0x37, 0x41) : QColor(0x5a, 0x16, 0x1b),
                 look == Over ? kRed : kRedBright, 1.2);
    }
    // The stop's DPI under the track.
    drawCentred(p, QRect(a.x, a.y + a.h, a.w, 16), a.qcaption(), kInkFaint, latinFont(11));
}

void mark(QPainter& p, const Rec& a, Look look) {
    // Divides as floating point instead of using QRect's centre, so the circle is exactly centred
    // for even sizes too.
    const QPointF c(a.x + a.w / 2.0, a.y + a.h / 2.0);
    // The 1.5 pixels held back leave room for the outline inside the area: a width of 22 gives a
    // radius of 9.5.
    const qreal radius = a.w / 2.0 - 1.5;
    QFont f = latinFont(11, true);
    switch (look) {
    case Normal:
        dot(p, c, radius, QColor(0x1c, 0x1f, 0x25), QColor(0x44, 0x49, 0x55));
        drawCentred(p, a.rect(), a.qcaption(), QColor(0x9a, 0xa0, 0xab), f);
        break;
    case Over: {
        // The lit look is copied onto the frame by its area alone, so its glow fades out inside
        // the area (at the circle the area holds) and the smaller dot leaves it room to show; a
        // glow reaching past the area would end in a hard square edge.
        const qreal halo = std::min(a.w, a.h) / 2.0 - 0.5;
        // For an area of 22 by 22 the glow has radius 10.5 and the dot 8, which leaves a ring of
        // 2.5 pixels showing. The smaller side sets the glow, so it also fits an area that is not
        // square.
        glow(p, c, halo, kRed, 230);
        dot(p, c, radius - 1.5, kRed, QColor(0xff, 0xb0, 0xac));
        drawCentred(p, a.rect(), a.qcaption(), Qt::white, f);
        break;
    }
    case Down:
        dot(p, c, radius, QColor(0x2a, 0x12, 0x15), kRed);
        drawCentred(p, a.rect(), a.qcaption(), kRedBright, f);
        break;
    }
}

// The down look swaps the round light for a square of 10 by 10 on the same centre, and has a
// thicker border and the widest glow.
void recordButton(QPainter& p, const Rec& a, Look look) {
    const QRectF r = inset(a.rect(), 0.5);
    const QPointF led(a.x + 26, a.rect().center().y() + 0.5);
    switch (look) {
    case Normal:
        roundBox(p, r, 5, vertical(r, QColor(0x2a, 0x2e, 0x37), QColor(0x1f, 0x22, 0x29)),
                 kControlBorder);
        dot(p, led, 6, QColor(0xa0, 0x22, 0x28), QColor(0x5a, 0x16, 0x1b));
        break;
    case Over:
        roundBox(p, r, 5, vertical(r, QColor(0x32, 0x36, 0x40), QColor(0x26, 0x29, 0x31)), kRed);
        glow(p, led, 12, kRed, 90);
        dot(p, led, 6, kRed, QColor(0xff, 0x8a, 0x86));
        break;
    case Down:
        roundBox(p, r, 5, vertical(r, QColor(0x2a, 0x0e, 0x11), QColor(0x1a, 0x0a, 0x0c)),
                 kRedBright, 2.0);
        glow(p, led, 16, kRed, 200);
        roundBox(p, QRectF(led.x() - 5, led.y() - 5, 10, 10), 2, QColor(0xff, 0x4a, 0x46),
                 QColor(0xff, 0xb0, 0xac));
        break;
    }
}

// Like check, but without a caption, and the down look has a box of its own.
void option(QPainter& p, const Rec& a, Look look) {
    if (look == Over) {
        roundBox(p, inset(a.rect(), 0.5), 4, QColor(255, 255, 255, 10), QColor(0x3a, 0x3f, 0x4a));
    } else if (look == Down) {
        roundBox(p, inset(a.rect(), 0.5), 4, QColor(0x22, 0x14, 0x17), QColor(0x6a, 0x22, 0x27));
    }
    checkBox(p, a.x + 10, a.rect(), look);
}

void counter(QPainter& p, const Rec& a, Look) {
    // A corner radius of half the height turns the ends into half circles.
    roundBox(p, inset(a.rect(), 0.5), a.h / 2.0, kWell, kCardBorder);
    drawLeft(p, a.x + 12, a.rect(), a.qcaption(), kInkFaint, textFont());
}

// Works like a radio button: an empty ring, with an inner dot added only in the down look.
void lightMode(QPainter& p, const Rec& a, Look look) {
    const QRectF r = inset(a.rect(), 0.5);
    const QPointF c(a.x + 22, a.rect().center().y() + 0.5);
    switch (look) {
    case Normal:
        roundBox(p, r, 5, QColor(0x1d, 0x20, 0x27), QColor(0x2c, 0x30, 0x3a));
        dot(p, c, 6.5, kWell, QColor(0x50, 0x56, 0x62));
        break;
    case Over:
        roundBox(p, r, 5, QColor(0x27, 0x2b, 0x33), kRed);
        dot(p, c, 6.5, kWell, kRed);
        break;
    case Down:
        roundBox(p, r, 5, horizontal(r, QColor(0x4a, 0x14, 0x19), QColor(0x22, 0x15, 0x18)), kRed);
        p.fillRect(QRect(a.x + 1, a.y + 8, 3, a.h - 16), kRedBright);
        // Ring, glow and inner dot share one centre and must be painted in this order, because the
        // ring's filled well would hide the other two.
        dot(p, c, 6.5, kWell, kRedBright);
        glow(p, c, 9, kRed, 120);
        dot(p, c, 3.5, kRedBright, Qt::transparent);
        break;
    }
}

void readout(QPainter& p, const Rec& a, Look) {
    const QRectF r = inset(a.rect(), 0.5);
    roundBox(p, r, 4, kWell, kCardBorder);
    p.save();
    // rr and b are the last column and row inside the area, not the ones after it. With x 0 and
    // width 100, rr is 99 and a bar of 8 starting at rr - 7 covers columns 92 to 99.
    const int l = a.x, t = a.y, rr = a.x + a.w - 1, b = a.y + a.h - 1;
    // Two bars for each corner, 8 by 2 and 2 by 8, overlapping in the corner itself to form a
    // bracket.
    for (const QRect& c : {QRect(l, t, 8, 2), QRect(l, t, 2, 8), QRect(rr - 7, t, 8, 2),
                           QRect(rr - 1, t, 2, 8), QRect(l, b - 1, 8, 2), QRect(l, b - 7, 2, 8),
                           QRect(rr - 7, b - 1, 8, 2), QRect(rr - 1, b - 7, 2, 8)}) {
        p.fillRect(c, kRed);
    }
    p.restore();
    drawRight(p, a.x + a.w - 10, a.rect(), QStringLiteral("DPI"), kInkFaint, latinFont(10, true));
}

// Built once, on the first call. The keys are the style names used in the area records, so a new
// style needs an entry here. Styles that show nothing of their own still have an empty painter,
// since a name that is absent counts as an error.
const std::map<std::string, StylePainter>& stylePainters() {
    static const std::map<std::string, StylePainter> m{
        {"button", [](QPainter& p, const Rec& a, Look l) { button(p, a, l, kPlainButton); }},
        {"danger", [](QPainter& p, const Rec& a, Look l) { button(p, a, l, kDangerButton); }},
        {"primary", [](QPainter& p, const Rec& a, Look l) { button(p, a, l, kPrimaryButton); }},
        {"tab", tab},
        {"icon-min", [](QPainter& p, const Rec& a, Look l) { windowIcon(p, a, l, false); }},
        {"icon-close", [](QPainter& p, const Rec& a, Look l) { windowIcon(p, a, l, true); }},
        {"profile", profile},
        {"status", status},
        {"field", field},
        {"check", check},
        {"segment", segment},
        {"level", level},
        {"inuse", inUse},
        {"stop", stop},
        {"mark", mark},
        {"record", recordButton},
        {"option", option},
        {"counter", counter},
        {"mode", lightMode},
        {"readout", readout},
        {"swatch",
         [](QPainter& p, const Rec& a, Look l) {
             // Normal, over and down faces hold the pink, red and purple light.
             const char* names[] = {"pink", "red", "purple"};
             // The look serves as the index into names, so their order must follow that of the
             // looks.
             swatch(p, a.rect(), kLightColours.at(names[l]), true);
         }},
        {"label", [](QPainter&, const Rec&, Look) {}},
        {"hint", [](QPainter&, const Rec&, Look) {}},
        {"message", [](QPainter&, const Rec&, Look) {}},
        {"none", [](QPainter&, const Rec&, Look) {}},
    };
    return m;
}

} // namespace

// Both ends of the index range are included. Records outside it, or with no width or height, are
// skipped before their style is looked up, so an unknown style on an empty area is not reported.
void paintAreas(QPainter& p, const std::vector<Rec>& areas, Look look, int first, int last) {
    for (const auto& a : areas) {
        if (a.index < first || a.index > last || a.w <= 0 || a.h <= 0) {
            continue;
        }
        const auto it = stylePainters().find(a.style);
        if (it == stylePainters().end()) {
            fail("unknown area style '" + a.style + "' of area " + std::to_string(a.index));
            // Skips the call below, as there is no painter to call through the end iterator.
            continue;
        }
        it->second(p, a, look);
    }
}

// Extends the track 6 pixels past the stops on either side. A span at x 100 of width 200 gives a
// box from 94.5 to 305.5, whose border is centred on columns 94 and 305.
void sliderTrack(QPainter& p, const QRect& span) {
    const QRectF track(span.x() - 6 + 0.5, span.center().y() - 2 + 0.5, span.width() + 12 - 1, 4);
    roundBox(p, track, 2, QColor(0x0a, 0x0b, 0x0e), QColor(0x30, 0x35, 0x3f));
}

// The glow is painted first and reaches beyond the body of 14 by 22, so it shows as a halo around
// it.
void knob(QPainter& p, const QRect& r) {
    const QPointF c(r.center().x() + 0.5, r.center().y() + 0.5);
    glow(p, c, 16, kRed, 110);
    const QRectF k(c.x() - 7, c.y() - 11, 14, 22);
    roundBox(p, k, 4, vertical(k, QColor(0xff, 0x6a, 0x66), QColor(0xc2, 0x25, 0x2b)),
             QColor(0xff, 0xa0, 0x9c), 1.0);
    // Three grip lines, one pixel high and 3 pixels apart, with the middle one centred on the
    // knob.
    p.fillRect(QRectF(c.x() - 3, c.y() - 0.5, 6, 1), QColor(0x6a, 0x10, 0x14));
    p.fillRect(QRectF(c.x() - 3, c.y() - 3.5, 6, 1), QColor(0x6a, 0x10, 0x14));
    p.fillRect(QRectF(c.x() - 3, c.y() + 2.5, 6, 1), QColor(0x6a, 0x10, 0x14));
}

void controlFrame(QPainter& p, const QRect& r) {
    // The frame lies just outside r.
    p.fillRect(r.adjusted(-3, -3, 3, 3), kControlBorder);
    // The fills go from largest to smallest, each covering all but a one-pixel ring of the one
    // before. Any other order would hide the inner rings. The last one also blackens r itself, so
    // the control's contents must be painted afterwards.
    p.fillRect(r.adjusted(-2, -2, 2, 2), QColor(0x06, 0x07, 0x09));
    p.fillRect(r.adjusted(-1, -1, 1, 1), Qt::black);
}

} // namespace rivelo::skingen
