// The program's popup menus, painted by MenuStyle: item measures, the band, the ramp under the
// pointer, separators, and menus of any size, read back from rendered menus.
#include "painting/menu_style.h"

#include "desktop/tray_icon.h"

#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionMenuItem>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rivelo {
namespace {

constexpr QRgb kBand = qRgb(0, 120, 153);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kSeparatorRed = qRgb(255, 0, 0);
constexpr QRgb kSeparatorBlue = qRgb(0, 0, 255);

QImage render(QMenu& menu) {
    menu.adjustSize();
    return menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(MenuStyle, ItemsMeasureEightPixelsACharacterTrailingSpacesIncluded) {
    struct Case {
        const char* text;
        bool separator;
        QSize size;
    };
    const std::vector<Case> cases{
        {"按下  ", false, {32, 20}},
        {"选项前添加    ", false, {72, 20}},
        {"释放", false, {16, 20}},
        {"", true, {0, 1}},
        {"About Rivelo...", false, {120, 20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuStyle::measureItem(QString::fromUtf8(c.text), c.separator), c.size) << c.text;
    }
    // The menu's item: the measure with the room every item gets beside it.
    QStyleOptionMenuItem opt;
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    opt.text = QString::fromUtf8("按下  ");
    EXPECT_EQ(menuStyle()->sizeFromContents(QStyle::CT_MenuItem, &opt, QSize(), nullptr),
              QSize(32 + MenuStyle::kCheckRoom, 20));
}

class MenuLook : public ::testing::Test {
protected:
    void SetUp() override {
        first = menu.addAction(QString::fromUtf8("按下  "));
        second = menu.addAction(QString::fromUtf8("选项前添加    "));
        menu.addSeparator();
        third = menu.addAction(QString::fromUtf8("释放"));
        applyMenuStyle(&menu);
    }
    QMenu menu;
    QAction* first = nullptr;
    QAction* second = nullptr;
    QAction* third = nullptr;
};

TEST_F(MenuLook, RowsAreTwentyHighSeparatorsOneAndEveryItemAsWideAsTheWidest) {
    render(menu);
    const QRect a = menu.actionGeometry(first);
    const QRect b = menu.actionGeometry(second);
    const QRect sep = menu.actionGeometry(menu.actions()[2]);
    const QRect c = menu.actionGeometry(third);
    EXPECT_EQ(a.height(), 20);
    EXPECT_EQ(b.height(), 20);
    EXPECT_EQ(sep.height(), 1);
    EXPECT_EQ(c.height(), 20);
    EXPECT_EQ(b.width(), 72 + MenuStyle::kCheckRoom);
    EXPECT_EQ(a.width(), b.width());
    EXPECT_EQ(b.top(), a.bottom() + 1);
    EXPECT_EQ(c.top(), sep.bottom() + 1);
}

TEST_F(MenuLook, ItemsAtRestShowTheTealBandWithWhiteTextTenPixelsIn) {
    const QImage img = render(menu);
    for (QAction* item : {first, second, third}) {
        const QRect r = menu.actionGeometry(item);
        int firstInk = r.right() + 1;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb px = img.pixel(x, y);
                ASSERT_TRUE(px == kBand || px == kWhite)
                    << item->text().toStdString() << " at " << x << "," << y;
                if (px == kWhite) {
                    firstInk = std::min(firstInk, x);
                }
            }
        }
        EXPECT_GE(firstInk, r.left() + 10) << item->text().toStdString();
        EXPECT_LE(firstInk, r.left() + 12) << item->text().toStdString();
    }
}

TEST_F(MenuLook, TheItemUnderThePointerShowsAnOutlineAndTheIntegerStepRamp) {
    menu.setActiveAction(second);
    const QImage img = render(menu);
    const QRect r = menu.actionGeometry(second);
    // The outline: the first and last rows and columns.
    for (int x = r.left(); x <= r.right(); ++x) {
        EXPECT_EQ(img.pixel(x, r.top()), kBlack) << x;
        EXPECT_EQ(img.pixel(x, r.bottom()), kBlack) << x;
    }
    EXPECT_EQ(img.pixel(r.left(), r.top() + 5), kBlack);
    EXPECT_EQ(img.pixel(r.right(), r.top() + 5), kBlack);
    // 18 rows inside: green rises by 14 a row from 0 to 238, red 0 and blue 255 throughout; the
    // text is white over it.
    for (int k = 0; k < 18; ++k) {
        const QRgb want = qRgb(0, 14 * k, 255);
        int ramp = 0;
        for (int x = r.left() + 1; x < r.right(); ++x) {
            const QRgb px = img.pixel(x, r.top() + 1 + k);
            ASSERT_TRUE(px == want || px == kWhite) << "row " << k << " x " << x;
            ramp += px == want ? 1 : 0;
        }
        EXPECT_GT(ramp, 0) << k;
    }
    EXPECT_EQ(img.pixel(r.right() - 1, r.bottom() - 1), qRgb(0, 238, 255));
    // The other items stay as they were.
    EXPECT_EQ(img.pixel(menu.actionGeometry(first).right() - 1, menu.actionGeometry(first).top()),
              kBand);
}

TEST_F(MenuLook, ASeparatorIsAFrameFromTwentyFivePixelsIn) {
    const QImage img = render(menu);
    const QRect sep = menu.actionGeometry(menu.actions()[2]);
    ASSERT_EQ(sep.height(), 1);
    // One pixel high: the bottom side, drawn last, covers the top one.
    for (int x = sep.left() + 25; x <= sep.right(); ++x) {
        EXPECT_EQ(img.pixel(x, sep.top()), kSeparatorBlue) << x;
    }
    for (int x = sep.left(); x < sep.left() + 25; ++x) {
        EXPECT_NE(img.pixel(x, sep.top()), kSeparatorBlue) << x;
        EXPECT_NE(img.pixel(x, sep.top()), kWhite) << x;
    }
    // Taller, the frame shows both colours: top and left red, bottom and right blue.
    QImage tall(60, 6, QImage::Format_RGB32);
    tall.fill(kBand);
    QPainter p(&tall);
    QStyleOptionMenuItem opt;
    opt.menuItemType = QStyleOptionMenuItem::Separator;
    opt.rect = tall.rect();
    menuStyle()->drawControl(QStyle::CE_MenuItem, &opt, &p, nullptr);
    p.end();
    EXPECT_EQ(tall.pixel(24, 0), kBand);
    EXPECT_EQ(tall.pixel(25, 0), kSeparatorRed);
    EXPECT_EQ(tall.pixel(58, 0), kSeparatorRed);
    EXPECT_EQ(tall.pixel(25, 3), kSeparatorRed);
    EXPECT_EQ(tall.pixel(59, 0), kSeparatorBlue);
    EXPECT_EQ(tall.pixel(59, 3), kSeparatorBlue);
    EXPECT_EQ(tall.pixel(25, 5), kSeparatorBlue);
    EXPECT_EQ(tall.pixel(40, 3), kBand);
}

TEST(MenuStyle, MenusOfAnySizeAndDepthArePaintedAlike) {
    QMenu top;
    std::vector<QMenu*> subs;
    for (int i = 0; i < 40; ++i) {
        if (i % 10 == 9) {
            QMenu* sub = top.addMenu(QStringLiteral("sub %1").arg(i));
            for (int j = 0; j < 5; ++j) {
                sub->addAction(QStringLiteral("item %1").arg(j));
            }
            subs.push_back(sub);
        } else {
            top.addAction(QStringLiteral("item%1 ").arg(i, 2, 10, QLatin1Char('0')));
        }
    }
    applyMenuStyle(&top);
    EXPECT_EQ(top.style(), menuStyle());
    for (QMenu* sub : subs) {
        EXPECT_EQ(sub->style(), menuStyle());
    }
    const QImage img = render(top);
    for (QAction* a : top.actions()) {
        const QRect r = top.actionGeometry(a);
        EXPECT_EQ(r.height(), 20) << a->text().toStdString();
        EXPECT_EQ(r.width(), 56 + MenuStyle::kCheckRoom) << a->text().toStdString();
    }
    // An item that opens a submenu shows the style's white arrow at its right end.
    const QRect s = top.actionGeometry(subs.front()->menuAction());
    int arrow = 0;
    for (int x = s.right() - 10; x <= s.right(); ++x) {
        arrow += img.pixel(x, s.center().y()) == kWhite ? 1 : 0;
    }
    EXPECT_GT(arrow, 0);
}

TEST(MenuStyle, ACheckedItemShowsATickAtItsRightEnd) {
    QMenu menu;
    QAction* on = menu.addAction(QStringLiteral("on  "));
    QAction* off = menu.addAction(QStringLiteral("off "));
    for (QAction* a : {on, off}) {
        a->setCheckable(true);
    }
    on->setChecked(true);
    applyMenuStyle(&menu);
    const QImage img = render(menu);
    const auto inkAtRight = [&](QAction* a) {
        const QRect r = menu.actionGeometry(a);
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.right() - MenuStyle::kCheckRoom + 1; x <= r.right(); ++x) {
                n += img.pixel(x, y) == kWhite ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_GT(inkAtRight(on), 0);
    EXPECT_EQ(inkAtRight(off), 0);
}

TEST(MenuStyle, TheTrayMenuIsPaintedByIt) {
    QPixmap icon(16, 16);
    icon.fill(Qt::darkRed);
    TrayIcon tray{QIcon(icon), QStringLiteral("tip")};
    EXPECT_EQ(tray.menu()->style(), menuStyle());
    const QImage img = render(*tray.menu());
    const QRect first = tray.menu()->actionGeometry(tray.menu()->actions().front());
    EXPECT_EQ(first.height(), 20);
    // "显示界面   ": seven characters.
    EXPECT_EQ(first.width(), 56 + MenuStyle::kCheckRoom);
    EXPECT_EQ(img.pixel(first.right() - 1, first.top() + 1), kBand);
}

} // namespace
} // namespace rivelo
