// rivelo-frames OUTDIR
//
// Renders the three pages of the skin beside this program (skins/) in a few telling states, the
// two function menu panels and the warning dialog, to PNG files in OUTDIR, exactly as the window
// composes them. Used for reviewing a skin and for the pictures of the documentation.
#include "base/console_ui_host.h"
#include "device/driver_state.h"
#include "painting/compose_frame.h"
#include "painting/compose_panels.h"
#include "painting/skin_images.h"
#include "painting/skin_shape.h"
#include "ports/ui_host.h"
#include "presentation/panel_rules.h"
#include "services/animations.h"
#include "settings/function_table.h"
#include "settings/macro_file.h"
#include "settings/macro_table.h"
#include "settings/paths.h"
#include "settings/profile_settings.h"
#include "skin/skin_frame.h"
#include "skin/skin_set.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace rivelo;

struct Scene {
    ViewState view;
    SettingsState settings;
    DriverState driver;
    AnimationState animation;
    MacroEditorView editor;
};

// The frame with everything outside the window's shape transparent.
QImage shaped(const QImage& frame, const QRegion& shape) {
    QImage out(frame.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setClipRegion(shape);
    p.drawImage(0, 0, frame);
    return out;
}

class Renderer {
public:
    Renderer(QString outDir, SkinSet& skin, SkinImageCache& images, MacroTable& macros,
             QRegion shape)
        : out_(std::move(outDir)), skin_(skin), images_(images), macros_(macros),
          shape_(std::move(shape)) {}

    QImage frame(View v, const Scene& s) {
        const FrameSources src{s.view, s.settings, s.driver, s.animation, macros_, s.editor};
        return ComposeFrame(v, src, skin_, images_);
    }

    void write(const QImage& img, const char* name) {
        const QString path = out_ + QLatin1Char('/') + QString::fromUtf8(name);
        if (img.isNull() || !img.save(path, "PNG")) {
            std::fprintf(stderr, "rivelo-frames: cannot write %s\n", qPrintable(path));
            failed_ = true;
            return;
        }
        std::printf("%s\n", qPrintable(path));
    }

    void page(View v, const Scene& s, const char* name) {
        write(shaped(frame(v, s), shape_), name);
    }

    bool failed() const { return failed_; }

private:
    QString out_;
    SkinSet& skin_;
    SkinImageCache& images_;
    MacroTable& macros_;
    QRegion shape_;
    bool failed_ = false;
};

// Factory profile 1 in use, the driver running, nothing under the pointer.
void toRest(Scene& s) {
    s.view.currentView = MainView;
    s.view.mainHover = kNoArea;
    s.view.advancedHover = kNoArea;
    s.view.colorHover = kNoArea;
    s.view.mouseDown = false;
    s.settings.applyFactoryProfile();
    s.settings.currentProfile = 1;
    s.settings.profile.dpiSpeed = 9;
    s.settings.profile.loopMode = 0;
    s.driver.settingsConfirmed = true;
    s.driver.blinkButton = 0;
    s.animation.blinkLit = false;
    s.animation.ledPreviewDark = false;
    s.animation.ledPreviewColor = 1;
    s.editor = MacroEditorView{};
}

void renderMainPages(Renderer& r) {
    Scene s;
    toRest(s);
    r.page(MainView, s, "main_rest.png");
    s.view.mainHover = main_area::kButtonFieldFirst + 2;
    r.page(MainView, s, "main_hover_button3.png");
    s.view.mainHover = main_area::kApply;
    s.view.mouseDown = true;
    r.page(MainView, s, "main_pressed_apply.png");
    toRest(s);
    s.settings.profile.buttonFunction[4] = kFnFirstMacro; // button 5 plays the first macro
    s.settings.profile.dpiLevel = 2;
    s.settings.setDpiStop(1, 3);
    s.settings.profile.dpiSetEnabled[3] = 0;
    s.settings.currentProfile = 3;
    s.driver.settingsConfirmed = false;
    s.driver.blinkButton = 5;
    s.animation.blinkLit = true;
    r.page(MainView, s, "main_waiting_lit.png");
    s.animation.blinkLit = false;
    r.page(MainView, s, "main_waiting_dark.png");
}

void renderMacroPages(Renderer& r, MacroTable& macros) {
    Scene s;
    toRest(s);
    r.page(AdvancedView, s, "advanced_rest.png");
    s.view.advancedHover = advanced_area::kRecord;
    s.editor = MacroEditorView{true, 6, 5};
    s.settings.profile.loopMode = 1;
    macros.modify(0, [](MacroRecord& m) { m.setRepeatMode(1); });
    r.page(AdvancedView, s, "advanced_recording.png");
    macros.modify(0, [](MacroRecord& m) { m.setRepeatMode(0); });
}

// The lighting page, one frame per preview look.
void renderColorPages(Renderer& r) {
    Scene s;
    toRest(s);
    s.view.colorHover = 2;
    r.page(ColorView, s, "color_hover_mode3.png");
    s.view.colorHover = kNoArea;
    const char* previews[] = {"color_preview_blue.png", "color_preview_pink.png",
                              "color_preview_red.png", "color_preview_purple.png"};
    for (int c = 0; c < 4; ++c) {
        s.animation.ledPreviewColor = c;
        s.settings.profile.dpiLevel = c;
        r.page(ColorView, s, previews[c]);
    }
    s.animation.ledPreviewDark = true;
    s.settings.profile.ledStatus = 3;
    r.page(ColorView, s, "color_preview_dark.png");
}

void renderPanels(Renderer& r, SkinImageCache& images, const SkinSet& skin,
                  const MacroTable& macros) {
    r.write(composeMenuPanel(images, skin, 3, false), "menu_hover_row3.png");
    r.write(composeMenuPanel(images, skin, 9, false), "menu_hover_macros.png");
    r.write(composeSubMenuPanel(images, subMenuLabels(skin, macros, 9), 1, true),
            "submenu_macros_pressed.png");
    r.write(composeSubMenuPanel(images, subMenuLabels(skin, macros, 10), 4, false),
            "submenu_shortcuts.png");
    r.write(shaped(composeWarningDialog(images, skin, 255), warningDialogShape(images)),
            "warning.png");
    r.write(shaped(composeWarningDialog(images, skin, 1), warningDialogShape(images)),
            "warning_hover_ok.png");
}

// The main page with the function menu open under button 5's field and its macro sub-menu beside
// it, placed as the window places them.
void renderShowcase(Renderer& r, SkinImageCache& images, const SkinSet& skin,
                    const MacroTable& macros, const QRegion& windowShape) {
    Scene m;
    toRest(m);
    m.view.mainHover = main_area::kButtonFieldFirst + 4;
    QImage page = shaped(r.frame(MainView, m), windowShape);
    const auto& field = skin.mainAreas[main_area::kButtonFieldFirst + 4];
    const QImage menu = composeMenuPanel(images, skin, 9, false);
    const auto labels = subMenuLabels(skin, macros, 9);
    const QImage sub = composeSubMenuPanel(images, labels, 2, false);
    const int h = menuPanelGeometry(images.image(skin_file::kMenuMask)).rowHeight;
    const int px = field.x;
    const int py = field.y + field.height;
    const int sx = px + menu.width();
    const int sy = py + (9 - static_cast<int>(labels.size())) * h;
    const int w = std::max(page.width(), sx + sub.width()) + 8;
    const int ht = std::max({page.height(), py + menu.height(), sy + sub.height()}) + 8;
    QImage shot(w, ht, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    QPainter p(&shot);
    p.drawImage(0, 0, page);
    p.drawImage(px, py, menu);
    p.drawImage(sx, sy, sub);
    p.end();
    r.write(shot, "showcase_function_menu.png");
}

int run(const QString& outDir) {
    const Paths paths = Paths::forFolder(runningProgramFolder());
    ConsoleUiHost ui;
    SkinSet skin;
    if (!loadSkinLayout(skin, paths.skinsFolder, ui) ||
        !loadWarningLayout(skin, paths.skinsFolder, ui)) {
        std::fprintf(stderr, "rivelo-frames: no skin in %s\n", paths.skinsFolder.c_str());
        return 1;
    }
    const WindowShape shape =
        buildWindowShape(skin, QString::fromStdString(paths.maskPath),
                         QString::fromStdString(paths.skinFile("main_normal.jpg")));
    if (!shape.fromMask) {
        std::fprintf(stderr, "rivelo-frames: %s\n", qPrintable(shape.problem));
    }
    MacroTable macros;
    loadMacros(macros, paths.defMacroPath(), ui);
    if (macros.count() == 0) {
        for (const auto* name : {u"一键连招", u"自动拾取", u"快速换弹"}) {
            macros.addMacro(name);
        }
    }
    macros.setSelected(0);
    SkinImageCache images(paths.skinsFolder);
    QDir().mkpath(outDir);
    Renderer r(outDir, skin, images, macros, shape.windowShape);
    renderMainPages(r);
    renderMacroPages(r, macros);
    renderColorPages(r);
    renderPanels(r, images, skin, macros);
    renderShowcase(r, images, skin, macros, shape.windowShape);
    return r.failed() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rivelo-frames OUTDIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    return run(QString::fromLocal8Bit(argv[1]));
}
