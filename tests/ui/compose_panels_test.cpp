// Faces of the function menu panels and the warning dialog, read back pixel by pixel.
#include "skin_fixture.h"

#include "painting/compose_panels.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace rivelo::test {
namespace {

// Row labels are white and the one under the pointer red; the warning dialog uses red for its
// texts throughout.
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kRed = qRgb(255, 0, 0);

TEST(PanelGeometry, FromTheMasks) {
    // The menu has ten rows and one closing pixel line: 400 / 10 = 40 per row and 10 * 40 + 1 =
    // 401 in height. Only the mask's size is used, so its pixels can stay unset.
    const auto menu = menuPanelGeometry(QImage(180, 400, QImage::Format_RGB32));
    EXPECT_EQ(menu.width, 180);
    EXPECT_EQ(menu.rowHeight, 40);
    EXPECT_EQ(menu.height, 401);
    const QImage sub(200, 480, QImage::Format_RGB32);
    // The sub-menu's mask is divided into twelve bands, 480 / 12 = 40, whatever the number of
    // labels. Six labels then take 6 * 40 + 1 = 241.
    EXPECT_EQ(subMenuGeometry(sub, 6).rowHeight, 40);
    EXPECT_EQ(subMenuGeometry(sub, 6).height, 241);
    // Without rows there is no closing line either, so the height is 0 and not 1; a mask that
    // could not be read gives 0 as well.
    EXPECT_EQ(subMenuGeometry(sub, 0).height, 0);
    EXPECT_EQ(menuPanelGeometry(QImage()).height, 0);
}

// Here the skin is not loaded from files. SetUp() writes the panel images into the synthetic
// folder and fills in the names by hand, and the composing functions take both directly.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string f = synth.folder();
        // Function menu: 120 x 201 (rows of 20); sub-menu: 120 x 241 (bands of 20).
        writeImage(f, "menu_mask.jpg", encodedImage(120, 201, kNormal));
        writeImage(f, "menu_normal.jpg", encodedImage(120, 201, kNormal));
        writeImage(f, "menu_over.jpg", encodedImage(120, 201, kOver));
        writeImage(f, "menu_down.jpg", encodedImage(120, 201, kDown));
        writeImage(f, "advanced menu_mask.jpg", encodedImage(120, 241, kNormal));
        writeImage(f, "advanced menu_normal.jpg", encodedImage(120, 241, kNormal));
        writeImage(f, "advanced menu_over.jpg", encodedImage(120, 241, kOver));
        writeImage(f, "advanced menu_down.jpg", encodedImage(120, 241, kDown));
        // Names start at index 1, as the rows do: row n shows functionNames[n].
        for (int i = 1; i <= 10; ++i) {
            skin.functionNames[static_cast<std::size_t>(i)] = "F" + std::to_string(i);
        }
    }
    SyntheticSkin synth;
    SkinSet skin;
    // Built from synth.folder(), so synth must stay declared above it; members are initialised in
    // the order of their declaration.
    SkinImageCache images{synth.folder()};
};

TEST_F(PanelTest, RowUnderThePointerComesFromTheOverOrDownImage) {
    // Rows count from 1: row 3 starts at 20 * (3 - 1) = 40 and ends before 60. The checks of 40,
    // 20 and 141 pixel rows together cover the full 201.
    QImage f = composeMenuPanel(images, skin, 3, false);
    ASSERT_EQ(f.size(), QSize(120, 201));
    EXPECT_EQ(areaShows(f, SkinArea{0, 40, 120, 20, ""}, kOver), std::nullopt);
    EXPECT_EQ(areaShows(f, SkinArea{0, 0, 120, 40, ""}, kNormal), std::nullopt);
    EXPECT_EQ(areaShows(f, SkinArea{0, 60, 120, 141, ""}, kNormal), std::nullopt);
    f = composeMenuPanel(images, skin, 3, true);
    EXPECT_EQ(areaShows(f, SkinArea{0, 40, 120, 20, ""}, kDown), std::nullopt);
    // Row 11 is the panel's last pixel line; 255 shows nothing.
    f = composeMenuPanel(images, skin, 11, false);
    EXPECT_EQ(areaShows(f, SkinArea{0, 200, 120, 1, ""}, kOver), std::nullopt);
    EXPECT_EQ(areaShows(f, SkinArea{0, 0, 120, 200, ""}, kNormal), std::nullopt);
    f = composeMenuPanel(images, skin, 255, false);
    EXPECT_EQ(areaShows(f, SkinArea{0, 0, 120, 201, ""}, kNormal), std::nullopt);
}

TEST_F(PanelTest, LabelsAreCentredInTheirRowsAndRedUnderThePointer) {
    const QImage f = composeMenuPanel(images, skin, 2, false);
    const QFontMetrics fm(skinFont());
    for (int row = 1; row <= 10; ++row) {
        const QString s = QStringLiteral("F%1").arg(row);
        const int x = (120 - fm.horizontalAdvance(s)) / 2;
        // The text is centred within its own row. Row 3, for example, starts at 40 and adds half
        // of what the font's height leaves of 20.
        const int y = 20 * (row - 1) + (20 - fm.height()) / 2;
        const QRect band(0, 20 * (row - 1), 120, 20);
        // Each band is compared in the colour due to it, so a label running into a neighbouring
        // row of the same colour is noticed there as surplus ink.
        EXPECT_EQ(pixelsOf(f, row == 2 ? kRed : kWhite, band), shifted(inkOf(s), x, y)) << row;
    }
}

TEST_F(PanelTest, SubMenuHasOneRowPerLabel) {
    // Bands are 241 / 12 = 20 high and six labels give 6 * 20 + 1 = 121. The pointer on row 6
    // lights pixel rows 100 to 119.
    const QImage f = composeSubMenuPanel(images, {"a", "b", "c", "d", "e", "f"}, 6, false);
    ASSERT_EQ(f.size(), QSize(120, 121));
    EXPECT_EQ(areaShows(f, SkinArea{0, 100, 120, 20, ""}, kOver), std::nullopt);
    // An empty list gives a null image, even with a row number passed for the pointer.
    EXPECT_TRUE(composeSubMenuPanel(images, {}, 1, false).isNull());
}

TEST_F(PanelTest, WarningDialogHighlightsTheButtonAndDrawsEveryTextRed) {
    const std::string f = synth.folder();
    QImage mask(120, 90, QImage::Format_RGB32);
    mask.fill(Qt::black);
    mask.save(QString::fromStdString(f + "/warning_mask.bmp"), "BMP");
    writeImage(f, "warning_normal.jpg", encodedImage(120, 90, kNormal));
    writeImage(f, "warning_over.jpg", encodedImage(120, 90, kOver));
    skin.warningAreas[0] = SkinArea{10, 60, 40, 20, "OK"};
    skin.warningAreas[1] = SkinArea{60, 60, 40, 20, "NO"};
    skin.warningAreas[2] = SkinArea{10, 10, 100, 30, "msg"};
    // The pointed-at button counts from 1, so 2 means warningAreas[1]; the first button must keep
    // its normal look.
    const QImage d = composeWarningDialog(images, skin, 2);
    ASSERT_EQ(d.size(), QSize(120, 90));
    EXPECT_EQ(areaShows(d, skin.warningAreas[1], kOver), std::nullopt);
    EXPECT_EQ(areaShows(d, skin.warningAreas[0], kNormal), std::nullopt);
    const QFontMetrics fm(skinFont());
    // The three texts share one colour, so their ink is merged into one set and compared over the
    // whole dialog at once. This also shows that pointing at a button does not change a text's
    // colour.
    std::set<std::pair<int, int>> want;
    for (const auto& a : skin.warningAreas) {
        const QString s = QString::fromStdString(a.text);
        const auto ink = shifted(inkOf(s), a.x + (a.width - fm.horizontalAdvance(s)) / 2,
                                 a.y + (a.height - fm.height()) / 2);
        want.insert(ink.begin(), ink.end());
    }
    EXPECT_EQ(pixelsOf(d, kRed, d.rect()), want);
    EXPECT_TRUE(pixelsOf(d, kWhite, d.rect()).empty());
}

} // namespace
} // namespace rivelo::test
