#include "painting/compose_frame.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <array>
#include <cstring>

namespace rivelo {

namespace {

constexpr int kFarAway = 1 << 20;

// The size of a frame: the mask's, or the normal image's of view v when the mask gave none.
QSize frameSize(const SkinSet& skin, SkinImageCache& images, View v) {
    if (skin.maskWidth > 0 && skin.maskHeight > 0) {
        return {skin.maskWidth, skin.maskHeight};
    }
    const QImage normal = images.image(frameImageName(viewFromCell(v), FrameImage::Normal));
    return normal.isNull() ? QSize(0, 0) : normal.size();
}

} // namespace

QStringList songFamilies() {
    // Naming the Song faces explicitly keeps the font substitution from handing out a sans face
    // instead.
    return {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
            QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW")};
}

QStringList skinFontFamilies(TextLanguage language, bool latinInstalled) {
    if (language == TextLanguage::Chinese) {
        return songFamilies();
    }
    QString latin = QString::fromUtf8(kLatinFamily);
    if (!latinInstalled) {
        // The family fontconfig resolves "sans-serif" to on this machine.
        QFont sans(QStringLiteral("sans-serif"));
        sans.setStyleHint(QFont::SansSerif);
        latin = QFontInfo(sans).family();
    }
    // Latin glyphs from the sans face; characters it lacks (Chinese ones) from the Song face.
    QStringList families{latin};
    families << songFamilies();
    return families;
}

QFont skinFont(int dpi, TextLanguage language) {
    static const bool latinInstalled = QFontDatabase::hasFamily(QString::fromUtf8(kLatinFamily));
    QFont f;
    f.setFamilies(skinFontFamilies(language, latinInstalled));
    f.setPixelSize(language == TextLanguage::Chinese ? skinFontPixels(dpi) : latinFontPixels(dpi));
    if (language == TextLanguage::Chinese) {
        f.setStyleStrategy(QFont::NoAntialias);
    } else {
        f.setStyleHint(QFont::SansSerif);
    }
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

void copyImageRect(QImage& canvas, const QImage& from, const QRect& src, const QPoint& dest) {
    if (from.isNull() || canvas.isNull() || src.isEmpty()) {
        return;
    }
    QRect s = src & from.rect();
    if (s.isEmpty()) {
        return;
    }
    QRect d(dest + (s.topLeft() - src.topLeft()), s.size());
    const QRect clipped = d & canvas.rect();
    if (clipped.isEmpty()) {
        return;
    }
    s = QRect(s.topLeft() + (clipped.topLeft() - d.topLeft()), clipped.size());
    const auto bytes = static_cast<std::size_t>(clipped.width()) * 4;
    for (int row = 0; row < clipped.height(); ++row) {
        const uchar* in =
            from.constScanLine(s.top() + row) + static_cast<std::ptrdiff_t>(s.left()) * 4;
        uchar* out =
            canvas.scanLine(clipped.top() + row) + static_cast<std::ptrdiff_t>(clipped.left()) * 4;
        std::memcpy(out, in, bytes);
    }
}

void drawSkinText(QImage& canvas, const QFont& font, const QString& text, QPoint topLeft,
                  const QColor& colour) {
    QPainter p(&canvas);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(topLeft.x(), topLeft.y() + QFontMetrics(font, &canvas).ascent(), text);
}

void keepOnlyLookAreas(SkinImageCache& images, const SkinSet& skin) {
    for (const View v : {MainView, AdvancedView, ColorView}) {
        std::vector<QRect> rects;
        for (const SkinArea& a : lookAreas(v, skin)) {
            rects.emplace_back(a.x, a.y, a.width, a.height);
        }
        images.keepAreasOnly(frameImageName(v, FrameImage::Over), rects);
        images.keepAreasOnly(frameImageName(v, FrameImage::Down), rects);
    }
}

std::vector<std::string_view> frameImageNames(View v) {
    std::vector<std::string_view> names;
    for (int i = 0; i < kFrameImageCount; ++i) {
        names.push_back(frameImageName(v, static_cast<FrameImage>(i)));
    }
    return names;
}

void paintFrame(QPainter& p, const QSize& size, View v, const FrameSources& src, SkinSet& skin,
                SkinImageCache& images, FramePlan& plan) {
    planFrame(v, src, skin, plan);
    v = plan.view;

    // The normal look under everything; black where it has no pixels.
    const QImage normal = images.image(frameImageName(v, FrameImage::Normal));
    if (normal.isNull() || normal.size() != size) {
        p.fillRect(QRect(QPoint(0, 0), size), Qt::black);
    }
    if (!normal.isNull()) {
        p.drawImage(QPoint(0, 0), normal, normal.rect() & QRect(QPoint(0, 0), size));
    }
    // Every other image is read when a copy needs it, so the look under the pointer is first
    // decoded when the pointer comes. Decoding at every paint (the baseline) reads the view's
    // three looks once for every frame, as a window that keeps nothing would.
    const bool decodeEachTime = images.mode() == SkinImageCache::Mode::DecodeEachTime;
    std::array<QImage, kFrameImageCount> whole;
    std::array<bool, kFrameImageCount> read{};
    const auto partOf = [&](FrameImage i, const QRect& area) -> SkinImageCache::Part {
        if (!decodeEachTime) {
            return images.part(frameImageName(v, i), area);
        }
        const auto n = static_cast<std::size_t>(i);
        if (!read[n]) {
            whole[n] = images.image(frameImageName(v, i));
            read[n] = true;
        }
        return {whole[n], QPoint(0, 0)};
    };
    if (decodeEachTime) {
        partOf(FrameImage::Over, {});
        partOf(FrameImage::Down, {});
    }
    const QRect canvas(QPoint(0, 0), size);
    for (const auto& c : plan.copies) {
        const QRect area(c.srcX, c.srcY, c.width, c.height);
        const SkinImageCache::Part part = partOf(c.image, area);
        if (part.image.isNull() || area.isEmpty()) {
            continue;
        }
        // Unscaled; the parts outside the image or the canvas are left out.
        const QRect from = area.translated(-part.origin) & part.image.rect();
        const QPoint to =
            QPoint(c.destX, c.destY) + (from.topLeft() + part.origin - area.topLeft());
        const QRect onto = QRect(to, from.size()) & canvas;
        if (!onto.isEmpty()) {
            p.drawImage(onto.topLeft(), part.image,
                        QRect(from.topLeft() + (onto.topLeft() - to), onto.size()));
        }
    }

    const QFont font = skinFont();
    p.setFont(font);
    const QFontMetrics fm(font, p.device());
    const int ascent = fm.ascent();
    const int height = fm.height();
    for (auto& t : plan.texts) {
        QString s = QString::fromStdString(t.text);
        const bool status = t.align == TextAlign::StatusLine;
        if (status) {
            // Cut to the room right of the lamp in this font; the plan keeps what is drawn.
            s = fm.elidedText(s, Qt::ElideRight, statusTextRoom(t.area));
            t.text = s.toStdString();
        }
        const auto pos = placeText(t.area, t.align, fm.horizontalAdvance(s), height);
        if (s.isEmpty() || pos.x < -kFarAway || pos.x > kFarAway || pos.y < -kFarAway ||
            pos.y > kFarAway) {
            continue; // nothing to draw, or nowhere near the canvas
        }
        p.setPen(toQColor(t.colour));
        if (status) {
            // Nothing of the status line lands outside its area.
            p.save();
            p.setClipRect(QRect(t.area.x, t.area.y, t.area.width, t.area.height),
                          p.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
            p.drawText(pos.x, pos.y + ascent, s);
            p.restore();
        } else {
            p.drawText(pos.x, pos.y + ascent, s);
        }
    }
}

QImage composeFrame(View v, const FrameSources& src, SkinSet& skin, SkinImageCache& images,
                    FramePlan& plan) {
    const QSize size = frameSize(skin, images, v);
    QImage canvas(size, QImage::Format_RGB32);
    if (canvas.isNull()) {
        planFrame(v, src, skin, plan);
        return canvas;
    }
    QPainter p(&canvas);
    paintFrame(p, size, v, src, skin, images, plan);
    p.end();
    return canvas;
}

QImage ComposeFrame(View v, const FrameSources& src, SkinSet& skin, SkinImageCache& images) {
    FramePlan plan;
    return composeFrame(v, src, skin, images, plan);
}

} // namespace rivelo
