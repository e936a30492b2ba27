#pragma once
// The three pages of the main window (main, advanced, lighting), each painted whole in one look:
// the frame's art and areas, the page's art and areas, then the rim along the window's mask.
#include "tools/skingen/draw.h"
#include "tools/skingen/layout.h"
#include "tools/skingen/outline.h"

#include <QImage>

namespace rivelo::skingen {

enum class Page { Main, Advanced, Color };

// The page in the look, of the mask's size. On the lighting page, swatchColour (a name of
// kLightColours) paints the preview swatch over the area's own look: lit, or dark for "gray".
QImage renderPage(const Layouts& l, Page page, Look look, const WindowOutline& outline,
                  const QImage& mask, const char* swatchColour = nullptr);

} // namespace rivelo::skingen
