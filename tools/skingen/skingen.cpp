// rivelo-skingen SOURCE_DIR OUT_DIR
//
// Renders every image of the default skin from its layout files, so that images and layout never
// disagree. The program itself reads only the sections and fields it knows; the generator also
// reads field 1 (the area's style) and field 7 (a caption painted into the images) of every
// area, and the sections FRAME_ART, ART and PANELS, which say what is painted under the areas.
//
// Each page is painted three times, once per look: every area in its resting look (normal), in
// its pointed-at look (over) and in its pressed or selected look (down). The program copies
// rectangles of the over and down images onto the normal one as the state asks.
#include "app/compose_frame.h"
#include "app/compose_panels.h"
#include "ports/ui_host.h"
#include "settings/private_profile.h"
#include "settings/profile_file.h"
#include "skin/layout_record.h"
#include "skin/skin_frame.h"
#include "skin/skin_mask.h"
#include "skin/skin_set.h"

#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using rivelo::IniRecord;

// ---------------------------------------------------------------------------------------------
// Layout records

struct Rec {
    // For an area this is the key into stylePainters; for an art record it is the kind that
    // paintArt or renderWarning compares.
    std::string style;
    int x = 0, y = 0, w = 0, h = 0;
    // Used by the art painters for titles and names. The area painters draw from caption instead.
    std::string text;
    // Its meaning depends on the style: a label for areas, lines split at '|' for a note, a colour
    // name for a chip, and the word dim as a switch for a text.
    std::string caption;
    // The key the record was read under. paintAreas selects its range by this number, not by the
    // position in the vector.
    int index = 0;
    QRect rect() const { return QRect(x, y, w, h); }
    QString qtext() const { return QString::fromStdString(text); }
    QString qcaption() const { return QString::fromStdString(caption); }
};

// Maps the fields by position: style, x, y, w, h, text, caption. The numbers are taken as they
// stand, so records that hold right and bottom in place of a size come out with those values in w
// and h until readLayouts corrects them.
Rec recordFrom(const IniRecord& r, int index) {
    Rec rec;
    rec.style = r[0];
    rec.x = rivelo::ini::toNumber(r[1]);
    rec.y = rivelo::ini::toNumber(r[2]);
    rec.w = rivelo::ini::toNumber(r[3]);
    rec.h = rivelo::ini::toNumber(r[4]);
    rec.text = r[5];
    rec.caption = r[6];
    rec.index = index;
    return rec;
}

// Set by fail and read once at the end of run, where it decides the exit code. Nothing resets it.
bool g_failed = false;

// Reports a problem and lets the caller go on, so one run can list several faults of a layout.
// Callers have to leave their own data usable after it.
void fail(const std::string& why) {
    std::fprintf(stderr, "rivelo-skingen: %s\n", why.c_str());
    g_failed = true;
}

// Entries "0", "1", ... of a section, up to the first missing key (or exactly count entries).
std::vector<Rec> readSection(const rivelo::ini::Document& doc, std::string_view section,
                             int count = -1) {
    std::vector<Rec> out;
    // A negative count removes the upper bound, and the loop then ends at the first missing key. A
    // section with keys 0, 1 and 3 yields two records, since the gap at 2 stops it.
    for (int i = 0; count < 0 || i < count; ++i) {
        const auto v = doc.find(section, std::to_string(i));
        if (!v) {
            // With a fixed count a missing entry still takes its place, so that element i stays
            // area i. renderPage and run index mainAreas by area number and would pick the wrong
            // areas if later records moved up.
            if (count >= 0) {
                out.push_back(recordFrom(IniRecord{}, i));
                continue;
            }
            break;
        }
        bool tooMany = false;
        // The record is kept even when it has too many commas; the message alone marks the run as
        // failed.
        out.push_back(recordFrom(rivelo::splitIniRecord(*v, &tooMany), i));
        if (tooMany) {
            fail("record " + std::string(section) + "/" + std::to_string(i) +
                 " has too many commas");
        }
    }
    return out;
}

// A record read by key (for EDIT and MACRODISPLAY).
Rec readKey(const rivelo::ini::Document& doc, std::string_view section, int key) {
    // Here a missing key is an error, unlike in readSection, because the caller asks for
    // particular records. The default Rec that is returned has zero position and size.
    const auto v = doc.find(section, std::to_string(key));
    if (!v) {
        fail("missing " + std::string(section) + "/" + std::to_string(key));
        return {};
    }
    return recordFrom(rivelo::splitIniRecord(*v), key);
}

// ---------------------------------------------------------------------------------------------
// Palette

const QColor kBase(0x0b, 0x0c, 0x0f);
const QColor kBodyTop(0x17, 0x19, 0x1f);
const QColor kBodyBottom(0x10, 0x12, 0x16);
const QColor kHeaderTop(0x1f, 0x22, 0x2a);
const QColor kHeaderBottom(0x16, 0x18, 0x1e);
const QColor kCard(0x17, 0x1a, 0x20);
const QColor kCardBorder(0x27, 0x2b, 0x34);
const QColor kLine(0x24, 0x28, 0x30);
const QColor kOutline(0x44, 0x49, 0x55);
const QColor kInk(0xd4, 0xd8, 0xe0);
const QColor kInkDim(0x8a, 0x91, 0x9e);
const QColor kInkFaint(0x5c, 0x62, 0x6e);
const QColor kRed(0xe5, 0x39, 0x35);
const QColor kRedBright(0xff, 0x5a, 0x55);
const QColor kRedDeep(0x8c, 0x1d, 0x22);
const QColor kControlBg(0x20, 0x24, 0x2c);
const QColor kControlBorder(0x34, 0x39, 0x44);
const QColor kWell(0x0a, 0x0b, 0x0e);

QColor alpha(QColor c, int a) {
    c.setAlpha(a);
    return c;
}

// The names serve as keys in two places: a chip's caption in the layout and the swatchColour given
// to renderPage. A chip with an unknown name falls back to a dim colour, while the swatch looks
// names up with at(), which throws.
const std::map<std::string, QColor> kLightColours{
    {"blue", QColor(0x2f, 0x86, 0xff)}, {"pink", QColor(0xff, 0x5c, 0xb4)},
    {"red", QColor(0xff, 0x2b, 0x2b)},  {"purple", QColor(0xa2, 0x52, 0xff)},
    {"gray", QColor(0x3a, 0x3e, 0x47)},
};

// ---------------------------------------------------------------------------------------------
// Fonts and text

QFont songFont() {
    return rivelo::skinFont();
}

// The size is in pixels, not points, so the text does not grow or shrink with the resolution Qt
// assumes for the screen.
QFont latinFont(int px, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// drawText takes the baseline, so the ascent is added to the top of the centred line box. In a
// rectangle 28 high, a font of height 15 and ascent 12 starts 6 below the top and has its baseline
// at 18. Text wider than r sticks out on both sides, as nothing clips it.
void drawCentred(QPainter& p, const QRect& r, const QString& s, const QColor& c, const QFont& f) {
    p.save();
    p.setFont(f);
    p.setPen(c);
    const QFontMetrics fm(f);
    const int w = fm.horizontalAdvance(s);
    const int x = r.x() + (r.width() - w) / 2;
    const int y = r.y() + (r.height() - fm.height()) / 2 + fm.ascent();
    p.drawText(x, y, s);
    p.restore();
}

// Takes from r only the vertical placing; the text starts at x, wherever r begins. This lets
// callers pass a whole area and indent the text past a box or lamp.
void drawLeft(QPainter& p, int x, const QRect& r, const QString& s, const QColor& c,
              const QFont& f) {
    p.save();
    p.setFont(f);
    p.setPen(c);
    const QFontMetrics fm(f);
    p.drawText(x, r.y() + (r.height() - fm.height()) / 2 + fm.ascent(), s);
    p.restore();
}

void drawRight(QPainter& p, int right, const QRect& r, const QString& s, const QColor& c,
               const QFont& f) {
    // The text is measured with the same font it is drawn in, so its advance ends at right.
    const QFontMetrics fm(f);
    drawLeft(p, right - fm.horizontalAdvance(s), r, s, c, f);
}

// ---------------------------------------------------------------------------------------------
// Shapes

QRectF inset(const QRect& r, qreal d) {
    // With d at 0.5 a one pixel border falls on whole pixels. A rectangle at x 10, 100 wide,
    // becomes 10.5 to 109.5, and the pen covers 10 to 11 and 109 to 110. Without the inset the
    // border would be smeared over two pixels by antialiasing.
    return QRectF(r).adjusted(d, d, -d, -d);
}

void roundBox(QPainter& p, const QRectF& r, qreal radius, const QBrush& fill, const QColor& border,
              qreal borderWidth = 1.0) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A border with alpha 0 switches the pen off altogether, which is how callers ask for a box
    // without an edge by passing Qt::transparent.
    p.setPen(border.alpha() == 0 ? QPen(Qt::NoPen) : QPen(border, borderWidth));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    p.restore();
}

// The gradient is fixed to the coordinates of r, so the brush has to be made from the rectangle it
// will fill. Used on a shape elsewhere, it would show mostly one of its end colours.
QLinearGradient vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

// Both ends have the same colour and differ in alpha alone, so the light fades out without turning
// grey. It is painted over what is already there, and callers therefore draw it before the lamp or
// knob that should stay sharp.
void glow(QPainter& p, QPointF c, qreal radius, const QColor& colour, int strength) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(c, radius);
    g.setColorAt(0, alpha(colour, strength));
    g.setColorAt(1, alpha(colour, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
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

// The corners are fractions of the box, so the mark scales with it. In the 15 pixel box of
// checkBox they lie at (3.3, 7.8), (6.45, 10.8) and (11.7, 4.5).
void tick(QPainter& p, const QRectF& box, const QColor& c) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(c, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    const qreal x = box.x(), y = box.y(), w = box.width(), h = box.height();
    QPainterPath path;
    path.moveTo(x + w * 0.22, y + h * 0.52);
    path.lineTo(x + w * 0.43, y + h * 0.72);
    path.lineTo(x + w * 0.78, y + h * 0.30);
    p.drawPath(path);
    p.restore();
}

// The order matters: the values index the file name parts in run and the colour names of the
// swatch painter, and run loops from Normal to Down.
enum Look { Normal, Over, Down };

// A check box of 16 x 16 at (x, centre of r).
void checkBox(QPainter& p, int x, const QRect& r, Look look) {
    // The box is 15 wide plus half a pen on both sides, which makes the 16 pixels. For a row at y
    // 100, 24 high, the integer centre is 111 and the box runs from 103.5 to 118.5.
    const QRectF box(x + 0.5, r.center().y() - 7.5, 15, 15);
    if (look == Down) {
        roundBox(p, box, 3, vertical(box, kRedBright, kRed), kRedBright);
        tick(p, box, Qt::white);
    } else {
        roundBox(p, box, 3, kWell, look == Over ? kRed : QColor(0x50, 0x56, 0x62));
    }
}

// ---------------------------------------------------------------------------------------------
// Area looks

using StylePainter = std::function<void(QPainter&, const Rec&, Look)>;

// Paints the face without any caption. In the pressed look the gradient is turned round, dark at
// the top, so that the button seems pushed in.
void plainButton(QPainter& p, const Rec& a, Look look) {
    const QRectF r = inset(a.rect(), 0.5);
    switch (look) {
    case Normal:
        roundBox(p, r, 4, vertical(r, QColor(0x2a, 0x2e, 0x37), QColor(0x21, 0x24, 0x2b)),
                 kControlBorder);
        break;
    case Over:
        roundBox(p, r, 4, vertical(r, QColor(0x33, 0x37, 0x41), QColor(0x29, 0x2c, 0x34)), kRed);
        break;
    case Down:
        roundBox(p, r, 4, vertical(r, QColor(0x1a, 0x12, 0x15), QColor(0x24, 0x14, 0x17)),
                 kRedBright);
        break;
    }
}

// Keeps a red tint even at rest, which sets it apart from plainButton. The red grows stronger from
// look to look, and the lighter end stays at the top when pressed.
void dangerButton(QPainter& p, const Rec& a, Look look) {
    const QRectF r = inset(a.rect(), 0.5);
    switch (look) {
    case Normal:
        roundBox(p, r, 4, vertical(r, QColor(0x2a, 0x20, 0x23), QColor(0x22, 0x1a, 0x1c)),
                 QColor(0x5a, 0x2a, 0x2e));
        break;
    case Over:
        roundBox(p, r, 4, vertical(r, QColor(0x3c, 0x1e, 0x22), QColor(0x2e, 0x18, 0x1b)), kRed);
        break;
    case Down:
        roundBox(p, r, 4, vertical(r, QColor(0x5a, 0x16, 0x1b), QColor(0x46, 0x12, 0x16)),
                 kRedBright);
        break;
    }
}

// The filled red button. As in plainButton, the pressed look puts the darker colour on top.
void primaryButton(QPainter& p, const Rec& a, Look look) {
    const QRectF r = inset(a.rect(), 0.5);
    switch (look) {
    case Normal:
        roundBox(p, r, 4, vertical(r, QColor(0xc8, 0x2c, 0x32), QColor(0x9c, 0x1f, 0x25)),
                 QColor(0xe8, 0x4a, 0x50));
        break;
    case Over:
        roundBox(p, r, 4, vertical(r, QColor(0xe3, 0x3a, 0x40), QColor(0xb4, 0x27, 0x2d)),
                 QColor(0xff, 0x7a, 0x7e));
        break;
    case Down:
        roundBox(p, r, 4, vertical(r, QColor(0x82, 0x1a, 0x1f), QColor(0x9a, 0x20, 0x26)), kRed);
        break;
    }
}

// The resting look paints nothing, so the header already painted by paintWindowBody shows through.
// The tab has to be painted after the frame's art for this to work.
void tab(QPainter& p, const Rec& a, Look look) {
    const QRect r = a.rect();
    if (look == Over) {
        // The wash stops two rows above the bottom, where the short underline is painted on rows
        // of its own.
        p.fillRect(r.adjusted(0, 0, 0, -2), QColor(255, 255, 255, 14));
        p.fillRect(QRect(r.x() + 10, r.bottom() - 1, r.width() - 20, 2), QColor(0x6a, 0x70, 0x7c));
    } else if (look == Down) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(229, 57, 53, 0));
        g.setColorAt(1, QColor(229, 57, 53, 70));
        p.fillRect(r, g);
        p.fillRect(QRect(r.x() + 4, r.bottom() - 2, r.width() - 8, 3), kRed);
        // The glow is centred on the bottom edge and comes after the bar, so it also lights the
        // header just below the tab.
        glow(p, QPointF(r.center().x(), r.bottom()), r.width() * 0.45, kRed, 60);
    }
}

// Shared by the minimise and close icons; close selects both the cross and the red background. At
// rest there is no background, just the grey strokes.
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
        p.drawLine(c + QPointF(-6, 4), c + QPointF(6, 4));
    }
    p.restore();
}

void profile(QPainter& p, const Rec& a, Look look) {
    const QRectF r = inset(a.rect(), 0.5);
    // Integer centres lie on the upper left of the middle pixels, and the added half moves the
    // lamp to the centre of that pixel.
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
    case Down: {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, QColor(0x6a, 0x18, 0x1d));
        g.setColorAt(1, QColor(0x26, 0x1a, 0x1e));
        roundBox(p, r, 4, g, kRed);
        p.fillRect(QRect(a.x + 1, a.y + 5, 3, a.h - 10), kRedBright);
        // Glow first, lamp second: the other way round the glow would wash over the small disc.
        glow(p, led, 9, kRed, 120);
        dot(p, led, 3, kRedBright, Qt::transparent);
        break;
    }
    }
}

// The look is not used, so the field is identical in the three images and does not change when its
// rectangle is copied between them.
void status(QPainter& p, const Rec& a, Look) {
    const QRectF r = inset(a.rect(), 0.5);
    roundBox(p, r, 4, kWell, kCardBorder);
    // A dark line just inside the top border makes the field look sunken.
    p.fillRect(QRect(a.x + 1, a.y + 1, a.w - 2, 1), QColor(0, 0, 0, 160));
    const QPointF led(a.x + 14, a.rect().center().y() + 0.5);
    glow(p, led, 8, QColor(0xf5, 0xc5, 0x18), 90);
    dot(p, led, 3, QColor(0xf5, 0xc5, 0x18), Qt::transparent);
}

// The tip points down, 2 below c. renderMenu rotates the painter to get an arrow to the right from
// the same shape.
void chevron(QPainter& p, QPointF c, const QColor& colour) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.drawPolyline(QPolygonF({c + QPointF(-4, -2), c + QPointF(0, 2), c + QPointF(4, -2)}));
    p.restore();
}

void field(QPainter& p, const Rec& a, Look look) {
    const QRectF r = inset(a.rect(), 0.5);
    // The arrow sits 13 from the right edge, in the middle of the 26 pixel cell that the dividing
    // line below marks off.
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
        // The arrow drops by one pixel when pressed, together with the darker face.
        chevron(p, arrow + QPointF(0, 1), Qt::white);
        break;
    }
    p.fillRect(QRect(a.x + a.w - 26, a.y + 5, 1, a.h - 10),
               look == Normal ? kLine : alpha(kRed, 120));
}

void check(QPainter& p, const Rec& a, Look look) {
    if (look == Over) {
        roundBox(p, inset(a.rect(), 0.5), 4, QColor(255, 255, 255, 10), Qt::transparent);
    }
    // The box takes 16 pixels from x + 8, so the caption at x + 32 follows after a gap of 8.
    checkBox(p, a.x + 8, a.rect(), look);
    drawLeft(p, a.x + 32, a.rect(), a.qcaption(), look == Down ? kInk : kInkDim, songFont());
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
        p.fillRect(QRect(a.x + 6, a.y + a.h - 3, a.w - 12, 2), kRedBright);
        break;
    }
}

// At rest the name stands without a box. The box is added for the two other looks, and the name is
// drawn last in each case so that it lies on top.
void level(QPainter& p, const Rec& a, Look look) {
    const QRectF r = inset(a.rect(), 0.5);
    if (look == Over) {
        roundBox(p, r, 4, QColor(0x29, 0x2d, 0x35), QColor(0x8a, 0x2a, 0x2f));
    } else if (look == Down) {
        roundBox(p, r, 4, QColor(0x22, 0x12, 0x15), kRed);
    }
    drawCentred(p, a.rect(), a.qcaption(), look == Normal ? kInkDim : kInk, songFont());
}

// The level in use covers its indicator and the level's name: at rest only the dark indicator
// is painted (the name beneath keeps its own look), in use both light up.
void inUse(QPainter& p, const Rec& a, Look look) {
    const QPointF led(a.x + 6, a.rect().center().y() + 0.5);
    // Over is treated like the resting look, so pointing at the indicator does not change it.
    if (look != Down) {
        dot(p, led, 4, QColor(0x2a, 0x2e, 0x36), QColor(0x3a, 0x3f, 0x4a));
        return;
    }
    // The name starts 18 pixels in, clear of the lamp at x + 6. Its box covers the resting name
    // painted below by the level area.
    const QRect name(a.x + 18, a.y, a.w - 18, a.h);
    QLinearGradient g(name.topLeft(), name.topRight());
    g.setColorAt(0, QColor(0x5a, 0x16, 0x1b));
    g.setColorAt(1, QColor(0x2a, 0x14, 0x17));
    roundBox(p, inset(name, 0.5), 4, g, kRed);
    glow(p, led, 10, kRed, 150);
    dot(p, led, 4, kRedBright, QColor(0xff, 0x9a, 0x96));
    drawCentred(p, name, a.qcaption(), Qt::white, songFont());
}

// A resting stop is a thin line on the track. The other looks replace it with a small knob, 14 by
// 20, around the same centre.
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

// The track goes 6 pixels beyond the span on both sides, counting the border. renderPage paints it
// before the stops, whose lines and knobs have to lie on top of it.
void sliderTrack(QPainter& p, const QRect& span) {
    const QRectF track(span.x() - 6 + 0.5, span.center().y() - 2 + 0.5, span.width() + 12 - 1, 4);
    roundBox(p, track, 2, QColor(0x0a, 0x0b, 0x0e), QColor(0x30, 0x35, 0x3f));
}

// The knob of dpi_slider.jpg, painted over a copy of a resting slider stop.
void knob(QPainter& p, const QRect& r) {
    // The knob is centred in r, which is the whole of the small slider image. At 14 by 22 it is
    // larger than the resting line of a stop, 2 by 12, and hides it.
    const QPointF c(r.center().x() + 0.5, r.center().y() + 0.5);
    glow(p, c, 16, kRed, 110);
    const QRectF k(c.x() - 7, c.y() - 11, 14, 22);
    roundBox(p, k, 4, vertical(k, QColor(0xff, 0x6a, 0x66), QColor(0xc2, 0x25, 0x2b)),
             QColor(0xff, 0xa0, 0x9c), 1.0);
    // The three grip lines are one pixel high and 3 apart, with centres at 3 above, at, and 3
    // below the middle of the knob.
    p.fillRect(QRectF(c.x() - 3, c.y() - 0.5, 6, 1), QColor(0x6a, 0x10, 0x14));
    p.fillRect(QRectF(c.x() - 3, c.y() - 3.5, 6, 1), QColor(0x6a, 0x10, 0x14));
    p.fillRect(QRectF(c.x() - 3, c.y() + 2.5, 6, 1), QColor(0x6a, 0x10, 0x14));
}

void mark(QPainter& p, const Rec& a, Look look) {
    // Floating point halves keep the disc centred for both even and odd sizes.
    const QPointF c(a.x + a.w / 2.0, a.y + a.h / 2.0);
    // For an area 20 wide the radius is 8.5. With half of the one pixel pen the disc reaches 9
    // from the centre, which leaves a pixel free at the edge.
    const qreal radius = a.w / 2.0 - 1.5;
    QFont f = latinFont(11, true);
    switch (look) {
    case Normal:
        dot(p, c, radius, QColor(0x1c, 0x1f, 0x25), QColor(0x44, 0x49, 0x55));
        drawCentred(p, a.rect(), a.qcaption(), QColor(0x9a, 0xa0, 0xab), f);
        break;
    case Over:
        glow(p, c, radius + 9, kRed, 170);
        dot(p, c, radius, kRed, QColor(0xff, 0xb0, 0xac));
        drawCentred(p, a.rect(), a.qcaption(), Qt::white, f);
        break;
    case Down:
        dot(p, c, radius, QColor(0x2a, 0x12, 0x15), kRed);
        drawCentred(p, a.rect(), a.qcaption(), kRedBright, f);
        break;
    }
}

// The lamp changes shape as well as colour: a disc at rest and when pointed at, a rounded square
// while pressed or active, in the manner of a stop sign on a recorder. The border also doubles to
// 2 pixels then.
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

// Paints the background and the check box but no text, unlike check. At rest the background is
// left out and the card below shows.
void option(QPainter& p, const Rec& a, Look look) {
    if (look == Over) {
        roundBox(p, inset(a.rect(), 0.5), 4, QColor(255, 255, 255, 10), QColor(0x3a, 0x3f, 0x4a));
    } else if (look == Down) {
        roundBox(p, inset(a.rect(), 0.5), 4, QColor(0x22, 0x14, 0x17), QColor(0x6a, 0x22, 0x27));
    }
    checkBox(p, a.x + 10, a.rect(), look);
}

void counter(QPainter& p, const Rec& a, Look) {
    // A corner radius of half the height turns the box into a pill.
    roundBox(p, inset(a.rect(), 0.5), a.h / 2.0, kWell, kCardBorder);
    drawLeft(p, a.x + 12, a.rect(), a.qcaption(), kInkFaint, songFont());
}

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
    case Down: {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, QColor(0x4a, 0x14, 0x19));
        g.setColorAt(1, QColor(0x22, 0x15, 0x18));
        roundBox(p, r, 5, g, kRed);
        p.fillRect(QRect(a.x + 1, a.y + 8, 3, a.h - 16), kRedBright);
        // The order builds the selected radio button: the ring, a glow over it, and the bright
        // centre on top.
        dot(p, c, 6.5, kWell, kRedBright);
        glow(p, c, 9, kRed, 120);
        dot(p, c, 3.5, kRedBright, Qt::transparent);
        break;
    }
    }
}

// A top view of the mouse; the swatch shows it lit in the preview colour.
QPainterPath mouseBody(const QRectF& r) {
    // The path runs clockwise from the top centre: down the right side, round the bottom, and up
    // the left side with mirrored control points. In a rectangle 100 by 200 it is widest, 50 from
    // the middle, at y 64 and narrows to 49 at y 140. A change to one side has to be mirrored on
    // the other to keep the shell symmetrical.
    const qreal cx = r.center().x();
    const qreal top = r.top();
    const qreal bottom = r.bottom();
    const qreal half = r.width() / 2.0;
    QPainterPath path;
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

// Paints from back to front: halo, shell, seams and wheel, then the lights or the dark logo. The
// shell hides the inner half of the halo, so the light seems to come from behind it.
void drawMouse(QPainter& p, const QRectF& body, const QColor& light, bool lit) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path = mouseBody(body);
    if (lit) {
        // Light leaking around the shell.
        for (int i = 6; i >= 1; --i) {
            // The widest and faintest stroke comes first: 18 wide at alpha 10, down to 3 wide at
            // alpha 30. The strokes overlap near the shell, so their light adds up there and fades
            // outwards.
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
    // The control point pulls the curve up by half its height difference: the seam starts and ends
    // at split + 4 and passes split - 2 in the middle, close to the end of the button line.
    seam.quadTo(cx, split - 8, body.right() - 2, split + 4);
    p.setBrush(Qt::NoBrush);
    p.drawPath(seam);
    const QRectF wheel(cx - 6, body.top() + body.height() * 0.09, 12, body.height() * 0.16);
    p.setPen(QPen(QColor(0x0b, 0x0c, 0x0f), 1.2));
    p.setBrush(QColor(0x30, 0x35, 0x3e));
    p.drawRoundedRect(wheel, 5, 5);
    // Grooves lie 4 apart and stop 3 short of the lower end. A wheel 24 high gets five, at 4, 8,
    // 12, 16 and 20.
    for (qreal y = wheel.top() + 4; y < wheel.bottom() - 3; y += 4) {
        p.setPen(QPen(QColor(0x1a, 0x1c, 0x21), 1));
        p.drawLine(QPointF(wheel.left() + 3, y), QPointF(wheel.right() - 3, y));
    }
    if (lit) {
        // Wheel light and logo.
        p.setPen(Qt::NoPen);
        // At alpha 200 the light is not quite opaque, so the grooves painted before still show
        // faintly through it.
        p.setBrush(alpha(light, 200));
        p.drawRoundedRect(wheel.adjusted(3, 2, -3, -2), 2, 2);
        const QPointF logo(cx, body.top() + body.height() * 0.72);
        glow(p, logo, body.width() * 0.42, light, 150);
        QPen stripe(light, 3.0);
        stripe.setCapStyle(Qt::RoundCap);
        p.setPen(stripe);
        p.drawLine(logo + QPointF(-body.width() * 0.16, 6), logo + QPointF(0, -8));
        p.drawLine(logo + QPointF(0, -8), logo + QPointF(body.width() * 0.16, 6));
        QPen rim(alpha(light.lighter(130), 230), 2.0);
        p.setPen(rim);
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The
        // arc runs from 200 to 340 degrees, which is the lower curve of the shell.
        p.drawArc(QRectF(body.left() + 6, body.bottom() - body.height() * 0.30, body.width() - 12,
                         body.height() * 0.28),
                  200 * 16, 140 * 16);
    } else {
        // The unlit logo uses the same points as the lit one, so the two versions of the mouse
        // line up when one replaces the other.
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
    // The glow and the halo reach beyond the mouse. The clip keeps them off the one pixel border
    // of the well, and restore removes it again.
    p.setClipRect(r.adjusted(1, 1, -1, -1));
    if (lit) {
        glow(p, QPointF(r.center()) + QPointF(0.5, 20), r.width() * 0.55, light, 70);
    }
    // The body is a fraction of r, centred across it: a swatch of 200 by 150 gets a mouse of 96 by
    // 120 that starts 15 below the top.
    const QRectF body(r.center().x() - r.width() * 0.24, r.y() + r.height() * 0.10,
                      r.width() * 0.48, r.height() * 0.80);
    drawMouse(p, body, light, lit);
    p.restore();
}

void readout(QPainter& p, const Rec& a, Look) {
    const QRectF r = inset(a.rect(), 0.5);
    roundBox(p, r, 4, kWell, kCardBorder);
    p.save();
    // These are the last pixels inside, not the edges past them, so the corner pieces end flush:
    // one from rr - 7, 8 wide, ends at rr.
    const int l = a.x, t = a.y, rr = a.x + a.w - 1, b = a.y + a.h - 1;
    // Two bars for each corner, 8 long and 2 thick, form the brackets.
    for (const QRect& c : {QRect(l, t, 8, 2), QRect(l, t, 2, 8), QRect(rr - 7, t, 8, 2),
                           QRect(rr - 1, t, 2, 8), QRect(l, b - 1, 8, 2), QRect(l, b - 7, 2, 8),
                           QRect(rr - 7, b - 1, 8, 2), QRect(rr - 1, b - 7, 2, 8)}) {
        p.fillRect(c, kRed);
    }
    p.restore();
    drawRight(p, a.x + a.w - 10, a.rect(), QStringLiteral("DPI"), kInkFaint, latinFont(10, true));
}

void controlFrame(QPainter& p, const QRect& r) {
    // The control paints its own black face inside r; the frame lies just outside it.
    p.fillRect(r.adjusted(-3, -3, 3, 3), kControlBorder);
    p.fillRect(r.adjusted(-2, -2, 2, 2), QColor(0x06, 0x07, 0x09));
    p.fillRect(r.adjusted(-1, -1, 1, 1), Qt::black);
}

// The table links the style names of the layout to their painters and is built once, on the first
// call. A new style needs an entry here, or paintAreas reports it. Styles with an empty painter
// are known to the generator but leave no mark on the image.
const std::map<std::string, StylePainter>& stylePainters() {
    static const std::map<std::string, StylePainter> m{
        {"button", plainButton},
        {"danger", dangerButton},
        {"primary", primaryButton},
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
             // The look is the index, so the order of names has to follow the enum.
             swatch(p, a.rect(), kLightColours.at(names[l]), true);
         }},
        {"label", [](QPainter&, const Rec&, Look) {}},
        {"hint", [](QPainter&, const Rec&, Look) {}},
        {"message", [](QPainter&, const Rec&, Look) {}},
        {"none", [](QPainter&, const Rec&, Look) {}},
    };
    return m;
}

void paintAreas(QPainter& p, const std::vector<Rec>& areas, Look look, int first = 0,
                int last = 1 << 30) {
    for (const auto& a : areas) {
        // Both ends of the range are included, and the defaults take in the whole list. Areas
        // without a size are passed over before the style is looked up, so such a record may have
        // an empty or unknown style without failing the run.
        if (a.index < first || a.index > last || a.w <= 0 || a.h <= 0) {
            continue;
        }
        const auto it = stylePainters().find(a.style);
        if (it == stylePainters().end()) {
            fail("unknown area style '" + a.style + "' of area " + std::to_string(a.index));
            continue;
        }
        it->second(p, a, look);
    }
}

// ---------------------------------------------------------------------------------------------
// Art under the areas

struct WindowOutline {
    QPolygon polygon;
    QRect crest; // raised middle of the top edge, where the page tabs sit
};

// The points go clockwise from the top left and start from (0, 0), whatever the position of r. The
// crest depends on the page tabs, so moving them in the layout moves the raised part of the edge
// as well.
WindowOutline windowOutline(const QRect& r, const QRect& tabs) {
    const int W = r.width(), H = r.height();
    const int top = 8;
    const int c1 = 24, c2 = 32;
    // The added 7 makes up for right() being the last pixel inside. Tabs from 100 to 299 give a
    // crest from 94 to 306, which is 6 more on both sides.
    const int crestL = tabs.left() - 6, crestR = tabs.right() + 7;
    // The notches have fixed heights: they slope in from 196 to 202, run straight to 338 and slope
    // back out by 344. The window must be tall enough to have the lower cut below that.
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

// The mask: black window on white, exact pixels (no smoothing).
QImage outlineMask(const QSize& size, const QPolygon& polygon) {
    QImage m(size, QImage::Format_RGB32);
    m.fill(Qt::white);
    QPainter p(&m);
    // Without a pen only the filled inside counts. An outline stroke would make the black shape
    // larger than the polygon.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(polygon);
    return m;
}

// Paints the rim of a window along the mask's own pixels, so that the outline and the cut always
// agree: the outermost ring light (red where accented), the next dark.
void paintRim(QImage& face, const QImage& mask, const std::function<bool(int, int)>& accented) {
    // The face gives the bounds of the loop and the mask is read at the same coordinates, so the
    // two must be the same size.
    const int W = face.width(), H = face.height();
    auto inside = [&](int x, int y) {
        // Positions off the image count as outside, and the bounds are tested before the mask is
        // read. A window edge that lies on the image border is therefore found like any other.
        return x >= 0 && y >= 0 && x < W && y < H && !rivelo::isLightPixel(mask.pixel(x, y));
    };
    auto ring = [&](int x, int y) {
        // Distance in pixels (chessboard) to the outside, up to 3.
        for (int d = 1; d <= 3; ++d) {
            for (int dy = -d; dy <= d; ++dy) {
                for (int dx = -d; dx <= d; ++dx) {
                    // Only offsets whose larger part equals d are looked at, which is the border
                    // of a square around the pixel. As d grows from 1, the first hit is the
                    // shortest distance.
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
                continue;
            }
            // Just the face is written while distances come from the mask, so pixels already
            // painted cannot influence the ones that follow.
            face.setPixel(x, y, c.rgb());
        }
    }
}

// Fills the shape, then adds the header and its lines. The polygon is used again as a clip because
// the header is a plain rectangle that would otherwise fill the cut corners.
void paintWindowBody(QPainter& p, const QRect& r, const WindowOutline& o) {
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(vertical(r, kBodyTop, kBodyBottom));
    p.drawPolygon(o.polygon);
    // Header band with a fine diagonal texture and a red line under the page tabs.
    const QRect header(0, 0, r.width(), 60);
    p.setClipRegion(QRegion(o.polygon) & QRegion(header));
    p.fillRect(header, vertical(header, kHeaderTop, kHeaderBottom));
    p.setPen(QPen(QColor(255, 255, 255, 7), 1));
    // The lines rise 60 over a run of 60. Starting 60 to the left of the window lets the slanted
    // ones cover the top left part too.
    for (int x = -60; x < r.width() + 60; x += 6) {
        p.drawLine(x, 60, x + 60, 0);
    }
    // The header ends at row 59, and the clip would cut off the two dividing lines at rows 60 and
    // 61.
    p.setClipping(false);
    p.fillRect(QRect(0, 60, r.width(), 1), QColor(0x2a, 0x2e, 0x37));
    p.fillRect(QRect(0, 61, r.width(), 1), QColor(0x08, 0x09, 0x0b));
    // The red line reaches 80 beyond the crest at both ends. It is solid over the middle half and
    // fades to nothing towards the ends, and it replaces the grey of row 60 there, so it has to be
    // painted after it.
    QLinearGradient red(QPointF(o.crest.left() - 80, 0), QPointF(o.crest.right() + 80, 0));
    red.setColorAt(0, alpha(kRed, 0));
    red.setColorAt(0.25, kRed);
    red.setColorAt(0.75, kRed);
    red.setColorAt(1, alpha(kRed, 0));
    p.fillRect(QRect(o.crest.left() - 80, 60, o.crest.width() + 160, 1), red);
    p.restore();
}

void card(QPainter& p, const Rec& a) {
    const QRectF r = inset(a.rect(), 0.5);
    roundBox(p, r, 6, vertical(r, QColor(0x1a, 0x1d, 0x24), kCard), kCardBorder);
    p.fillRect(QRect(a.x + 1, a.y + 1, a.w - 2, 1), QColor(255, 255, 255, 10));
    // Title accent; the title itself is a label of the page or the card's own text.
    p.fillRect(QRect(a.x + 8, a.y + 11, 3, 12), kRed);
    // Without a text the card has just its accent bar, and a label of the page can stand beside
    // it.
    if (!a.text.empty()) {
        drawLeft(p, a.x + 16, QRect(a.x, a.y + 6, a.w, 22), a.qtext(), kInk, songFont());
    }
}

void logo(QPainter& p, const Rec& a) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Two slanted bars, then the name.
    const int x = a.x, y = a.y;
    for (int i = 0; i < 2; ++i) {
        // The lower corners lie 8 to the left of the upper ones, which gives the slant. The second
        // bar is the same shape moved 9 to the right.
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
    p.drawText(x + 28, y + 22, a.qtext());
    p.restore();
    drawLeft(p, x + 30, QRect(x, y + 26, a.w, 16), QString::fromStdString(a.caption), kInkDim,
             songFont());
    const QFontMetrics fm(songFont());
    // The tag follows the caption by measured width plus 8, so a longer caption in the layout
    // pushes it along and the two do not overlap.
    const int tagX = x + 30 + fm.horizontalAdvance(QString::fromStdString(a.caption)) + 8;
    drawLeft(p, tagX, QRect(x, y + 26, a.w, 16), QStringLiteral("DRIVER"), kInkFaint,
             latinFont(10, true));
}

void note(QPainter& p, const Rec& a) {
    roundBox(p, inset(a.rect(), 0.5), 5, QColor(0x13, 0x15, 0x1a), kCardBorder);
    drawLeft(p, a.x + 10, QRect(a.x, a.y + 6, a.w, 20), a.qtext(), kInk, songFont());
    // The caption carries several lines in one field, divided by '|'. They start 30 below the top
    // and are 22 apart, so three lines lie at 30, 52 and 74 and the last ends at 94. The box does
    // not grow with them; its height comes from the record.
    const QStringList lines = a.qcaption().split(QLatin1Char('|'));
    int y = a.y + 30;
    for (const auto& line : lines) {
        drawLeft(p, a.x + 10, QRect(a.x, y, a.w, 20), line, kInkDim, songFont());
        y += 22;
    }
}

void chip(QPainter& p, const Rec& a) {
    const auto it = kLightColours.find(a.caption);
    // An unknown colour name gives a dim lamp and no name on the right, without a failure.
    const QColor c = it == kLightColours.end() ? kInkDim : it->second;
    roundBox(p, inset(a.rect(), 0.5), 5, QColor(0x13, 0x15, 0x1a), kCardBorder);
    const QPointF d(a.x + 18, a.rect().center().y() + 0.5);
    glow(p, d, 11, c, 150);
    dot(p, d, 5, c, c.lighter(140));
    drawLeft(p, a.x + 34, a.rect(), a.qtext(), kInk, songFont());
    const char* names[] = {"蓝色", "粉色", "红色", "紫色"};
    // The two lists run in parallel, so a colour has to be added at the same place in both. Gray
    // is in kLightColours but not here, and a gray chip would show no name.
    const std::vector<std::string> keys{"blue", "pink", "red", "purple"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == a.caption) {
            drawRight(p, a.x + a.w - 12, a.rect(), QString::fromUtf8(names[i]), kInkDim,
                      songFont());
        }
    }
}

void paintArt(QPainter& p, const std::vector<Rec>& art, const QRect& window,
              const WindowOutline* outline) {
    // Records are painted in the order of the section, and later ones cover earlier ones. That is
    // why run insists on the window as the first record of the frame's art: it fills the whole
    // body.
    for (const auto& a : art) {
        if (a.style == "window") {
            // The body follows window and outline, not the record's own rectangle. The page
            // sections are painted with a null outline, so a window record in them has no effect.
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
            // Dim texts end at the right edge of their rectangle, while the others are centred in
            // it.
            if (a.caption == "dim") {
                drawRight(p, a.x + a.w, a.rect(), a.qtext(), kInkDim, songFont());
            } else {
                drawCentred(p, a.rect(), a.qtext(), kInk, songFont());
            }
        } else if (a.style == "mouse") {
            // The margins keep the shell inside the record's rectangle. It is painted unlit, so
            // the red passed here does not show.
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

// ---------------------------------------------------------------------------------------------
// Output

bool save(const QImage& img, const QString& dir, const char* name, const char* format,
          int quality = 95) {
    QImageWriter w(dir + QLatin1Char('/') + QString::fromUtf8(name), format);
    // A quality of 0 leaves the writer's own setting alone, which run uses for the bitmap mask.
    // The JPEG masks are saved at 100 because compression would blur the edge between black and
    // white.
    if (quality > 0) {
        w.setQuality(quality);
    }
    if (!w.write(img)) {
        // The failure is recorded here, so callers can ignore the result and go on with the next
        // image; run still ends with an error.
        fail(std::string("cannot write ") + name + ": " + w.errorString().toStdString());
        return false;
    }
    return true;
}

struct Layouts {
    rivelo::ini::Document main, advanced, color, warning;
    // These lists have a fixed length, so an area is found at its own number. The art lists and
    // panels below end at their first missing key.
    std::vector<Rec> mainAreas, advancedAreas, colorAreas, warningAreas;
    std::vector<Rec> frameArt, mainArt, advancedArt, colorArt, warningArt, panels;
    // Places of the controls on the advanced page, already turned into position and size.
    std::vector<Rec> controls;
};

// Reads the four layout files and their sections. A record missing from the controls is reported
// through fail, and painting continues with an empty one.
Layouts readLayouts(const std::string& src) {
    Layouts l;
    l.main = rivelo::ini::Document::load(src + "/skin_main.ini");
    l.advanced = rivelo::ini::Document::load(src + "/skin_advance.ini");
    l.color = rivelo::ini::Document::load(src + "/skin_color.ini");
    l.warning = rivelo::ini::Document::load(src + "/LBWarning.ini");
    l.mainAreas = readSection(l.main, rivelo::kAreaSection, rivelo::kMainAreaCount);
    l.advancedAreas = readSection(l.advanced, rivelo::kAreaSection, rivelo::kAdvancedAreaCount);
    l.colorAreas = readSection(l.color, rivelo::kAreaSection, rivelo::kColorAreaCount);
    l.warningAreas = readSection(l.warning, rivelo::kAreaSection, rivelo::kWarningAreaCount);
    l.frameArt = readSection(l.main, "FRAME_ART");
    l.mainArt = readSection(l.main, "ART");
    l.panels = readSection(l.main, "PANELS");
    l.advancedArt = readSection(l.advanced, "ART");
    l.colorArt = readSection(l.color, "ART");
    l.warningArt = readSection(l.warning, "ART");
    // Control rectangles: left, top, right, bottom.
    for (const auto& [section, key] :
         std::vector<std::pair<std::string_view, int>>{{rivelo::kEditSection, 3},
                                                       {rivelo::kEditSection, 4},
                                                       {rivelo::kMacroDisplaySection, 1},
                                                       {rivelo::kMacroDisplaySection, 2}}) {
        Rec r = readKey(l.advanced, section, key);
        // The size fields hold right and bottom until here. A record with left 20 and right 220
        // becomes 200 wide, which rect() and controlFrame need.
        r.w -= r.x;
        r.h -= r.y;
        l.controls.push_back(r);
    }
    return l;
}

// The program's own reading of the layout, so the shipped files are checked the way they are
// used: any message fails the build.
class CollectingUi final : public rivelo::UiHost {
public:
    // A message that the program would show to its user becomes a failed run here.
    void messageBox(const std::string& text) override { fail("layout: " + text); }
    void invalidate() override {}
    // Runs the function at once on the calling thread, as the generator has no event loop to pass
    // it to.
    void runOnUi(std::function<void()> fn) override { fn(); }
};

void checkWithProgramReader(const std::string& src) {
    CollectingUi ui;
    rivelo::SkinSet skin;
    // The warning layout is tried only when the first one could be read, so a fault in the main
    // layout can hide one in the dialog until the first is mended.
    if (!rivelo::loadSkinLayout(skin, src, ui) || !rivelo::loadWarningLayout(skin, src, ui)) {
        fail("the program cannot read the layout files");
    }
}

// Chooses the layers renderPage puts over the frame, which the three pages share.
enum class Page { Main, Advanced, Color };

QImage renderPage(const Layouts& l, Page page, Look look, const WindowOutline& outline,
                  const QImage& mask, const char* swatchColour = nullptr) {
    const QRect window(0, 0, mask.width(), mask.height());
    QImage face(window.size(), QImage::Format_RGB32);
    // A new QImage has undefined contents, so it is filled before anything is painted. The base
    // colour stays where the window's shape does not reach.
    face.fill(kBase);
    QPainter p(&face);
    paintArt(p, l.frameArt, window, &outline);
    // The frame's areas live in the main page's list, up to kFrameLast, and are painted under each
    // page. The main page later continues with the next area.
    paintAreas(p, l.mainAreas, look, 0, rivelo::main_area::kFrameLast);
    switch (page) {
    case Page::Main: {
        paintArt(p, l.mainArt, window, nullptr);
        // Slider tracks run under the five stops of each level.
        for (int level = 0; level < rivelo::kDpiLevels; ++level) {
            QRect span;
            for (int s = 0; s < rivelo::kDpiStops; ++s) {
                // Five stops follow one another for each level, beginning at area 45: stop 3 of
                // level 2 is area 45 + 10 + 3 = 58. Uniting their rectangles gives the span of the
                // track.
                span |= l.mainAreas[static_cast<std::size_t>(45 + 5 * level + s)].rect();
            }
            sliderTrack(p, span);
        }
        paintAreas(p, l.mainAreas, look, rivelo::main_area::kFrameLast + 1);
        break;
    }
    case Page::Advanced:
        paintArt(p, l.advancedArt, window, nullptr);
        // The frames come after the page's art, since a card painted later would cover them.
        for (const auto& c : l.controls) {
            controlFrame(p, c.rect());
        }
        paintAreas(p, l.advancedAreas, look);
        break;
    case Page::Color:
        paintArt(p, l.colorArt, window, nullptr);
        paintAreas(p, l.colorAreas, look);
        // The area has already painted its swatch in the colour of the look; this one goes over it
        // in the same rectangle. Gray is treated as light off.
        if (swatchColour != nullptr) {
            const auto& s = l.colorAreas[rivelo::color_area::kPreview];
            swatch(p, s.rect(), kLightColours.at(swatchColour),
                   std::string(swatchColour) != "gray");
        }
        break;
    }
    // Painting has to be finished here because paintRim changes the pixels through the image
    // itself. The rim comes last so that no card or area covers it.
    p.end();
    const QRect crest = outline.crest;
    const int W = face.width(), H = face.height();
    paintRim(face, mask, [&](int x, int y) {
        // A pixel counts as in a corner when it is within 44 of a side and of the top or bottom at
        // once, which takes in the cuts of 24 and 32.
        const bool corner = (x < 44 || x >= W - 44) && (y < 44 || y >= H - 44);
        const bool onCrest =
            y < crest.bottom() + 4 && x >= crest.left() - 12 && x <= crest.right() + 12;
        return corner || onCrest;
    });
    return face;
}

// The function menu panels: rows of height h, W wide, a closing line at the bottom.
QImage renderMenu(int W, int h, int bands, int functionRows, Look look) {
    // One row more than the bands need is kept for the closing line, so run adds 1 to the heights
    // of the masks too.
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
        // For the function menu, with 6 function rows, this gives arrows to bands 6 to 9.
        if (functionRows > 0 && i >= functionRows && i < 10) {
            chevron(p, QPointF(W - 14, band.center().y() + 0.5), kInkDim);
            p.save();
            p.translate(W - 14, band.center().y() + 0.5);
            // The turn moves the chevron's tip from (0, 2) to (2, 0), so the arrow points right.
            // Translating first makes the turn happen around the arrow's own centre.
            p.rotate(-90);
            p.fillRect(QRectF(-6, -6, 12, 12),
                       look == Normal
                           ? QColor(0x18, 0x1b, 0x21)
                           : (look == Over ? QColor(0x2b, 0x2e, 0x36) : QColor(0x33, 0x11, 0x15)));
            chevron(p, QPointF(0, 0), look == Normal ? kInkDim : Qt::white);
            p.restore();
        }
    }
    p.fillRect(QRect(0, H - 1, W, 1), kOutline);
    p.fillRect(QRect(0, 0, 1, H), kOutline);
    p.fillRect(QRect(W - 1, 0, 1, H), kOutline);
    p.end();
    return img;
}

QImage renderWarning(const Layouts& l, Look look, const QImage& mask) {
    // The image takes the mask's size, so the mask has to be made from the dialog's record first,
    // as run does.
    QImage face(mask.size(), QImage::Format_RGB32);
    face.fill(kBase);
    QPainter p(&face);
    const QRect r = face.rect();
    p.fillRect(r, vertical(r, QColor(0x1c, 0x1f, 0x26), QColor(0x12, 0x14, 0x18)));
    for (const auto& a : l.warningArt) {
        // A wrong kind is reported and skipped, and the buttons and the rim are still painted.
        if (a.style != "dialog") {
            fail("unknown art kind '" + a.style + "' of the warning dialog");
            continue;
        }
        const QRect title(a.x, a.y, a.w, 40);
        p.fillRect(title, vertical(title, kHeaderTop, kHeaderBottom));
        p.fillRect(QRect(a.x, a.y + 40, a.w, 1), QColor(0x2a, 0x2e, 0x37));
        // Warning sign.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // The sign's triangle and exclamation mark are offsets from this point, so moving it moves
        // the whole sign.
        const QPointF t(a.x + 30, a.y + 21);
        QPolygonF tri({t + QPointF(0, -10), t + QPointF(11, 9), t + QPointF(-11, 9)});
        p.setPen(QPen(QColor(0xff, 0xb0, 0x20), 1.2));
        p.setBrush(QColor(0xf5, 0xa6, 0x1a));
        p.drawPolygon(tri);
        p.setPen(QPen(QColor(0x20, 0x14, 0x00), 2.0));
        p.drawLine(t + QPointF(0, -4), t + QPointF(0, 3));
        p.drawPoint(t + QPointF(0, 6.5));
        p.restore();
        drawLeft(p, a.x + 48, title, a.qtext(), kInk, songFont());
        p.fillRect(QRect(a.x + 20, a.y + 100, a.w - 40, 1), kLine);
    }
    paintAreas(p, l.warningAreas, look);
    p.end();
    // The dialog's rim follows its mask, red along its two cut corners.
    const int W = r.width(), H = r.height();
    paintRim(face, mask,
             [&](int x, int y) { return (x < 28 && y < 28) || (x >= W - 28 && y >= H - 28); });
    return face;
}

// The points go clockwise from the top edge. A rectangle of 380 by 160 with cuts of 16 and 6
// starts (16, 0), (374, 0), (380, 6), (380, 144). The position of r is not used, so the shape fits
// a mask that starts at (0, 0).
QPolygon chamferedRect(const QRect& r, int big, int small) {
    const int W = r.width(), H = r.height();
    return QPolygon({QPoint(big, 0), QPoint(W - small, 0), QPoint(W, small), QPoint(W, H - big),
                     QPoint(W - big, H), QPoint(small, H), QPoint(0, H - small), QPoint(0, big)});
}

// Checks the layout, derives the window's shape and mask, then writes the images in turn. A fault
// along the way does not stop the work, except a missing window record, without which there is no
// size to paint in.
int run(const std::string& src, const QString& out) {
    // A failed check sets g_failed and the images are still rendered.
    checkWithProgramReader(src);
    const Layouts l = readLayouts(src);
    if (l.frameArt.empty() || l.frameArt[0].style != "window") {
        fail("skin_main.ini [FRAME_ART] must start with the window");
        return 1;
    }
    QDir().mkpath(out);
    const Rec& win = l.frameArt[0];
    // The tabs are consecutive areas, and the union of their rectangles decides where the crest
    // goes.
    QRect tabs;
    for (int i = rivelo::main_area::kMainTab; i <= rivelo::main_area::kColorTab; ++i) {
        tabs |= l.mainAreas[static_cast<std::size_t>(i)].rect();
    }
    const WindowOutline outline = windowOutline(win.rect(), tabs);
    // The one mask is both saved for the program and used for the rim of each page, so the painted
    // edge and the cut come from the same pixels.
    const QImage mask = outlineMask(win.rect().size(), outline.polygon);
    save(mask, out, "main_mask.jpg", "jpg", 100);

    // Indexed by Look, so the order has to match the enum.
    const char* looks[] = {"normal", "over", "down"};
    for (int look = Normal; look <= Down; ++look) {
        const auto lk = static_cast<Look>(look);
        save(renderPage(l, Page::Main, lk, outline, mask), out,
             (std::string("main_") + looks[look] + ".jpg").c_str(), "jpg");
        save(renderPage(l, Page::Advanced, lk, outline, mask), out,
             (std::string("advanced_") + looks[look] + ".jpg").c_str(), "jpg");
    }
    save(renderPage(l, Page::Color, Normal, outline, mask), out, "color_normal_pink.jpg", "jpg");
    save(renderPage(l, Page::Color, Over, outline, mask), out, "color_over_red.jpg", "jpg");
    save(renderPage(l, Page::Color, Down, outline, mask), out, "color_down_purple.jpg", "jpg");
    // The gray and blue versions are both painted in the resting look and differ from it just in
    // the swatch, including the one saved as color_over_blue.jpg.
    save(renderPage(l, Page::Color, Normal, outline, mask, "gray"), out, "color_normal_gray.jpg",
         "jpg");
    save(renderPage(l, Page::Color, Normal, outline, mask, "blue"), out, "color_over_blue.jpg",
         "jpg");

    // The slider knob: a resting stop with the knob over it. Every stop has the same size.
    const Rec& first = l.mainAreas[46];
    for (int i = 45; i <= 64; ++i) {
        const auto& s = l.mainAreas[static_cast<std::size_t>(i)];
        if (s.w != first.w || s.h != first.h) {
            fail("slider stop " + std::to_string(i) + " differs in size from the others");
        }
    }
    {
        const QImage normal = renderPage(l, Page::Main, Normal, outline, mask);
        // The copy brings along the track and the resting line behind the knob, so the image needs
        // no transparency. Its coordinates start at (0, 0), and the knob is therefore placed by
        // slider.rect().
        QImage slider = normal.copy(first.rect());
        QPainter p(&slider);
        knob(p, slider.rect());
        p.end();
        save(slider, out, "dpi_slider.jpg", "jpg");
    }

    // Function menu panels.
    int menuW = 140, menuH = 28, subW = 140, subH = 28;
    for (const auto& pnl : l.panels) {
        if (pnl.style == "menu") {
            menuW = pnl.w;
            menuH = pnl.h;
        } else if (pnl.style == "submenu") {
            subW = pnl.w;
            subH = pnl.h;
        }
    }
    QImage menuMask(menuW, rivelo::kMenuRows * menuH + 1, QImage::Format_RGB32);
    // A fully black mask makes the whole rectangle part of the window, since menus have no cut
    // corners. Its height must match what renderMenu returns: 28 high rows give 281 for 10 bands
    // and 337 for 12.
    menuMask.fill(Qt::black);
    save(menuMask, out, "menu_mask.jpg", "jpg", 100);
    QImage subMask(subW, 12 * subH + 1, QImage::Format_RGB32);
    subMask.fill(Qt::black);
    save(subMask, out, "advanced menu_mask.jpg", "jpg", 100);
    for (int look = Normal; look <= Down; ++look) {
        // The menu has 6 function rows followed by 4 categories with arrows. The sub-menu passes
        // 0, so its 12 rows get none.
        save(renderMenu(menuW, menuH, 10, 6, static_cast<Look>(look)), out,
             (std::string("menu_") + looks[look] + ".jpg").c_str(), "jpg");
        save(renderMenu(subW, subH, 12, 0, static_cast<Look>(look)), out,
             (std::string("advanced menu_") + looks[look] + ".jpg").c_str(), "jpg");
    }

    // Warning dialog: its size is the dialog art's.
    QRect dialog(0, 0, 380, 160);
    for (const auto& a : l.warningArt) {
        dialog = a.rect();
    }
    QImage wmask(dialog.size(), QImage::Format_RGB32);
    wmask.fill(Qt::white);
    {
        QPainter p(&wmask);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        // The larger cuts fall on the top left and bottom right, the corners renderWarning accents
        // in red.
        p.drawPolygon(chamferedRect(dialog, 16, 6));
    }
    save(wmask, out, "warning_mask.bmp", "bmp", 0);
    // The dialog gets a resting and a pointed-at image; no pressed one is written.
    save(renderWarning(l, Normal, wmask), out, "warning_normal.jpg", "jpg");
    save(renderWarning(l, Over, wmask), out, "warning_over.jpg", "jpg");
    // A recorded failure gives 1 even though the images may have been written, so a build that
    // calls the tool stops on it.
    return g_failed ? 1 : 0;
}

} // namespace

// Returns 2 for wrong arguments, 1 when something failed and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rivelo-skingen SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    // Qt picks its platform when the application object is made, so the variable has to be set
    // before that. Offscreen lets the tool run without a display, and a value set by the user is
    // respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Fonts and text painting need this object, so it has to exist before run and outlive it.
    QGuiApplication app(argc, argv);
    const int rc = run(argv[1], QString::fromLocal8Bit(argv[2]));
    if (rc != 0) {
        std::fprintf(stderr, "rivelo-skingen: the skin was not rendered completely\n");
    }
    return rc;
}
