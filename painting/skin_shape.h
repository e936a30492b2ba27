#pragma once
// The outlines cut from mask images: the main window (main_mask.jpg) and the warning dialog
// (warning_mask.bmp). Light pixels (every component above 100) are cut away; the region is built
// from runs of the remaining pixels, a band of identical rows at a time.
#include "skin/skin_mask.h"
#include "skin/skin_set.h"

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QString>

namespace rivelo {

// Exactly the pixels of the mask that are not light.
QRegion regionFromMaskShape(const MaskShape& shape);
QRegion regionFromMask(const QImage& mask);

// A control rectangle (right and bottom exclusive). Edges given the wrong way round are swapped,
// as the platform's rectangle regions do.
QRect controlRect(const SkinRect& r);

// The part of the window repainted on the macro page: the window shape toggled (exclusive or)
// with the macro name box, the step list and the macro list, in that order. The repeat box is not
// taken out.
QRegion advancedRepaintRegionFor(const QRegion& windowShape, const SkinSet& skin);

struct WindowShape {
    QRegion windowShape;
    QRegion advancedRepaintRegion;
    // False when the mask was missing or undecodable: the window then is the plain rectangle of
    // the main view's normal image, and problem says which file failed. When that image is
    // missing too the size is 0 x 0 and the skin cannot be shown.
    bool fromMask = false;
    QString problem;
};

// Reads the mask (paths.maskPath), sets skin.maskWidth and skin.maskHeight and builds both
// regions. The caller gives windowShape to the window.
WindowShape buildWindowShape(SkinSet& skin, const QString& maskPath,
                             const QString& fallbackImagePath);
// The same with the mask already decoded from maskPath (null: missing or undecodable).
WindowShape buildWindowShape(SkinSet& skin, const QImage& mask, const QString& maskPath,
                             const QString& fallbackImagePath);

} // namespace rivelo
