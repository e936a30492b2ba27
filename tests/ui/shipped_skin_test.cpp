// The default skin as built into bin/skins: complete, consistent with its layout, and readable.
#include "skin_fixture.h"

#include "painting/compose_panels.h"
#include "painting/skin_shape.h"
#include "settings/paths.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace rivelo::test {
namespace {

// Loads the skin from the built bin folder and holds its layout numbers against its images. SetUp
// reads the main layout, then the warning layout, stops if either reported a message, and builds
// the window's shape from the mask and the normal main image. The tests then compare the area
// rectangles with image sizes, with the outline, with one another and with text widths in the
// skin's font, or compare the normal, over and down frames pixel by pixel.
class ShippedSkin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(loadSkinLayout(skin, folder, ui));
        ASSERT_TRUE(loadWarningLayout(skin, folder, ui));
        // The loaders report problems to the UI host, so a load that returns true but leaves a
        // message still fails. The first message is read only on failure, when there is one.
        ASSERT_TRUE(ui.messages.empty()) << ui.messages.front();
        shape = buildWindowShape(skin, QString::fromStdString(paths.maskPath),
                                 QString::fromStdString(paths.skinFile("main_normal.jpg")));
        // The outline test judges the mask, so a shape that came from anywhere else would prove
        // nothing.
        ASSERT_TRUE(shape.fromMask);
    }

    // Members are initialised in the order written: folder reads paths and images reads folder, so
    // neither may move above what it reads.
    Paths paths = Paths::forFolder(RIVELO_BIN_DIR);
    std::string folder = paths.skinsFolder;
    RecordingUiHost ui;
    SkinSet skin;
    WindowShape shape;
    SkinImageCache images{folder};
};

TEST_F(ShippedSkin, EveryImageIsThereInItsSize) {
    EXPECT_EQ(skin.maskWidth, 800);
    EXPECT_EQ(skin.maskHeight, 540);
    for (View v : {MainView, AdvancedView, ColorView}) {
        for (FrameImage i : {FrameImage::Normal, FrameImage::Over, FrameImage::Down}) {
            // Three views in three looks make nine frames, all of the window's size, so one set of
            // area coordinates fits every look of a view.
            const QImage img = images.image(frameImageName(v, i));
            EXPECT_EQ(img.size(), QSize(800, 540)) << frameImageName(v, i);
        }
    }
    for (auto name : {skin_file::kPreviewGray, skin_file::kPreviewBlue}) {
        EXPECT_EQ(images.image(name).size(), QSize(800, 540)) << name;
    }
    const QImage slider = images.image(skin_file::kSlider);
    // Areas 45 to 64 are the slider's twenty stops, and each must have exactly the slider image's
    // size.
    for (int i = 45; i <= 64; ++i) {
        const auto& a = skin.mainAreas[static_cast<std::size_t>(i)];
        EXPECT_EQ(QSize(a.width, a.height), slider.size()) << "stop " << i;
    }
    const auto menu = menuPanelGeometry(images.image(skin_file::kMenuMask));
    // A menu row has to be taller than a line of text in the skin's font.
    EXPECT_GT(menu.rowHeight, QFontMetrics(skinFont()).height());
    EXPECT_EQ(menu.height, images.image(skin_file::kMenuMask).height());
    const auto sub = subMenuGeometry(images.image(skin_file::kSubMenuMask), 12);
    EXPECT_EQ(sub.height, images.image(skin_file::kSubMenuMask).height());
    for (auto name : {skin_file::kMenuNormal, skin_file::kMenuOver, skin_file::kMenuDown}) {
        EXPECT_EQ(images.image(name).size(), QSize(menu.width, menu.height)) << name;
    }
    for (auto name :
         {skin_file::kSubMenuNormal, skin_file::kSubMenuOver, skin_file::kSubMenuDown}) {
        EXPECT_EQ(images.image(name).size(), QSize(sub.width, sub.height)) << name;
    }
    const QImage warning = images.image(skin_file::kWarningMask);
    // Null images all have the size 0 by 0, so without this check a missing mask and missing
    // warning images would match each other below.
    EXPECT_FALSE(warning.isNull());
    EXPECT_EQ(images.image(skin_file::kWarningNormal).size(), warning.size());
    EXPECT_EQ(images.image(skin_file::kWarningOver).size(), warning.size());
    EXPECT_FALSE(warningDialogShape(images).isEmpty());
}

TEST_F(ShippedSkin, OutlineIsIrregularAndHoldsEveryArea) {
    const QRegion& w = shape.windowShape;
    // A plain 800 by 540 rectangle would hold every area without trouble, so the outline is first
    // shown to be irregular: the corner is cut away and the middle is there.
    EXPECT_NE(w, QRegion(0, 0, 800, 540));
    EXPECT_FALSE(w.contains(QPoint(0, 0)));
    EXPECT_TRUE(w.contains(QPoint(400, 270)));
    auto inside = [&](const SkinArea& a) {
        // The intersection is compared with the whole area because QRegion::contains is already
        // true for a rectangle that only overlaps the region. An area without width counts as
        // inside.
        return a.width <= 0 || (w.intersected(QRect(a.x, a.y, a.width, a.height)) ==
                                QRegion(a.x, a.y, a.width, a.height));
    };
    for (int i = 0; i < kMainAreaCount; ++i) {
        EXPECT_TRUE(inside(skin.mainAreas[static_cast<std::size_t>(i)])) << "main " << i;
    }
    for (const auto& a : skin.advancedAreas) {
        EXPECT_TRUE(inside(a));
    }
    for (const auto& a : skin.colorAreas) {
        EXPECT_TRUE(inside(a));
    }
    for (const SkinRect* r :
         {&skin.macroNameRect, &skin.stepListRect, &skin.macroListRect, &skin.repeatCountRect}) {
        EXPECT_TRUE(w.contains(controlRect(*r)));
        // The name, step list and macro list rectangles must stay clear of the advanced page's
        // repaint region; the repeat count is the one exception.
        EXPECT_FALSE(shape.advancedRepaintRegion.intersects(controlRect(*r)) &&
                     r != &skin.repeatCountRect);
    }
}

TEST_F(ShippedSkin, AreasOfAPageDoNotOverlapWhereTheyAreLookedUp) {
    // Takes the last index inclusive, hence the counts minus one below, and starts j after i, so
    // each pair is tested once and no area against itself. Returning the pairs rather than a bool
    // lets a debugger show which areas collide.
    auto overlapping = [](const auto& table, int last) {
        std::vector<std::pair<int, int>> out;
        for (int i = 0; i <= last; ++i) {
            for (int j = i + 1; j <= last; ++j) {
                const auto& a = table[static_cast<std::size_t>(i)];
                const auto& b = table[static_cast<std::size_t>(j)];
                if (QRect(a.x, a.y, a.width, a.height)
                        .intersects(QRect(b.x, b.y, b.width, b.height))) {
                    out.emplace_back(i, j);
                }
            }
        }
        return out;
    };
    // The main page is checked only up to the last area its hit test looks at; areas beyond that
    // may lie over others.
    EXPECT_TRUE(overlapping(skin.mainAreas, main_area::kHitTestLastMain).empty());
    EXPECT_TRUE(overlapping(skin.advancedAreas, kAdvancedAreaCount - 1).empty());
    EXPECT_TRUE(overlapping(skin.colorAreas, kColorAreaCount - 1).empty());
}

TEST_F(ShippedSkin, LabelsFitTheirAreas) {
    const QFontMetrics fm(skinFont());
    auto fits = [&](const SkinArea& a) {
        // An area without text always fits; otherwise both the width of the text and the height of
        // a line must stay within the area.
        return a.text.empty() || (fm.horizontalAdvance(QString::fromStdString(a.text)) <= a.width &&
                                  fm.height() <= a.height);
    };
    for (int i = 0; i <= 36; ++i) {
        EXPECT_TRUE(fits(skin.mainAreas[static_cast<std::size_t>(i)])) << "main " << i;
    }
    for (const auto& a : skin.advancedAreas) {
        EXPECT_TRUE(fits(a)) << a.text;
    }
    for (const auto& a : skin.colorAreas) {
        EXPECT_TRUE(fits(a)) << a.text;
    }
    for (const auto& a : skin.warningAreas) {
        EXPECT_TRUE(fits(a)) << a.text;
    }
    // The longest status line and every function name fit where they are shown.
    EXPECT_LE(fm.horizontalAdvance(QString::fromUtf8("配置完成，请点击鼠标第[7]键运行驱动")),
              skin.mainAreas[1].width);
    // The notices are measured against the same area as the status line, mainAreas[1], so a longer
    // wording or a wider font shows up here.
    for (const char* notice : {kNoticeNoWaylandInput, kNoticeInputPortal, kNoticeInputUinput,
                               kNoticeInputVirtualKeyboard, kNoticeInputKwin, kNoticePortalAsking,
                               kNoticePortalRefused, kNoticePortalFailed, kNoticePortalEnded}) {
        EXPECT_LE(fm.horizontalAdvance(QString::fromUtf8(notice)), skin.mainAreas[1].width)
            << notice;
    }
    const auto& field = skin.mainAreas[main_area::kButtonFieldFirst];
    const int menuWidth = menuPanelGeometry(images.image(skin_file::kMenuMask)).width;
    // Entry 0 of the names is left out; the check starts at code 1.
    for (int code = 1; code < kFunctionNameCount; ++code) {
        const QString name =
            QString::fromStdString(skin.functionNames[static_cast<std::size_t>(code)]);
        // In a field 120 wide, a name may take 120 - 26 - 5 = 89 pixels. The same name must also
        // fit a menu row, which gives up 32 pixels of the menu's width.
        EXPECT_LE(5 + fm.horizontalAdvance(name), field.width - 26) << name.toStdString();
        EXPECT_LE(fm.horizontalAdvance(name), menuWidth - 32) << name.toStdString();
    }
    // Empty names would pass every width check above, so two entries are compared by their text,
    // which also shows that the table has not shifted.
    EXPECT_EQ(skin.functionNames[1], "左键");
    EXPECT_EQ(skin.functionNames[41], "宏1");
}

TEST_F(ShippedSkin, EveryLookDiffersWhereItShould) {
    // Buttons change under the pointer and when pressed; the status line does not.
    const QImage n = images.image("main_normal.jpg");
    const QImage o = images.image("main_over.jpg");
    const QImage d = images.image("main_down.jpg");
    // Adds up the red, green and blue differences over the area and takes the mean per pixel. The
    // division drops fractions, so the mean must reach 4: in a 10 by 10 area a total of 399 gives
    // 3 and does not count, while 400 does.
    auto differs = [](const QImage& a, const QImage& b, const SkinArea& r) {
        long diff = 0;
        for (int y = r.y; y < r.y + r.height; ++y) {
            for (int x = r.x; x < r.x + r.width; ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                diff += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                        std::abs(qBlue(p) - qBlue(q));
            }
        }
        // The lower bound of 1 keeps an empty area from dividing by zero; it then counts as not
        // different.
        return diff / std::max(1, r.width * r.height) > 3;
    };
    for (int i : {0, 2, 3, 4, 9, 12, 13, 14, 16, 17, 23, 27, 32, 41, 45, 65, 69, 75}) {
        const auto& a = skin.mainAreas[static_cast<std::size_t>(i)];
        EXPECT_TRUE(differs(n, d, a)) << "down look of " << i;
        // For areas from 65 on only the down look is compared with the normal one.
        if (i < 65) {
            EXPECT_TRUE(differs(n, o, a)) << "over look of " << i;
        }
    }
    EXPECT_FALSE(differs(n, o, skin.mainAreas[1]));
    EXPECT_FALSE(differs(n, d, skin.mainAreas[1]));
}

TEST_F(ShippedSkin, TheLitWaitingMarksBlendIntoTheFrame) {
    // The lit look of a waiting mark is copied onto the frame by the mark's area alone: along the
    // area's edge it must be the frame underneath (up to the images' compression), inside it lit.
    const QImage n = images.image("main_normal.jpg");
    const QImage o = images.image("main_over.jpg");
    // The difference of one pixel over three channels, from 0 for equal colours to 765 for black
    // against white.
    auto diff = [&](int x, int y) {
        const QRgb p = n.pixel(x, y), q = o.pixel(x, y);
        return std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
               std::abs(qBlue(p) - qBlue(q));
    };
    for (int b = 1; b <= kButtonCount; ++b) {
        // Buttons count from 1, so the first mark looked at is the area just after the base index.
        const auto& a = skin.mainAreas[static_cast<std::size_t>(main_area::kWaitMarkBase + b)];
        // Wider than two pixels, so that something is left between the left and right edge
        // columns.
        ASSERT_GT(a.width, 2) << b;
        long edge = 0;
        int edgePixels = 0;
        for (int y = a.y; y < a.y + a.height; ++y) {
            for (int x = a.x; x < a.x + a.width; ++x) {
                // Picks the border one pixel wide and counts each corner once: an area of 20 by 10
                // has 56 such pixels.
                if (y == a.y || y == a.y + a.height - 1 || x == a.x || x == a.x + a.width - 1) {
                    edge += diff(x, y);
                    ++edgePixels;
                }
            }
        }
        // A glow cut off by the area shows as some 60 here; the compression alone stays near 8.
        EXPECT_LE(edge / edgePixels, 20) << "edge of the lit mark of button " << b;
        // The centre pixel alone stands for the inside, so the mark must be lit in its middle; a
        // mark that looked the same in both images would pass the edge check but fail here.
        EXPECT_GT(diff(a.x + a.width / 2, a.y + a.height / 2), 60) << "lit mark of button " << b;
    }
}

} // namespace
} // namespace rivelo::test
