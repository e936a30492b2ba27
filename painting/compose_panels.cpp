/*
 * Draws the two function menu panels and the warning dialog into images of their own, and works
 * out the sizes and the outline they need. A compose function first settles the size, then
 * canvasFrom lays the resting face, copyBand adds the part under the pointer, and the labels are
 * painted last so that no band covers them. Geometry and drawing go through the same size
 * functions, so a picture matches the size reported for the same skin and labels. Nothing is kept
 * here between calls; the images come from the cache passed in.
 */
#include "painting/compose_panels.h"

#include "painting/compose_frame.h"
#include "painting/skin_shape.h"
#include "skin/skin_frame.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace rivelo {

namespace {

// The plain look of a panel or dialog whose skin images are missing.
constexpr Rgb kPlainFace{34, 38, 46};
constexpr Rgb kPlainOver{62, 70, 86};
constexpr Rgb kPlainDown{86, 98, 122};
// A plain panel's room beside its widest label, and above and below each label.
constexpr int kPlainSideRoom = 24;
constexpr int kPlainRowRoom = 12;
constexpr int kPlainMinWidth = 96;
// A plain warning dialog's margin around its areas.
constexpr int kPlainDialogMargin = 20;
// The most a plain dialog grows to, whatever its layout says.
constexpr std::int64_t kPlainDialogLargest = 2048;

// Gives a null image for a size of nothing, which the callers return instead of painting. The
// plain colour goes in first because a new QImage holds undefined pixels and the resting face may
// be missing or smaller than w x h.
QImage canvasFrom(const QImage& normal, int w, int h) {
    if (w <= 0 || h <= 0) {
        return {};
    }
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(toQColor(kPlainFace));
    copyImageRect(canvas, normal, normal.isNull() ? QRect() : normal.rect(), QPoint(0, 0));
    return canvas;
}

// Copies a band of the over or down image, or fills it plainly when that image is missing.
void copyBand(QImage& canvas, const QImage& from, const QRect& r, bool pressed) {
    // This painter ends before the function returns: composeRows and composeWarningDialog then
    // open their own on the same canvas, and an image can have only one active painter.
    if (from.isNull()) {
        QPainter p(&canvas);
        p.fillRect(r, toQColor(pressed ? kPlainDown : kPlainOver));
        return;
    }
    copyImageRect(canvas, from, r, r.topLeft());
}

// The geometry of a panel of `bands` row bands: from the mask, else from the resting face, else
// plain rows that fit the labels. A mask too short to hold its bands counts as missing.
PanelGeometry panelGeometry(SkinImageCache& images, std::string_view maskName,
                            std::string_view normalName, int bands,
                            const std::vector<std::string>& labels, int rows) {
    const auto fromImage = [&](const QImage& img) {
        PanelGeometry g;
        // The division drops the remainder: 125 pixels in 12 bands give a row height of 10, and 3
        // rows a panel 31 high. An image with fewer pixel rows than bands leaves rowHeight at 0,
        // which sends panelGeometry on to the next source.
        if (img.isNull() || img.height() / bands <= 0) {
            return g;
        }
        g.width = img.width();
        g.rowHeight = img.height() / bands;
        g.height = rows > 0 ? rows * g.rowHeight + 1 : 0;
        return g;
    };
    PanelGeometry g = fromImage(images.image(maskName));
    if (g.rowHeight > 0) {
        return g;
    }
    g = fromImage(images.image(normalName));
    if (g.rowHeight > 0) {
        return g;
    }
    const QFontMetrics fm(skinFont());
    int widest = 0;
    for (const auto& l : labels) {
        widest = std::max(widest, fm.horizontalAdvance(QString::fromStdString(l)));
    }
    // A widest label of 80 pixels gives 80 + 48 = 128; one of 30 would give 78, so the minimum of
    // 96 holds.
    g.width = std::max(kPlainMinWidth, widest + 2 * kPlainSideRoom);
    g.rowHeight = fm.height() + kPlainRowRoom;
    g.height = rows > 0 ? rows * g.rowHeight + 1 : 0;
    return g;
}

QImage composeRows(SkinImageCache& images, std::string_view normalName, std::string_view overName,
                   std::string_view downName, const PanelGeometry& g,
                   const std::vector<std::string>& labels, int hover, bool pressed) {
    QImage canvas = canvasFrom(images.image(normalName), g.width, g.height);
    if (canvas.isNull()) {
        return canvas;
    }
    // The band of the row under the pointer; with no row (255) it lies below the image.
    const qint64 top = static_cast<qint64>(g.rowHeight) * (static_cast<qint64>(hover) - 1);
    // Rows count from 1: with rows of 20 pixels, hover 3 gives top 40. A hover of 0 gives a
    // negative top and no band, and the 64-bit product cannot overflow for large values.
    if (top >= 0 && top < canvas.height()) {
        const QRect r(0, static_cast<int>(top), g.width, g.rowHeight);
        copyBand(canvas, images.image(pressed ? downName : overName), r & canvas.rect(), pressed);
    }
    const QFont font = skinFont();
    QPainter p(&canvas);
    p.setFont(font);
    const QFontMetrics fm(font, &canvas);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const QString s = QString::fromStdString(labels[i]);
        // An empty label leaves its row blank; the row number comes from the index, so later
        // labels stay in place.
        if (s.isEmpty()) {
            continue;
        }
        SkinArea a;
        a.x = 0;
        a.y = g.rowHeight * (row - 1);
        a.width = g.width;
        a.height = g.rowHeight;
        const auto pos = placeText(a, TextAlign::Centred, fm.horizontalAdvance(s), fm.height());
        p.setPen(toQColor(row == hover ? kHoverRed : kTextWhite));
        p.drawText(pos.x, pos.y + fm.ascent(), s);
    }
    return canvas;
}

} // namespace

// Works on the mask alone, with no fallback: a null one leaves every field 0. A mask 203 pixels
// high gives rows of 20 and a height of 201.
PanelGeometry menuPanelGeometry(const QImage& mask) {
    PanelGeometry g;
    if (mask.isNull()) {
        return g;
    }
    g.width = mask.width();
    g.rowHeight = mask.height() / kMenuRows;
    g.height = kMenuRows * g.rowHeight + 1;
    return g;
}

PanelGeometry subMenuGeometry(const QImage& mask, int rows) {
    PanelGeometry g;
    if (mask.isNull()) {
        return g;
    }
    g.width = mask.width();
    g.rowHeight = mask.height() / kSubMenuBands;
    g.height = rows > 0 ? rows * g.rowHeight + 1 : 0;
    return g;
}

// Entry 0 is skipped, so functionNames must hold at least kMenuRows + 1 entries.
std::vector<std::string> menuPanelLabels(const SkinSet& skin) {
    return {skin.functionNames.begin() + 1, skin.functionNames.begin() + 1 + kMenuRows};
}

PanelGeometry menuPanelGeometry(SkinImageCache& images, const SkinSet& skin) {
    return panelGeometry(images, skin_file::kMenuMask, skin_file::kMenuNormal, kMenuRows,
                         menuPanelLabels(skin), kMenuRows);
}

PanelGeometry subMenuGeometry(SkinImageCache& images, const std::vector<std::string>& labels) {
    return panelGeometry(images, skin_file::kSubMenuMask, skin_file::kSubMenuNormal, kSubMenuBands,
                         labels, static_cast<int>(labels.size()));
}

QImage composeMenuPanel(SkinImageCache& images, const SkinSet& skin, int hover, bool pressed) {
    return composeRows(images, skin_file::kMenuNormal, skin_file::kMenuOver, skin_file::kMenuDown,
                       menuPanelGeometry(images, skin), menuPanelLabels(skin), hover, pressed);
}

QImage composeSubMenuPanel(SkinImageCache& images, const std::vector<std::string>& labels,
                           int hover, bool pressed) {
    return composeRows(images, skin_file::kSubMenuNormal, skin_file::kSubMenuOver,
                       skin_file::kSubMenuDown, subMenuGeometry(images, labels), labels, hover,
                       pressed);
}

QSize warningDialogSize(SkinImageCache& images, const SkinSet& skin) {
    for (const auto name : {skin_file::kWarningMask, skin_file::kWarningNormal}) {
        const QImage img = images.image(name);
        if (!img.isNull()) {
            return img.size();
        }
    }
    int right = 0;
    int bottom = 0;
    for (const auto& a : skin.warningAreas) {
        // Summed in 64 bits, since two 32-bit values from the skin may overflow an int. An area at
        // -50 of size 30 has its edge at 0, and a huge one stops at 2048.
        const auto edge = [](std::int32_t at, std::int32_t size) {
            return static_cast<int>(
                std::clamp<std::int64_t>(std::int64_t{at} + size, 0, kPlainDialogLargest));
        };
        right = std::max(right, edge(a.x, a.width));
        bottom = std::max(bottom, edge(a.y, a.height));
    }
    // Areas reaching to 200 x 90 give 220 x 110; with no extent at all the dialog is 96 x 48.
    return {std::max(right + kPlainDialogMargin, kPlainMinWidth),
            std::max(bottom + kPlainDialogMargin, kPlainMinWidth / 2)};
}

QImage composeWarningDialog(SkinImageCache& images, const SkinSet& skin, int hover) {
    const QSize size = warningDialogSize(images, skin);
    QImage canvas =
        canvasFrom(images.image(skin_file::kWarningNormal), size.width(), size.height());
    if (canvas.isNull()) {
        return canvas;
    }
    // Hover 1 and 2 map to areas 0 and 1; other values highlight nothing and are kept from
    // becoming an index. The dialog has no pressed look, so copyBand is passed false.
    if (hover == 1 || hover == 2) {
        const auto& a = skin.warningAreas[static_cast<std::size_t>(hover - 1)];
        copyBand(canvas, images.image(skin_file::kWarningOver),
                 QRect(a.x, a.y, a.width, a.height) & canvas.rect(), false);
    }
    const QFont font = skinFont();
    QPainter p(&canvas);
    p.setFont(font);
    p.setPen(toQColor(kHoverRed));
    const QFontMetrics fm(font, &canvas);
    for (const auto& a : skin.warningAreas) {
        const QString s = QString::fromStdString(a.text);
        if (s.isEmpty()) {
            continue;
        }
        const auto pos = placeText(a, TextAlign::Centred, fm.horizontalAdvance(s), fm.height());
        p.drawText(pos.x, pos.y + fm.ascent(), s);
    }
    return canvas;
}

QRegion warningDialogShape(SkinImageCache& images) {
    return regionFromMask(images.image(skin_file::kWarningMask));
}

QRegion warningDialogOutline(SkinImageCache& images, const SkinSet& skin) {
    const QRegion shape = warningDialogShape(images);
    if (!shape.isEmpty()) {
        return shape;
    }
    // The same size composeWarningDialog uses, so the rectangle covers its picture exactly.
    return QRegion(QRect(QPoint(0, 0), warningDialogSize(images, skin)));
}

} // namespace rivelo
