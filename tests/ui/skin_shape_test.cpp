// Window shapes against the pixel sets they must be, and the repaint region of the macro page.
#include "skin_fixture.h"

#include "painting/compose_panels.h"
#include "painting/skin_shape.h"

#include <QFile>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace rivelo::test {
namespace {

// Regions are compared as pixel sets (two equal sets may be stored as different rectangles).
bool sameSet(const QRegion& a, const QRegion& b) {
    // The symmetric difference holds the pixels that belong to just one of the two, so it is empty
    // exactly when the sets are equal.
    return a.xored(b).isEmpty();
}

// The region of a mask the slow way: one pixel at a time.
QRegion naiveRegion(const QImage& mask) {
    QRegion r;
    for (int y = 0; y < mask.height(); ++y) {
        for (int x = 0; x < mask.width(); ++x) {
            const QRgb c = mask.pixel(x, y);
            // A pixel belongs to the region as soon as one channel is 100 or less. The rule is
            // spelled out again here so that the result does not depend on the code being tested.
            if (!(qRed(c) > 100 && qGreen(c) > 100 && qBlue(c) > 100)) {
                r += QRect(x, y, 1, 1);
            }
        }
    }
    return r;
}

// Compares twice, once as sets and once by asking for each point. The loops run from -1 to the
// width and height inclusive, so a region that spills one pixel over an edge is noticed. A failed
// ASSERT leaves this helper only; the calling test goes on.
void expectSamePixels(const QRegion& got, const QRegion& want, const QSize& size) {
    EXPECT_TRUE(got.xored(want).isEmpty());
    for (int y = -1; y <= size.height(); ++y) {
        for (int x = -1; x <= size.width(); ++x) {
            ASSERT_EQ(got.contains(QPoint(x, y)), want.contains(QPoint(x, y))) << x << "," << y;
        }
    }
}

TEST(MaskRule, StrictlyAboveOneHundredIsLight) {
    struct Case {
        int r, g, b;
        bool light;
    };
    for (const Case& c :
         {Case{101, 101, 101, true}, Case{101, 101, 100, false}, Case{100, 255, 255, false},
          Case{255, 255, 255, true}, Case{0, 0, 0, false}, Case{255, 101, 255, true},
          Case{255, 255, 99, false}}) {
        // The pixel under test sits between two black ones. When it is light, the row must split
        // into two runs and still keep both neighbours.
        QImage m(3, 1, QImage::Format_RGB32);
        m.fill(Qt::black);
        m.setPixel(1, 0, qRgb(c.r, c.g, c.b));
        const QRegion r = regionFromMask(m);
        EXPECT_EQ(r.contains(QPoint(1, 0)), !c.light) << c.r << "," << c.g << "," << c.b;
        EXPECT_TRUE(r.contains(QPoint(0, 0)));
        EXPECT_TRUE(r.contains(QPoint(2, 0)));
    }
}

TEST(MaskRule, AllBlackIsTheRectangleAndAllWhiteIsNothing) {
    QImage m(17, 9, QImage::Format_RGB32);
    m.fill(Qt::black);
    EXPECT_TRUE(sameSet(regionFromMask(m), QRegion(0, 0, 17, 9)));
    m.fill(Qt::white);
    EXPECT_TRUE(regionFromMask(m).isEmpty());
    // A null image gives an empty region, just like an all-white mask.
    EXPECT_TRUE(regionFromMask(QImage()).isEmpty());
}

TEST(MaskRule, RegionIsExactlyThePixelSetOfAnyMask) {
    // The fixed seed gives the same masks on each run, so a failure can be repeated.
    QRandomGenerator rng(1234);
    for (int round = 0; round < 20; ++round) {
        const int w = 1 + static_cast<int>(rng.bounded(40));
        const int h = 1 + static_cast<int>(rng.bounded(30));
        QImage m(w, h, QImage::Format_RGB32);
        // Runs and repeated rows, with values around the edge of the rule.
        for (int y = 0; y < h; ++y) {
            // About one row in three copies the row above it, which gives the mask bands taller
            // than one row. The first row has nothing above it to copy.
            if (y > 0 && rng.bounded(3) == 0) {
                std::memcpy(m.scanLine(y), m.constScanLine(y - 1), static_cast<std::size_t>(w) * 4);
                continue;
            }
            for (int x = 0; x < w; ++x) {
                // Green is exactly base and so decides the pixel. With 100 it is dark even when
                // red is 250 and blue 101; with 101 no channel falls below 101 and it is light.
                const int base = rng.bounded(2) == 0 ? 100 : 101;
                m.setPixel(
                    x, y,
                    qRgb(base + static_cast<int>(rng.bounded(2)) * (rng.bounded(2) ? 150 : 0), base,
                         base + static_cast<int>(rng.bounded(2))));
            }
        }
        expectSamePixels(regionFromMask(m), naiveRegion(m), m.size());
    }
}

TEST(MaskRule, EllipseMaskGivesExactlyTheEllipse) {
    QImage m(61, 37, QImage::Format_RGB32);
    m.fill(Qt::white);
    QPainter p(&m);
    p.setRenderHint(QPainter::Antialiasing); // grey edge pixels, both sides of the rule
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(QRectF(3.3, 2.7, 54, 31));
    // Ends the painting before the pixels are read.
    p.end();
    const QRegion r = regionFromMask(m);
    // The reference is the painted image and not the ideal curve. An edge pixel half covered by
    // grey 20 on white comes to about 137 and is light, while one covered three quarters comes to
    // about 79 and is dark.
    expectSamePixels(r, naiveRegion(m), m.size());
    EXPECT_TRUE(r.contains(QPoint(30, 18)));
    EXPECT_FALSE(r.contains(QPoint(1, 1)));
}

TEST(MaskShape, IdenticalRowsShareABand) {
    QImage m(10, 6, QImage::Format_RGB32);
    m.fill(Qt::white);
    for (int y = 1; y < 5; ++y) {
        m.setPixel(2, y, qRgb(0, 0, 0));
        m.setPixel(3, y, qRgb(0, 0, 0));
        m.setPixel(7, y, qRgb(0, 0, 0));
    }
    // The last argument is the distance between rows in pixels, hence the bytes per line divided
    // by 4.
    const MaskShape s = maskShapeFromPixels(reinterpret_cast<const std::uint32_t*>(m.constBits()),
                                            10, 6, static_cast<int>(m.bytesPerLine() / 4));
    ASSERT_EQ(s.bands.size(), 1u);
    EXPECT_EQ(s.bands[0].top, 1);
    EXPECT_EQ(s.bands[0].height, 4);
    // The end of a run is exclusive: {2, 4} covers columns 2 and 3, and {7, 8} covers column 7
    // alone. The white rows 0 and 5 produce no band.
    EXPECT_EQ(s.bands[0].runs, (std::vector<MaskRun>{{2, 4}, {7, 8}}));
    // Three dark pixels in each of four rows.
    EXPECT_EQ(s.pixelCount(), 12);
    EXPECT_TRUE(s.contains(3, 4));
    EXPECT_FALSE(s.contains(3, 5));
    EXPECT_FALSE(s.contains(4, 2));
}

// Builds a skin with just the four control rectangles set. Each is given by its edges, so {10, 10,
// 30, 20} is 20 wide and 10 high.
SkinSet withControls(SkinRect name, SkinRect steps, SkinRect list, SkinRect repeat) {
    SkinSet s;
    s.macroNameRect = name;
    s.stepListRect = steps;
    s.macroListRect = list;
    s.repeatCountRect = repeat;
    return s;
}

TEST(AdvancedRepaintRegion, ControlsInsideTheWindowAreCutOut) {
    const QRegion window(0, 0, 100, 80);
    const SkinSet s =
        withControls({10, 10, 30, 20}, {40, 10, 90, 70}, {10, 30, 30, 70}, {60, 0, 80, 8});
    const QRegion r = advancedRepaintRegionFor(window, s);
    EXPECT_TRUE(sameSet(r, window - QRegion(10, 10, 20, 10) - QRegion(40, 10, 50, 60) -
                               QRegion(10, 30, 20, 40)));
    // QRegion::contains is true for a rectangle as soon as they overlap; that the whole box stays
    // follows from the comparison above.
    EXPECT_TRUE(r.contains(QRect(60, 0, 20, 8))); // the repeat box stays
}

TEST(AdvancedRepaintRegion, OverlapsAreToggledTwiceAndOutsidePartsAdded) {
    const QRegion window(0, 0, 100, 80);
    // The name box and the step list overlap in 20..30 x 10..20; the macro list pokes out at the
    // right of the window.
    const SkinSet s = withControls({10, 10, 30, 20}, {20, 10, 50, 40}, {90, 50, 120, 60}, {});
    const QRegion r = advancedRepaintRegionFor(window, s);
    // Each control is toggled in turn. The macro list covers x 90 to 119 while the window ends at
    // 99, so its first ten columns are removed and the other twenty are added.
    QRegion want = window;
    want = want.xored(QRegion(10, 10, 20, 10));
    want = want.xored(QRegion(20, 10, 30, 30));
    want = want.xored(QRegion(90, 50, 30, 10));
    EXPECT_TRUE(sameSet(r, want));
    EXPECT_TRUE(r.contains(QPoint(25, 15)));  // covered twice: stays
    EXPECT_FALSE(r.contains(QPoint(15, 15))); // name box only
    EXPECT_FALSE(r.contains(QPoint(40, 30))); // step list only
    EXPECT_TRUE(r.contains(QPoint(110, 55))); // outside the window: added
    EXPECT_FALSE(r.contains(QPoint(95, 55)));
}

TEST(AdvancedRepaintRegion, EdgesGivenBackwardsAreSwapped) {
    // Left 30 and right 10 become x 10 and width 20; top 20 and bottom 5 become y 5 and height 15.
    EXPECT_EQ(controlRect(SkinRect{30, 20, 10, 5}), QRect(10, 5, 20, 15));
    // Equal left and right edges leave no width, so the height of 4 does not count.
    EXPECT_TRUE(controlRect(SkinRect{5, 5, 5, 9}).isEmpty());
}

TEST(WindowShape, BuiltFromTheMaskFile) {
    SyntheticSkin synth;
    QImage mask(40, 30, QImage::Format_RGB32);
    mask.fill(Qt::white);
    // The unnamed painter is destroyed at the end of this statement, so the painting is complete
    // before the image is written.
    QPainter(&mask).fillRect(QRect(5, 5, 20, 10), Qt::black);
    writeImage(synth.folder(), "main_mask.jpg", mask);
    SkinSet skin;
    // By its edges this is a 4 x 4 box, wholly inside the black rectangle. The other controls stay
    // empty and cut nothing out.
    skin.macroNameRect = {6, 6, 10, 10};
    const auto shape =
        buildWindowShape(skin, QString::fromStdString(synth.folder() + "/main_mask.jpg"),
                         QString::fromStdString(synth.folder() + "/main_normal.jpg"));
    EXPECT_TRUE(shape.fromMask);
    // The call also stores the size of the mask in the skin it is given.
    EXPECT_EQ(skin.maskWidth, 40);
    EXPECT_EQ(skin.maskHeight, 30);
    EXPECT_TRUE(sameSet(shape.windowShape, QRegion(5, 5, 20, 10)));
    EXPECT_TRUE(sameSet(shape.advancedRepaintRegion, QRegion(5, 5, 20, 10) - QRegion(6, 6, 4, 4)));
}

TEST(WindowShape, MissingOrBrokenMaskFallsBackToTheFaceRectangle) {
    SyntheticSkin synth;
    synth.write();
    const QString mask = QString::fromStdString(synth.folder() + "/main_mask.jpg");
    const QString face = QString::fromStdString(synth.folder() + "/main_normal.jpg");
    for (bool broken : {false, true}) {
        // Removed in both rounds: the first one then finds no file, the second one a new file that
        // no decoder can read.
        QFile::remove(mask);
        if (broken) {
            QFile f(mask);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("not an image");
        }
        SkinSet skin;
        const auto shape = buildWindowShape(skin, mask, face);
        EXPECT_FALSE(shape.fromMask);
        EXPECT_TRUE(sameSet(shape.windowShape, QRegion(0, 0, kWidth, kHeight)));
        EXPECT_EQ(skin.maskWidth, kWidth);
        EXPECT_TRUE(shape.problem.contains(QString::fromUtf8("找不到配置文件")));
        EXPECT_TRUE(shape.problem.contains(QStringLiteral("main_mask.jpg")));
    }
    // The unreadable mask of the second round is still in place. With the face gone as well, the
    // shape is empty and the size 0.
    QFile::remove(face);
    SkinSet skin;
    const auto shape = buildWindowShape(skin, mask, face);
    EXPECT_TRUE(shape.windowShape.isEmpty());
    EXPECT_EQ(skin.maskWidth, 0);
}

TEST(WarningShape, BmpMaskFollowsTheSameRule) {
    SyntheticSkin synth;
    QImage mask(20, 10, QImage::Format_RGB32);
    mask.fill(Qt::white);
    mask.setPixel(3, 3, qRgb(100, 255, 255));
    mask.setPixel(4, 3, qRgb(101, 101, 101));
    mask.setPixel(5, 3, qRgb(0, 0, 0));
    // BMP stores the exact values, so 100 and 101 are still on different sides of the rule when
    // read back.
    mask.save(QString::fromStdString(synth.folder() + "/warning_mask.bmp"), "BMP");
    SkinImageCache images(synth.folder());
    const QRegion r = warningDialogShape(images);
    EXPECT_TRUE(sameSet(r, QRegion(3, 3, 1, 1) + QRegion(5, 3, 1, 1)));
}

} // namespace
} // namespace rivelo::test
