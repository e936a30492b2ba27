#pragma once
// One frame of the main window, painted from the skin images of the current view: straight onto
// the window, or onto an image for the tools and the checks.
#include "base/text_language.h"
#include "painting/skin_images.h"
#include "skin/skin_frame.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <string_view>
#include <vector>

namespace rivelo {

// The 10-point face of every text of the window, its controls, the panels and the popup menus,
// sized in pixels for a screen of dpi dots per inch. The Chinese face paints every text in the
// Song face ("宋体"), without smoothing, as the face's own bitmaps look at this size. The English
// face paints Latin text in kLatinFamily at kLatinFontPoints (smoothed), or fontconfig's sans
// where it is not installed, and keeps the Song face for the Chinese characters a text may hold
// (a macro's name).
QFont skinFont(int dpi = 96, TextLanguage language = windowLanguage());

// The sans face of the English face's Latin text (Debian's fonts-dejavu-core).
inline constexpr const char* kLatinFamily = "DejaVu Sans";
// Its size is a point below the Song face's (kSkinFontPoints): its letters are wider, and at 9
// points it looks the size of the Song face's Latin at 10.
inline constexpr int kLatinFontPoints = 9;
// The same in pixels for a screen of the given dots per inch, rounded as skinFontPixels.
constexpr int latinFontPixels(int dpi) {
    return (kLatinFontPoints * dpi + 36) / 72;
}
// The Song faces, best first: "SimSun" where it is installed, else the one Linux ships.
QStringList songFamilies();
// The families skinFont asks for, first choice first. latinInstalled: whether kLatinFamily is
// there; without it the English face asks for the family fontconfig gives for "sans-serif".
QStringList skinFontFamilies(TextLanguage language, bool latinInstalled);

inline QColor toQColor(Rgb c) {
    return QColor(c.r, c.g, c.b);
}

// Copies the rectangle src of image from onto canvas at dest, unscaled. Parts outside either
// image are left out; a null image or an empty rectangle copies nothing. Both images are
// QImage::Format_RGB32.
void copyImageRect(QImage& canvas, const QImage& from, const QRect& src, const QPoint& dest);

// Draws text with its top-left corner at (x, y) of the text cell, as measured by the font's
// metrics (width = advance, height = ascent + descent), on a transparent background.
void drawSkinText(QImage& canvas, const QFont& font, const QString& text, QPoint topLeft,
                  const QColor& colour);

// Tells images to keep of every page's over and down looks only the areas frames copy from
// (lookAreas).
void keepOnlyLookAreas(SkinImageCache& images, const SkinSet& skin);

// The files of every image a frame of view v may be composed from.
std::vector<std::string_view> frameImageNames(View v);

// Paints the frame of view v, of the given size, with p (on the window, or on an image), plan
// kept: the normal look, the copies of the plan, the texts. The status line's text is cut to the
// room right of the lamp (statusTextRoom) in the skin font, with "…" at its end, and kept in the
// plan as drawn; it is clipped to its area. Only the painter's clip is touched.
void paintFrame(QPainter& p, const QSize& size, View v, const FrameSources& src, SkinSet& skin,
                SkinImageCache& images, FramePlan& plan);

// ComposeFrame: the frame of view v, maskWidth x maskHeight of the skin (the normal image's size
// when the mask gave none). Every image is taken from images; a missing one shows no picture
// (the canvas is black where the normal image is missing; copies from a missing image do
// nothing). Rewrites the built texts of the skin as planFrame says.
QImage ComposeFrame(View v, const FrameSources& src, SkinSet& skin, SkinImageCache& images);

// The same with the plan kept, for callers that look at what was drawn.
QImage composeFrame(View v, const FrameSources& src, SkinSet& skin, SkinImageCache& images,
                    FramePlan& plan);

} // namespace rivelo
