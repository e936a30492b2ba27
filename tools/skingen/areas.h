#pragma once
// The areas of a page, painted by their style (field 1 of each area record) in one of the three
// looks, and the few things painted around areas: slider tracks, the slider knob and the frames
// of the advanced page's edit boxes and lists.
#include "tools/skingen/draw.h"
#include "tools/skingen/layout.h"

#include <QPainter>
#include <QRect>

#include <vector>

namespace rivelo::skingen {

// Paints every area with an index in first..last and a size in the look; an unknown style fails
// the run.
void paintAreas(QPainter& p, const std::vector<Rec>& areas, Look look, int first = 0,
                int last = 1 << 30);

// The track under the stops of one level, span being their union.
void sliderTrack(QPainter& p, const QRect& span);

// The knob of dpi_slider.jpg, painted over a copy of a resting slider stop.
void knob(QPainter& p, const QRect& r);

// The frame around a control that paints its own black face inside r.
void controlFrame(QPainter& p, const QRect& r);

} // namespace rivelo::skingen
