#pragma once
// The faces of the two function menu panels and of the warning dialog, composed from their skin
// images the same way the main window's frame is: the resting image, the band or area under the
// pointer from the pointed-at (or pressed) image, then the labels in the 10-point Song face.
#include "painting/skin_images.h"
#include "settings/function_table.h"
#include "skin/skin_set.h"

#include <QImage>
#include <QRegion>
#include <QSize>

#include <string>
#include <vector>

namespace rivelo {

inline constexpr int kMenuRows = 10; // rows of the function menu panel
// Row bands of the sub-menu images: the rows the function table lets a category have.
inline constexpr int kSubMenuBands = kSubMenuCapacity;

struct PanelGeometry {
    int width = 0;     // W, the mask's width
    int rowHeight = 0; // h
    int height = 0;    // rows x h + 1, or 0 without rows
};
// From the function menu's mask: h = mask height / 10, height = 10 h + 1.
PanelGeometry menuPanelGeometry(const QImage& mask);
// From the sub-menu's mask: h = mask height / 12, height = rows x h + 1 (0 when rows is 0).
PanelGeometry subMenuGeometry(const QImage& mask, int rows);

// The panels' geometry from the skin folder: from the mask; without a usable mask from the resting
// face; without either, a plain panel sized for its labels (see composeMenuPanel).
PanelGeometry menuPanelGeometry(SkinImageCache& images, const SkinSet& skin);
PanelGeometry subMenuGeometry(SkinImageCache& images, const std::vector<std::string>& labels);

// The labels of the function menu panel: functionNames 1..10.
std::vector<std::string> menuPanelLabels(const SkinSet& skin);

// The function menu panel with hover = row 1..12 under the pointer (255: none); labels are
// functionNames 1..10. A missing face image gives a plain dark face, a missing band image a plain
// lighter band, so the labels stay readable whatever the skin lacks.
QImage composeMenuPanel(SkinImageCache& images, const SkinSet& skin, int hover, bool pressed);
// The sub-menu panel with the labels of its rows (null without rows).
QImage composeSubMenuPanel(SkinImageCache& images, const std::vector<std::string>& labels,
                           int hover, bool pressed);

// The warning dialog's size: the mask's, else the resting face's, else the areas' extent with a
// margin.
QSize warningDialogSize(SkinImageCache& images, const SkinSet& skin);
// The warning dialog with hover = 1 or 2 for the button under the pointer (255: none).
QImage composeWarningDialog(SkinImageCache& images, const SkinSet& skin, int hover);
// The warning dialog's outline from warning_mask.bmp (the mask rule of the main window).
QRegion warningDialogShape(SkinImageCache& images);
// The outline the dialog is given: warningDialogShape, or the whole dialog when the mask is
// missing or would leave nothing of it to see.
QRegion warningDialogOutline(SkinImageCache& images, const SkinSet& skin);

} // namespace rivelo
