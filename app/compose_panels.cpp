#include "app/compose_panels.h"

#include "app/compose_frame.h"
#include "app/skin_shape.h"
#include "skin/skin_frame.h"

#include <QFontMetrics>
#include <QPainter>

namespace rivelo {

namespace {

QImage canvasFrom(const QImage& normal, int w, int h) {
    if (w <= 0 || h <= 0) {
        return {};
    }
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    copyImageRect(canvas, normal, normal.isNull() ? QRect() : normal.rect(), QPoint(0, 0));
    return canvas;
}

QImage composeRows(SkinImageCache& images, std::string_view normalName, std::string_view overName,
                   std::string_view downName, const PanelGeometry& g,
                   const std::vector<std::string>& labels, int hover, bool pressed) {
    QImage canvas = canvasFrom(images.image(normalName), g.width, g.height);
    if (canvas.isNull()) {
        return canvas;
    }
    // The band of the row under the pointer; with no row (255) it lies below the image.
    const QImage band = images.image(pressed ? downName : overName);
    const qint64 top = static_cast<qint64>(g.rowHeight) * (static_cast<qint64>(hover) - 1);
    if (top >= 0 && top < canvas.height()) {
        const QRect r(0, static_cast<int>(top), g.width, g.rowHeight);
        copyImageRect(canvas, band, r, r.topLeft());
    }
    const QFont font = skinFont();
    QPainter p(&canvas);
    p.setFont(font);
    const QFontMetrics fm(font, &canvas);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const int row = static_cast<int>(i) + 1;
        const QString s = QString::fromStdString(labels[i]);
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

QImage composeMenuPanel(SkinImageCache& images, const SkinSet& skin, int hover, bool pressed) {
    const auto g = menuPanelGeometry(images.image(skin_file::kMenuMask));
    std::vector<std::string> labels(skin.functionNames.begin() + 1,
                                    skin.functionNames.begin() + 1 + kMenuRows);
    return composeRows(images, skin_file::kMenuNormal, skin_file::kMenuOver, skin_file::kMenuDown,
                       g, labels, hover, pressed);
}

QImage composeSubMenuPanel(SkinImageCache& images, const std::vector<std::string>& labels,
                           int hover, bool pressed) {
    const auto g =
        subMenuGeometry(images.image(skin_file::kSubMenuMask), static_cast<int>(labels.size()));
    return composeRows(images, skin_file::kSubMenuNormal, skin_file::kSubMenuOver,
                       skin_file::kSubMenuDown, g, labels, hover, pressed);
}

QImage composeWarningDialog(SkinImageCache& images, const SkinSet& skin, int hover) {
    const QImage mask = images.image(skin_file::kWarningMask);
    const QImage normal = images.image(skin_file::kWarningNormal);
    const QImage& sizeFrom = mask.isNull() ? normal : mask;
    QImage canvas = canvasFrom(normal, sizeFrom.width(), sizeFrom.height());
    if (canvas.isNull()) {
        return canvas;
    }
    if (hover == 1 || hover == 2) {
        const auto& a = skin.warningAreas[static_cast<std::size_t>(hover - 1)];
        copyImageRect(canvas, images.image(skin_file::kWarningOver),
                      QRect(a.x, a.y, a.width, a.height), QPoint(a.x, a.y));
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

} // namespace rivelo
