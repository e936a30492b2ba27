// rivelo-skingen [--language zh|en] SOURCE_DIR OUT_DIR
//
// Renders every image of the default skin from its layout files, so that images and layout never
// disagree. The language is the one the layout files speak (Chinese unless told): the captions
// are painted, and measured against their rooms, in the window's font of that face. The program
// itself reads only the sections and fields it knows; the generator also reads the style and
// caption of every area and the art under the areas (see layout.h).
//
// Each page is painted three times, once per look: every area in its resting look (normal), in
// its pointed-at look (over) and in its pressed or selected look (down). The program copies
// rectangles of the over and down images onto the normal one as the state asks.
#include "base/text_language.h"
#include "painting/compose_panels.h"
#include "settings/profile_settings.h"
#include "skin/skin_set.h"
#include "tools/skingen/areas.h"
#include "tools/skingen/draw.h"
#include "tools/skingen/failure.h"
#include "tools/skingen/layout.h"
#include "tools/skingen/outline.h"
#include "tools/skingen/pages.h"
#include "tools/skingen/panels.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace rivelo::skingen {
namespace {

bool save(const QImage& img, const QString& dir, std::string_view name, const char* format,
          int quality = 95) {
    const std::string n(name);
    QImageWriter w(dir + QLatin1Char('/') + QString::fromStdString(n), format);
    if (quality > 0) {
        w.setQuality(quality);
    }
    if (!w.write(img)) {
        fail("cannot write " + n + ": " + w.errorString().toStdString());
        return false;
    }
    return true;
}

int run(const std::string& src, const QString& out) {
    checkWithProgramReader(src);
    const Layouts l = readLayouts(src);
    if (l.frameArt.empty() || l.frameArt[0].style != "window") {
        fail("skin_main.ini [FRAME_ART] must start with the window");
        return 1;
    }
    QDir().mkpath(out);
    const Rec& win = l.frameArt[0];
    QRect tabs;
    for (int i = main_area::kMainTab; i <= main_area::kColorTab; ++i) {
        tabs |= l.mainAreas[static_cast<std::size_t>(i)].rect();
    }
    const WindowOutline outline = windowOutline(win.rect(), tabs);
    const QImage mask = outlineMask(win.rect().size(), outline.polygon);
    save(mask, out, skin_file::kMainMask, "jpg", 100);

    const char* looks[] = {"normal", "over", "down"};
    for (int look = Normal; look <= Down; ++look) {
        const auto lk = static_cast<Look>(look);
        save(renderPage(l, Page::Main, lk, outline, mask), out,
             std::string("main_") + looks[look] + ".jpg", "jpg");
        save(renderPage(l, Page::Advanced, lk, outline, mask), out,
             std::string("advanced_") + looks[look] + ".jpg", "jpg");
    }
    save(renderPage(l, Page::Color, Normal, outline, mask), out, "color_normal_pink.jpg", "jpg");
    save(renderPage(l, Page::Color, Over, outline, mask), out, "color_over_red.jpg", "jpg");
    save(renderPage(l, Page::Color, Down, outline, mask), out, "color_down_purple.jpg", "jpg");
    save(renderPage(l, Page::Color, Normal, outline, mask, "gray"), out, skin_file::kPreviewGray,
         "jpg");
    save(renderPage(l, Page::Color, Normal, outline, mask, "blue"), out, skin_file::kPreviewBlue,
         "jpg");

    // The slider knob: a resting stop (the first level's second) with the knob over it. Every
    // stop has the same size.
    const int lastStop = main_area::kSliderFirst + kDpiLevels * kDpiStops - 1;
    const Rec& stop = l.mainAreas[static_cast<std::size_t>(main_area::kSliderFirst + 1)];
    for (int i = main_area::kSliderFirst; i <= lastStop; ++i) {
        const auto& s = l.mainAreas[static_cast<std::size_t>(i)];
        if (s.w != stop.w || s.h != stop.h) {
            fail("slider stop " + std::to_string(i) + " differs in size from the others");
        }
    }
    {
        const QImage normal = renderPage(l, Page::Main, Normal, outline, mask);
        QImage slider = normal.copy(stop.rect());
        QPainter p(&slider);
        knob(p, slider.rect());
        p.end();
        save(slider, out, skin_file::kSlider, "jpg");
    }

    // Function menu panels: the masks are black all over, the panels' rows in each look. The
    // function menu's first six rows are functions, the rest categories.
    constexpr int kFunctionRows = 6;
    const MenuSizes menus = menuSizes(l.panels);
    const MenuSize& menu = menus.menu;
    const MenuSize& sub = menus.subMenu;
    QImage menuMask(menu.width, kMenuRows * menu.rowHeight + 1, QImage::Format_RGB32);
    menuMask.fill(Qt::black);
    save(menuMask, out, skin_file::kMenuMask, "jpg", 100);
    QImage subMask(sub.width, kSubMenuBands * sub.rowHeight + 1, QImage::Format_RGB32);
    subMask.fill(Qt::black);
    save(subMask, out, skin_file::kSubMenuMask, "jpg", 100);
    for (int look = Normal; look <= Down; ++look) {
        save(renderMenu(menu.width, menu.rowHeight, kMenuRows, kFunctionRows,
                        static_cast<Look>(look)),
             out, std::string("menu_") + looks[look] + ".jpg", "jpg");
        save(renderMenu(sub.width, sub.rowHeight, kSubMenuBands, 0, static_cast<Look>(look)), out,
             std::string("advanced menu_") + looks[look] + ".jpg", "jpg");
    }

    // Warning dialog: its size is the dialog art's.
    const QRect dialog = dialogRect(l.warningArt);
    const QImage wmask = outlineMask(dialog.size(), chamferedRect(dialog, 16, 6));
    save(wmask, out, skin_file::kWarningMask, "bmp", 0);
    save(renderWarning(l, Normal, wmask), out, skin_file::kWarningNormal, "jpg");
    save(renderWarning(l, Over, wmask), out, skin_file::kWarningOver, "jpg");
    return failed() ? 1 : 0;
}

} // namespace
} // namespace rivelo::skingen

int main(int argc, char** argv) {
    rivelo::TextLanguage language = rivelo::TextLanguage::Chinese;
    int first = 1;
    if (argc == 5 && std::string_view(argv[1]) == "--language") {
        const auto chosen = rivelo::parseLanguageChoice(argv[2]);
        if (!chosen) {
            std::fprintf(stderr, "rivelo-skingen: unknown language '%s' (zh or en)\n", argv[2]);
            return 2;
        }
        language = *chosen;
        first = 3;
    } else if (argc != 3) {
        std::fprintf(stderr, "usage: rivelo-skingen [--language zh|en] SOURCE_DIR OUT_DIR\n");
        return 2;
    }
    // Every text is painted and measured in the window's font of this face (draw.h).
    rivelo::setWindowLanguage(language);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const int rc = rivelo::skingen::run(argv[first], QString::fromLocal8Bit(argv[first + 1]));
    if (rc != 0) {
        std::fprintf(stderr, "rivelo-skingen: the skin was not rendered completely\n");
    }
    return rc;
}
