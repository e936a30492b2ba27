/*
 * Composes one page image in layers, each covering what lies below it: base colour, frame, page
 * art, the page's areas, and the rim last. The frame's areas are the first records of the main
 * page's list, up to kFrameLast, and are painted for each of the three pages. The mask gives the
 * image its size, and it has to come from the same outline that is passed in.
 */
#include "tools/skingen/pages.h"

#include "settings/profile_settings.h"
#include "skin/skin_set.h"
#include "tools/skingen/areas.h"
#include "tools/skingen/art.h"
#include "tools/skingen/mouse.h"
#include "tools/skingen/palette.h"

#include <QPainter>
#include <QRect>

#include <cstddef>
#include <string>

namespace rivelo::skingen {

QImage renderPage(const Layouts& l, Page page, Look look, const WindowOutline& outline,
                  const QImage& mask, const char* swatchColour) {
    const QRect window(0, 0, mask.width(), mask.height());
    QImage face(window.size(), QImage::Format_RGB32);
    face.fill(kBase);
    QPainter p(&face);
    paintArt(p, l.frameArt, window, &outline);
    paintAreas(p, l.mainAreas, look, 0, main_area::kFrameLast);
    switch (page) {
    case Page::Main: {
        paintArt(p, l.mainArt, window, nullptr);
        // Slider tracks run under the five stops of each level.
        for (int level = 0; level < kDpiLevels; ++level) {
            const int first = main_area::kSliderFirst + kDpiStops * level;
            QRect span;
            for (int s = 0; s < kDpiStops; ++s) {
                // Uniting with the null rectangle returns the other operand, so span starts as the
                // first stop's rectangle.
                span |= l.mainAreas[static_cast<std::size_t>(first + s)].rect();
            }
            sliderTrack(p, span);
        }
        paintAreas(p, l.mainAreas, look, main_area::kFrameLast + 1);
        break;
    }
    case Page::Advanced:
        paintArt(p, l.advancedArt, window, nullptr);
        for (const auto& c : l.controls) {
            controlFrame(p, c.rect());
        }
        paintAreas(p, l.advancedAreas, look);
        break;
    case Page::Color:
        paintArt(p, l.colorArt, window, nullptr);
        paintAreas(p, l.colorAreas, look);
        if (swatchColour != nullptr) {
            const auto& s = l.colorAreas[color_area::kPreview];
            // at() throws for a name that is not in kLightColours.
            swatch(p, s.rect(), kLightColours.at(swatchColour),
                   std::string(swatchColour) != "gray");
        }
        break;
    }
    // The painter has to let go of the image before paintRim writes its pixels directly.
    p.end();
    const QRect crest = outline.crest;
    const int W = face.width(), H = face.height();
    paintRim(face, mask, [&](int x, int y) {
        const bool corner = (x < 44 || x >= W - 44) && (y < 44 || y >= H - 44);
        // A crest 8 high has bottom() 7, so the red reaches down to row 10.
        const bool onCrest =
            y < crest.bottom() + 4 && x >= crest.left() - 12 && x <= crest.right() + 12;
        return corner || onCrest;
    });
    return face;
}

} // namespace rivelo::skingen
