#pragma once
// A small synthetic skin written to a temporary folder. Every pixel of its images tells where it
// came from: red = x, green = y, blue = 10 x the image's number, so a composed frame can be read
// back pixel by pixel. Texts are the only pixels with red 255 (the window is narrower than 255).
#include "device/driver_state.h"
#include "painting/compose_frame.h"
#include "painting/skin_images.h"
#include "ports/ui_host.h"
#include "services/animations.h"
#include "settings/macro_table.h"
#include "settings/profile_settings.h"
#include "skin/skin_frame.h"
#include "skin/skin_set.h"
#include "tests/unit/test_support.h"

#include <QImage>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace rivelo::test {

enum ImageId : int { kNormal = 0, kOver = 1, kDown = 2, kSlider = 3, kGray = 4, kBlue = 5 };

inline constexpr int kWidth = 250;
inline constexpr int kHeight = 220;
inline constexpr int kSliderW = 40;
inline constexpr int kSliderH = 30;

QImage encodedImage(int w, int h, int id);
// Writes img as PNG bytes under the given name (the decoder goes by content, not by name).
void writeImage(const std::string& folder, const std::string& name, const QImage& img);
void writeText(const std::string& path, const std::string& text);

// The default grid: cell i at (24 (i % 10) + 2, 24 (i / 10) + 2), 20 x 20. Main area i lies in
// cell i (the status line, main 1, gets the strip at the bottom), the areas of the macro and
// lighting pages in cell i + 20.
SkinArea gridArea(int i);

struct SyntheticSkin {
    QTemporaryDir dir;
    std::map<int, SkinArea> main, advanced, color, warning;
    std::map<int, std::string> functionNames;

    SyntheticSkin();
    std::string folder() const { return dir.path().toStdString(); }
    // Writes the four layout files and the images of all three views.
    void write(bool withImages = true);
    // Loads the written layout into a SkinSet (mask size set to the window's).
    SkinSet load();
};

// Everything a frame reads, at rest: factory profile 1, driver running, nothing pointed at.
struct FrameWorld {
    ViewState view;
    SettingsState settings;
    DriverState driver;
    AnimationState animation;
    MacroTable macros;
    MacroEditorView editor;
    FrameWorld();
    FrameSources sources() const { return {view, settings, driver, animation, macros, editor}; }
};

struct Source {
    int image = -1; // ImageId, -1 for a text pixel or an unknown colour
    int x = 0;
    int y = 0;
};
Source sourceAt(const QImage& frame, int x, int y);

// Every non-text pixel of the area shows image id at the same place (or, for offset images like
// the slider, at the pixel's offset inside the area). Returns a description of the first wrong
// pixel, or nothing.
std::optional<std::string> areaShows(const QImage& frame, const SkinArea& a, int id,
                                     bool offsetSource = false);

// The pixels of exactly this colour inside a window of the frame.
std::set<std::pair<int, int>> pixelsOf(const QImage& frame, QRgb colour, const QRect& window);
// The pixels a text covers when drawn in the skin's font with its cell's top-left at (0, 0).
std::set<std::pair<int, int>> inkOf(const QString& text);
std::set<std::pair<int, int>> shifted(const std::set<std::pair<int, int>>& s, int dx, int dy);

// Copies the built program's skins, config.ini and Macro.dat into folder, so a window can run on
// the shipped files there.
void copyBuiltProgram(const std::string& folder);

} // namespace rivelo::test
