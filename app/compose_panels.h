#pragma once
// The faces of the two function menu panels and of the warning dialog, composed from their skin
// images the same way the main window's frame is: the resting image, the band or area under the
// pointer from the pointed-at (or pressed) image, then the labels in the 10-point Song face.
#include "app/skin_images.h"
#include "skin/skin_set.h"

#include <QImage>
#include <QRegion>

#include <string>
#include <vector>

namespace rivelo {

inline constexpr int kMenuRows = 10;     // rows of the function menu panel
inline constexpr int kSubMenuBands = 12; // row bands of the sub-menu images

struct PanelGeometry {
    int width = 0;     // W, the mask's width
    int rowHeight = 0; // h
    int height = 0;    // rows x h + 1, or 0 without rows
};
// From the function menu's mask: h = mask height / 10, height = 10 h + 1.
PanelGeometry menuPanelGeometry(const QImage& mask);
// From the sub-menu's mask: h = mask height / 12, height = rows x h + 1 (0 when rows is 0).
PanelGeometry subMenuGeometry(const QImage& mask, int rows);

// The function menu panel with hover = row 1..12 under the pointer (255: none); labels are
// functionNames 1..10.
QImage composeMenuPanel(SkinImageCache& images, const SkinSet& skin, int hover, bool pressed);
// The sub-menu panel with the labels of its rows.
QImage composeSubMenuPanel(SkinImageCache& images, const std::vector<std::string>& labels,
                           int hover, bool pressed);
// The warning dialog with hover = 1 or 2 for the button under the pointer (255: none).
QImage composeWarningDialog(SkinImageCache& images, const SkinSet& skin, int hover);
// The warning dialog's outline from warning_mask.bmp (the mask rule of the main window).
QRegion warningDialogShape(SkinImageCache& images);

} // namespace rivelo
