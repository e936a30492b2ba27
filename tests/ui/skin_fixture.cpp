#include "skin_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include "settings/paths.h"

#include <filesystem>
#include <fstream>

namespace rivelo::test {

QImage encodedImage(int w, int h, int id) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            img.setPixel(x, y, qRgb(x, y, 10 * id));
        }
    }
    return img;
}

void writeImage(const std::string& folder, const std::string& name, const QImage& img) {
    img.save(QString::fromStdString(folder + "/" + name), "PNG");
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
}

SkinArea gridArea(int i) {
    SkinArea a;
    a.x = 24 * (i % 10) + 2;
    a.y = 24 * (i / 10) + 2;
    a.width = 20;
    a.height = 20;
    return a;
}

SyntheticSkin::SyntheticSkin() {
    for (int i = 0; i < kMainAreaCount; ++i) {
        main[i] = gridArea(i);
    }
    main[main_area::kStatusLine] = SkinArea{0, 196, kWidth, 20, ""};
    // The pages' own areas lie clear of the frame areas 0..16, which every page draws.
    for (int i = 0; i < kAdvancedAreaCount; ++i) {
        advanced[i] = gridArea(i + 20);
    }
    for (int i = 0; i < kColorAreaCount; ++i) {
        color[i] = gridArea(i + 20);
    }
    warning[0] = SkinArea{10, 60, 40, 20, "OK"};
    warning[1] = SkinArea{60, 60, 40, 20, "NO"};
    warning[2] = SkinArea{10, 10, 100, 30, "msg"};
}

namespace {

std::string record(const SkinArea& a) {
    return "x," + std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(a.width) +
           "," + std::to_string(a.height) + "," + a.text + ",";
}

std::string areaSection(const std::map<int, SkinArea>& areas) {
    std::string s = "[BUTTONPOS]\n";
    for (const auto& [i, a] : areas) {
        s += std::to_string(i) + "=" + record(a) + "\n";
    }
    return s;
}

} // namespace

void SyntheticSkin::write(bool withImages) {
    const std::string f = folder();
    std::string mainIni = areaSection(main) + "[FUN_STRING]\n";
    for (const auto& [code, name] : functionNames) {
        mainIni += std::to_string(code) + "=" + name + "\n";
    }
    writeText(f + "/skin_main.ini", mainIni);
    writeText(f + "/skin_color.ini", areaSection(color));
    writeText(f + "/skin_advance.ini", areaSection(advanced) +
                                           "[EDIT]\n3=x,0,0,0,0,,\n4=x,0,0,0,0,,\n"
                                           "[MACRODISPLAY]\n1=x,0,0,0,0,,\n2=x,0,0,0,0,,\n");
    writeText(f + "/LBWarning.ini", areaSection(warning));
    if (!withImages) {
        return;
    }
    for (int v = 0; v < kViewCount; ++v) {
        const auto names = viewImageNames(static_cast<View>(v));
        writeImage(f, std::string(names.normal), encodedImage(kWidth, kHeight, kNormal));
        writeImage(f, std::string(names.over), encodedImage(kWidth, kHeight, kOver));
        writeImage(f, std::string(names.down), encodedImage(kWidth, kHeight, kDown));
    }
    writeImage(f, std::string(skin_file::kSlider), encodedImage(kSliderW, kSliderH, kSlider));
    writeImage(f, std::string(skin_file::kPreviewGray), encodedImage(kWidth, kHeight, kGray));
    writeImage(f, std::string(skin_file::kPreviewBlue), encodedImage(kWidth, kHeight, kBlue));
    QImage mask(kWidth, kHeight, QImage::Format_RGB32);
    mask.fill(Qt::black);
    writeImage(f, std::string(skin_file::kMainMask), mask);
}

SkinSet SyntheticSkin::load() {
    SkinSet skin;
    RecordingUiHost ui;
    loadSkinLayout(skin, folder(), ui);
    loadWarningLayout(skin, folder(), ui);
    skin.maskWidth = kWidth;
    skin.maskHeight = kHeight;
    return skin;
}

FrameWorld::FrameWorld() {
    settings.applyFactoryProfile();
    settings.currentProfile = 1;
    settings.profile.dpiSpeed = 9;
}

Source sourceAt(const QImage& frame, int x, int y) {
    const QRgb c = frame.pixel(x, y);
    Source s;
    if (qRed(c) == 255 || qBlue(c) % 10 != 0 || qBlue(c) / 10 > kBlue) {
        return s;
    }
    s.image = qBlue(c) / 10;
    s.x = qRed(c);
    s.y = qGreen(c);
    return s;
}

std::optional<std::string> areaShows(const QImage& frame, const SkinArea& a, int id,
                                     bool offsetSource) {
    int checked = 0;
    for (int y = a.y; y < a.y + a.height; ++y) {
        for (int x = a.x; x < a.x + a.width; ++x) {
            if (qRed(frame.pixel(x, y)) == 255) {
                continue; // text
            }
            const Source s = sourceAt(frame, x, y);
            const int ex = offsetSource ? x - a.x : x;
            const int ey = offsetSource ? y - a.y : y;
            if (s.image != id || s.x != ex || s.y != ey) {
                return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") shows image " +
                       std::to_string(s.image) + " at (" + std::to_string(s.x) + "," +
                       std::to_string(s.y) + "), expected image " + std::to_string(id) + " at (" +
                       std::to_string(ex) + "," + std::to_string(ey) + ")";
            }
            ++checked;
        }
    }
    if (checked == 0) {
        return std::string("no pixel of the area could be checked");
    }
    return std::nullopt;
}

std::set<std::pair<int, int>> pixelsOf(const QImage& frame, QRgb colour, const QRect& window) {
    std::set<std::pair<int, int>> out;
    const QRect w = window & frame.rect();
    for (int y = w.top(); y <= w.bottom(); ++y) {
        for (int x = w.left(); x <= w.right(); ++x) {
            if ((frame.pixel(x, y) & 0xFFFFFFu) == (colour & 0xFFFFFFu)) {
                out.insert({x, y});
            }
        }
    }
    return out;
}

std::set<std::pair<int, int>> inkOf(const QString& text) {
    const QFont font = skinFont();
    const QFontMetrics fm(font);
    QImage img(fm.horizontalAdvance(text) + 40, fm.height() + 40, QImage::Format_RGB32);
    img.fill(Qt::black);
    drawSkinText(img, font, text, QPoint(20, 20), Qt::white);
    return shifted(pixelsOf(img, qRgb(255, 255, 255), img.rect()), -20, -20);
}

std::set<std::pair<int, int>> shifted(const std::set<std::pair<int, int>>& s, int dx, int dy) {
    std::set<std::pair<int, int>> out;
    for (const auto& [x, y] : s) {
        out.insert({x + dx, y + dy});
    }
    return out;
}

void copyBuiltProgram(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path bin(RIVELO_BIN_DIR);
    const Paths paths = Paths::forFolder(folder);
    fs::copy(bin / "skins", fs::path(folder) / "skins", fs::copy_options::recursive);
    fs::copy_file(bin / "config.ini", paths.configPath);
    fs::copy_file(bin / "Macro.dat", paths.macroFilePath);
}

} // namespace rivelo::test
