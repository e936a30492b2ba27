#pragma once
// The function menu panels and the warning dialog: their sizes from the layout and their faces
// in each look.
#include "tools/skingen/draw.h"
#include "tools/skingen/layout.h"

#include <QImage>
#include <QRect>

#include <vector>

namespace rivelo::skingen {

struct MenuSize {
    int width = 140;
    int rowHeight = 28;
};
struct MenuSizes {
    MenuSize menu;    // the function menu
    MenuSize subMenu; // the sub-menu of a category
};

// The sizes of the "menu" and "submenu" records of the PANELS section (width, and height as
// the row height); 140 x 28 for a missing one.
MenuSizes menuSizes(const std::vector<Rec>& panels);

// A menu panel: bands rows of height h, W wide, and a closing line at the bottom. With
// functionRows above 0, the rows from functionRows on are categories, each with an arrow to its
// sub-menu.
QImage renderMenu(int W, int h, int bands, int functionRows, Look look);

// The warning dialog's rectangle: the last dialog art's, or 380 x 160 without one.
QRect dialogRect(const std::vector<Rec>& warningArt);

// The warning dialog in the look, of the mask's size, with its rim along the mask.
QImage renderWarning(const Layouts& l, Look look, const QImage& mask);

} // namespace rivelo::skingen
