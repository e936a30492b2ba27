#pragma once
// The layout files as the generator reads them. Besides what the program reads, the generator
// takes field 1 (the area's style) and field 7 (a caption painted into the images) of every
// area, and the sections FRAME_ART, ART and PANELS, which say what is painted under the areas.
#include "settings/ini_file.h"

#include <QRect>
#include <QString>

#include <string>
#include <vector>

namespace rivelo::skingen {

// One record of a layout section: style, x, y, width, height, text, caption.
struct Rec {
    std::string style;
    int x = 0, y = 0, w = 0, h = 0;
    std::string text;
    std::string caption;
    int index = 0;
    QRect rect() const { return QRect(x, y, w, h); }
    QString qtext() const { return QString::fromStdString(text); }
    QString qcaption() const { return QString::fromStdString(caption); }
};

struct Layouts {
    ini::Document main, advanced, color, warning;
    std::vector<Rec> mainAreas, advancedAreas, colorAreas, warningAreas;
    std::vector<Rec> frameArt, mainArt, advancedArt, colorArt, warningArt, panels;
    // The edit boxes and lists of the advanced page (EDIT 3 and 4, MACRODISPLAY 1 and 2), as
    // x, y, width, height.
    std::vector<Rec> controls;
};

// Reads the four layout files of the folder src. Every area section has exactly as many entries
// as the program reads (missing ones are empty); the art and panel sections run up to their
// first missing key. A record with too many commas or a missing control fails the run.
Layouts readLayouts(const std::string& src);

// Reads the layout files of src the way the program does, so the shipped files are checked the
// way they are used: any message the program would show fails the run, and so does a function of
// the function table's menus without a name.
void checkWithProgramReader(const std::string& src);

} // namespace rivelo::skingen
