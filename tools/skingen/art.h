#pragma once
// The art under the areas, from the sections FRAME_ART and ART of the layout: the window's body
// and header, the logo, cards, dividers, texts, the mouse, notes and light chips.
#include "tools/skingen/layout.h"
#include "tools/skingen/outline.h"

#include <QPainter>
#include <QRect>

#include <vector>

namespace rivelo::skingen {

// Paints every record of art in order. The "window" kind paints the body of window inside
// outline, and nothing when outline is null; an unknown kind fails the run.
void paintArt(QPainter& p, const std::vector<Rec>& art, const QRect& window,
              const WindowOutline* outline);

} // namespace rivelo::skingen
