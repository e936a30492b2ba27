#include "app/compose_frame.h"

#include <QFontMetrics>
#include <QPainter>

#include <array>
#include <cstring>

namespace rivelo {

namespace {
constexpr int kFarAway = 1 << 20;
}

QFont skinFont(int dpi) {
    QFont f;
    // "SimSun" first where it is installed; otherwise the Song face that Linux ships. Naming it
    // explicitly keeps the font substitution from handing out a sans face instead.
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("NSimSun"),
                   QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW")});
    f.setPixelSize(skinFontPixels(dpi));
    f.setStyleStrategy(QFont::NoAntialias);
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

std::vector<std::string_view> frameImageNames(View v) {
    std::vector<std::string_view> names;
    for (int i = 0; i < kFrameImageCount; ++i) {
        names.push_back(frameImageName(v, static_cast<FrameImage>(i)));
    }
    return names;
}

QImage composeFrame(View v, const FrameSources& src, SkinSet& skin, SkinImageCache& images,
                    FramePlan& plan) {
    planFrame(v, src, skin, plan);
    v = plan.view;

    std::array<QImage, kFrameImageCount> img;
    std::array<bool, kFrameImageCount> read{};
    auto get = [&](FrameImage i) -> const QImage& {
        const auto n = static_cast<std::size_t>(i);
        if (!read[n]) {
            img[n] = images.image(frameImageName(v, i));
            read[n] = true;
        }
        return img[n];
    };
    // Every image is read when a copy needs it, so the look under the pointer is first decoded
    // when the pointer comes. Decoding at every paint (the baseline) reads the view's three looks
    // for every frame, as a window that keeps nothing would.
    const QImage& normal = get(FrameImage::Normal);
    if (images.mode() == SkinImageCache::Mode::DecodeEachTime) {
        get(FrameImage::Over);
        get(FrameImage::Down);
    }

    int w = skin.maskWidth;
    int h = skin.maskHeight;
    if (w <= 0 || h <= 0) {
        w = normal.isNull() ? 0 : normal.width();
        h = normal.isNull() ? 0 : normal.height();
    }
    QImage canvas;
    if (!normal.isNull() && normal.width() == w && normal.height() == h) {
        canvas = normal.copy();
    } else {
        canvas = QImage(w, h, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        copyImageRect(canvas, normal, normal.rect(), QPoint(0, 0));
    }
    if (canvas.isNull()) {
        return canvas;
    }

    for (const auto& c : plan.copies) {
        copyImageRect(canvas, get(c.image), QRect(c.srcX, c.srcY, c.width, c.height),
                      QPoint(c.destX, c.destY));
    }

    const QFont font = skinFont();
    QPainter p(&canvas);
    p.setFont(font);
    const QFontMetrics fm(font, &canvas);
    const int ascent = fm.ascent();
    const int height = fm.height();
    for (const auto& t : plan.texts) {
        const QString s = QString::fromStdString(t.text);
        const auto pos = placeText(t.area, t.align, fm.horizontalAdvance(s), height);
        if (pos.x < -kFarAway || pos.x > kFarAway || pos.y < -kFarAway || pos.y > kFarAway) {
            continue; // nowhere near the canvas
        }
        p.setPen(toQColor(t.colour));
        p.drawText(pos.x, pos.y + ascent, s);
    }
    p.end();
    return canvas;
}

QImage ComposeFrame(View v, const FrameSources& src, SkinSet& skin, SkinImageCache& images) {
    FramePlan plan;
    return composeFrame(v, src, skin, images, plan);
}

} // namespace rivelo
