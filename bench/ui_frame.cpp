// Frame composition and window shape on the default skin (bin/skins of this build).
// Prints, in milliseconds (median of many runs):
//   frame_compose_ms_<view>           decoded images kept between paints
//   frame_compose_uncached_ms_<view>  every image decoded again at every paint
//   mask_region_ms                    the window region from the decoded main_mask.jpg
#include "base/console_ui_host.h"
#include "device/driver_state.h"
#include "painting/compose_frame.h"
#include "painting/skin_images.h"
#include "painting/skin_shape.h"
#include "ports/ui_host.h"
#include "services/animations.h"
#include "settings/macro_table.h"
#include "settings/paths.h"
#include "settings/profile_settings.h"
#include "skin/skin_frame.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace rivelo;

// Times each call of f on its own and returns the middle of the sorted times, so a few slow runs
// hardly move the result. With 300 runs the value is taken from index 150. runs must be at least
// 1, since that element is read without a check.
template <class F> double medianMs(int runs, F&& f) {
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(runs));
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform name while QGuiApplication is constructed, so this has to come first.
    // A value already set in the environment is kept; otherwise the run needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // build/bench/bench_ui_frame → build/bin/skins
    const std::string folder = folderOfExecutable(runningProgramFolder(argv[0])) + "/bin";
    const Paths paths = Paths::forFolder(argc > 1 ? argv[1] : folder);
    ConsoleUiHost ui;
    SkinSet skin;
    if (!loadSkinLayout(skin, paths.skinsFolder, ui)) {
        std::fprintf(stderr, "bench_ui_frame: no skin in %s\n", paths.skinsFolder.c_str());
        return 1;
    }
    const QString maskPath = QString::fromStdString(paths.maskPath);
    buildWindowShape(skin, maskPath, QString::fromStdString(paths.skinFile("main_normal.jpg")));

    ViewState view;
    SettingsState settings;
    settings.applyFactoryProfile();
    settings.currentProfile = 2;
    settings.profile.dpiSpeed = 9;
    DriverState driver;
    driver.settingsConfirmed = false; // the waiting status: the busiest main view
    driver.blinkButton = 7;
    AnimationState animation;
    animation.blinkLit = true;
    MacroTable macros;
    macros.addMacro(u"一键连招");
    settings.profile.buttonFunction[4] = 41;
    // The loop below changes view after src is built, so src has to refer to view for the hover
    // values to reach composeFrame.
    const FrameSources src{view,      settings, driver,
                           animation, macros,   MacroEditorView{false, 12, 11}};

    struct ViewCase {
        View v;
        const char* name;
        int hover;
    };
    const ViewCase views[] = {
        {MainView, "main", 19}, {AdvancedView, "advanced", 4}, {ColorView, "color", 2}};
    SkinImageCache cached(paths.skinsFolder, SkinImageCache::Mode::Cached);
    SkinImageCache uncached(paths.skinsFolder, SkinImageCache::Mode::DecodeEachTime);
    FramePlan plan;
    for (const auto& c : views) {
        // Each round sets the hover of the view being measured and clears the other two: for
        // "advanced", advancedHover is 4 while mainHover and colorHover are kNoArea.
        view.mainHover = c.v == MainView ? c.hover : kNoArea;
        view.advancedHover = c.v == AdvancedView ? c.hover : kNoArea;
        view.colorHover = c.v == ColorView ? c.hover : kNoArea;
        // Kept out of the timed runs, so that warm measures composition with the images already in
        // cached.
        composeFrame(c.v, src, skin, cached, plan); // first paint decodes
        const double warm = medianMs(300, [&] { composeFrame(c.v, src, skin, cached, plan); });
        const double cold = medianMs(30, [&] { composeFrame(c.v, src, skin, uncached, plan); });
        std::printf("frame_compose_ms_%s %.4f\n", c.name, warm);
        std::printf("frame_compose_uncached_ms_%s %.4f\n", c.name, cold);
    }

    // Decoded once, outside the timer, so the printed time doesn't include reading the file.
    const QImage mask = decodeSkinImage(maskPath);
    QRegion region;
    const double maskMs = medianMs(50, [&] { region = regionFromMask(mask); });
    std::printf("mask_region_ms %.4f\n", maskMs);
    // An empty region makes the program exit with 1, so a mask that yields no shape doesn't pass
    // as a fast run.
    return region.isEmpty() ? 1 : 0;
}
