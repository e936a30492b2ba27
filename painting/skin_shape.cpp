#include "painting/skin_shape.h"

#include "painting/skin_images.h"
#include "settings/profile_file.h"

#include <algorithm>
#include <vector>

namespace rivelo {

QRegion regionFromMaskShape(const MaskShape& shape) {
    // Bands of identical rows, runs sorted and never touching, bands in ascending order: the
    // banded form a region is made of, so it is handed over in one call.
    std::vector<QRect> rects;
    for (const auto& band : shape.bands) {
        for (const auto& run : band.runs) {
            rects.emplace_back(run.begin, band.top, run.end - run.begin, band.height);
        }
    }
    QRegion region;
    if (!rects.empty()) {
        region.setRects(rects.data(), static_cast<int>(rects.size()));
    }
    return region;
}

QRegion regionFromMask(const QImage& mask) {
    if (mask.isNull()) {
        return {};
    }
    const QImage rgb =
        mask.format() == QImage::Format_RGB32 ? mask : mask.convertToFormat(QImage::Format_RGB32);
    const auto* bits = reinterpret_cast<const std::uint32_t*>(rgb.constBits());
    const auto stride = static_cast<std::int32_t>(rgb.bytesPerLine() / 4);
    return regionFromMaskShape(maskShapeFromPixels(bits, rgb.width(), rgb.height(), stride));
}

QRect controlRect(const SkinRect& r) {
    const std::int64_t l = std::min(r.left, r.right);
    const std::int64_t t = std::min(r.top, r.bottom);
    const std::int64_t w = std::max(r.left, r.right) - l;
    const std::int64_t h = std::max(r.top, r.bottom) - t;
    static constexpr std::int64_t kMax =
        1 << 28; // far beyond any window; keeps QRect arithmetic safe
    auto bound = [](std::int64_t v) { return static_cast<int>(std::clamp(v, -kMax, kMax)); };
    return QRect(bound(l), bound(t), bound(std::min(w, kMax)), bound(std::min(h, kMax)));
}

QRegion advancedRepaintRegionFor(const QRegion& windowShape, const SkinSet& skin) {
    QRegion r = windowShape;
    for (const SkinRect* c : {&skin.macroNameRect, &skin.stepListRect, &skin.macroListRect}) {
        const QRect rect = controlRect(*c);
        if (!rect.isEmpty()) {
            r = r.xored(QRegion(rect));
        }
    }
    return r;
}

WindowShape buildWindowShape(SkinSet& skin, const QString& maskPath,
                             const QString& fallbackImagePath) {
    return buildWindowShape(skin, decodeSkinImage(maskPath), maskPath, fallbackImagePath);
}

WindowShape buildWindowShape(SkinSet& skin, const QImage& mask, const QString& maskPath,
                             const QString& fallbackImagePath) {
    WindowShape out;
    if (!mask.isNull()) {
        skin.maskWidth = mask.width();
        skin.maskHeight = mask.height();
        out.windowShape = regionFromMask(mask);
        out.fromMask = true;
    } else {
        // Without its outline the window is still usable as a plain rectangle of the painted
        // size; the user is told which file is at fault.
        const QImage face = decodeSkinImage(fallbackImagePath);
        skin.maskWidth = face.isNull() ? 0 : face.width();
        skin.maskHeight = face.isNull() ? 0 : face.height();
        if (!face.isNull()) {
            out.windowShape = QRegion(0, 0, skin.maskWidth, skin.maskHeight);
        }
        out.problem = QString::fromUtf8(kMsgFileMissing) + QLatin1Char('\n') + maskPath;
    }
    out.advancedRepaintRegion = advancedRepaintRegionFor(out.windowShape, skin);
    return out;
}

} // namespace rivelo
