// The program's popup menus, painted by MenuStyle in the skin's dark colours: item measures, the
// band, the row under the pointer, disabled rows, separators, the border, menus of any size and
// at any resolution, read back from rendered menus.
#include "painting/menu_style.h"

#include "desktop/tray_icon.h"
#include "painting/compose_frame.h"
#include "presentation/panel_rules.h"
#include "window/ui_language.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionMenuItem>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace rivelo {
namespace {

// Builds real QMenu objects, styles them, paints them off screen and compares exact pixel colours
// and item rectangles with the constants below. Control runs from adding actions, through
// applyMenuStyle, to a laid-out and painted image whose pixels are looked up at the positions
// actionGeometry reports. The layout has to be settled first, by render or adjustSize, or those
// rectangles would not match the image. Widths are expected as the larger of a fixed measure per
// character and the room the text takes in the current font, so the checks hold for either
// typeface.
constexpr QRgb kBand = qRgb(0x18, 0x1b, 0x21);
constexpr QRgb kBorder = qRgb(0x44, 0x49, 0x55);
constexpr QRgb kText = qRgb(0xd4, 0xd8, 0xe0);
constexpr QRgb kGreyed = qRgb(0x5c, 0x62, 0x6e);
constexpr QRgb kHighlight = qRgb(0x2e, 0x32, 0x3b);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kAccent = qRgb(0xe5, 0x39, 0x35);
constexpr QRgb kSeparator = qRgb(0x34, 0x39, 0x44);
constexpr QRgb kShortcut = qRgb(0x8a, 0x91, 0x9e);

// The menu's colours are the skin's (the function menu panel's rows and accent).
static_assert(qRgb(kMenuBand.r, kMenuBand.g, kMenuBand.b) == kBand);
// Compared at compile time, so changing the skin's band or accent stops the build here. The other
// colours above are plain literals that are compared with rendered pixels.
static_assert(qRgb(kMenuAccent.r, kMenuAccent.g, kMenuAccent.b) == kAccent);

// Sizes the menu to its items before grabbing it, so actionGeometry and the image agree
// afterwards. The conversion to RGB32 gives pixels an opaque alpha, which qRgb also sets, so whole
// values can be compared with ==.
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
    // A Chinese character counts as one, like a Latin letter or a space: two characters and two
    // spaces make 4 x 8 = 32, five and four make 72, and the fifteen of the About text make 120. A
    // separator has no width of its own.
    const std::vector<Case> cases{
        {"按下  ", false, {32, 20}},
        {"选项前添加    ", false, {72, 20}},
        {"释放", false, {16, 20}},
        {"", true, {0, 7}},
        {"About Rivelo...", false, {120, 20}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuStyle::measureItem(QString::fromUtf8(c.text), c.separator), c.size) << c.text;
    }
    // The menu's item: the measure, or the room its text takes where that is more, with the room
    // every item gets beside it.
    QStyleOptionMenuItem opt;
    opt.menuItemType = QStyleOptionMenuItem::Normal;
    for (const char* text : {"按下  ", "选项前添加    ", "About Rivelo..."}) {
        opt.text = QString::fromUtf8(text);
        // The check room is left out of this maximum and added once in the expectation below,
        // whichever of the two widths wins.
        const int width = std::max(MenuStyle::measureItem(opt.text, false).width(),
                                   MenuStyle::textRoom(opt.text));
        // The contents size passed in is invalid and there is no widget, so the expected width has
        // to come from the option's text.
        EXPECT_EQ(menuStyle()->sizeFromContents(QStyle::CT_MenuItem, &opt, QSize(), nullptr),
                  QSize(width + MenuStyle::kCheckRoom, 20))
            << text;
        // A lower bound worked out separately from the font: ten pixels of left inset plus the
        // text's advance. Without it, a textRoom that was too small would agree with itself above.
        EXPECT_GE(MenuStyle::textRoom(opt.text),
                  10 + QFontMetrics(skinFont()).horizontalAdvance(opt.text));
    }
}

// Gives each test a fresh menu of two items, a separator and a third item. The menu owns the
// actions, so the raw pointers stay valid as long as the fixture does.
class MenuLook : public ::testing::Test {
protected:
    void SetUp() override {
        first = menu.addAction(QString::fromUtf8("按下  "));
        second = menu.addAction(QString::fromUtf8("选项前添加    "));
        // The separator's action is not kept; tests fetch it as actions()[2], so inserting an
        // action before it would make them look at the wrong row.
        menu.addSeparator();
        third = menu.addAction(QString::fromUtf8("释放"));
        applyMenuStyle(&menu);
    }
    QMenu menu;
    QAction* first = nullptr;
    QAction* second = nullptr;
    QAction* third = nullptr;
};

TEST_F(MenuLook, RowsAreTwentyHighSeparatorsSevenAndEveryItemAsWideAsTheWidest) {
    // The image is not needed here; the call is made for the layout it settles before the geometry
    // is read.
    render(menu);
    const QRect a = menu.actionGeometry(first);
    const QRect b = menu.actionGeometry(second);
    const QRect sep = menu.actionGeometry(menu.actions()[2]);
    const QRect c = menu.actionGeometry(third);
    EXPECT_EQ(a.height(), 20);
    EXPECT_EQ(b.height(), 20);
    EXPECT_EQ(sep.height(), 7);
    EXPECT_EQ(c.height(), 20);
    // 72 is the second item's nine characters at 8 pixels, trailing spaces counted; textRoom
    // replaces it when the face needs more.
    EXPECT_EQ(b.width(), std::max(72, MenuStyle::textRoom(second->text())) + MenuStyle::kCheckRoom);
    EXPECT_EQ(a.width(), b.width());
    // QRect::bottom() is the last row inside the rectangle, so + 1 means the items touch with no
    // gap between them.
    EXPECT_EQ(b.top(), a.bottom() + 1);
    EXPECT_EQ(c.top(), sep.bottom() + 1);
}

TEST_F(MenuLook, ItemsAtRestShowTheDarkBandWithLightTextTenPixelsInAndAThinBorder) {
    const QImage img = render(menu);
    for (QAction* item : {first, second, third}) {
        const QRect r = menu.actionGeometry(item);
        // Starts one past the right edge, so a row where no text was painted fails the upper bound
        // below instead of passing unnoticed.
        int firstInk = r.right() + 1;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb px = img.pixel(x, y);
                // Just two exact colours are accepted, so smoothed glyph edges, which blend text
                // and band, would fail. The fatal assertion stops at the first bad pixel rather
                // than reporting thousands.
                ASSERT_TRUE(px == kBand || px == kText)
                    << item->text().toStdString() << " at " << x << "," << y;
                if (px == kText) {
                    firstInk = std::min(firstInk, x);
                }
            }
        }
        EXPECT_GE(firstInk, r.left() + 10) << item->text().toStdString();
        // The two extra pixels allow for blank columns at the left of a glyph.
        EXPECT_LE(firstInk, r.left() + 12) << item->text().toStdString();
    }
    // One pixel of border all round, the items inside it.
    const QRect all = img.rect();
    for (const QPoint p : {all.topLeft(), all.topRight(), all.bottomLeft(), all.bottomRight(),
                           QPoint(all.center().x(), 0), QPoint(0, all.center().y())}) {
        EXPECT_EQ(img.pixel(p), kBorder) << p.x() << "," << p.y();
    }
    // Starting at (1,1) shows that the border takes one pixel and that no further margin lies
    // between it and the items.
    EXPECT_EQ(menu.actionGeometry(first).topLeft(), QPoint(1, 1));
}

TEST_F(MenuLook, TheItemUnderThePointerIsLighterWithTheAccentAtItsLeftEdge) {
    // Stands in for the pointer: the item is made active without the menu being shown or a mouse
    // event sent.
    menu.setActiveAction(second);
    const QImage img = render(menu);
    const QRect r = menu.actionGeometry(second);
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb px = img.pixel(x, y);
            // The accent fills columns left to left + 2 over the full height of the row. Beyond
            // them the text has to be white on the highlight, not the resting text colour.
            if (x < r.left() + 3) {
                EXPECT_EQ(px, kAccent) << x << "," << y;
            } else {
                ASSERT_TRUE(px == kHighlight || px == kWhite) << x << "," << y;
                ink += px == kWhite ? 1 : 0;
            }
        }
    }
    EXPECT_GT(ink, 0);
    // The other items stay as they were.
    const QRect a = menu.actionGeometry(first);
    // The row above the active one is sampled near both ends, where a highlight or accent spilling
    // over would show.
    EXPECT_EQ(img.pixel(a.left(), a.top()), kBand);
    EXPECT_EQ(img.pixel(a.right() - 1, a.top()), kBand);
}

TEST_F(MenuLook, ADisabledItemIsGreyedAndNeverLit) {
    third->setEnabled(false);
    // Requested as active although disabled. The loop accepts neither the highlight nor the accent
    // nor the normal text colour, so any sign of being lit fails.
    menu.setActiveAction(third);
    const QImage img = render(menu);
    const QRect r = menu.actionGeometry(third);
    int greyed = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb px = img.pixel(x, y);
            ASSERT_TRUE(px == kBand || px == kGreyed) << x << "," << y;
            greyed += px == kGreyed ? 1 : 0;
        }
    }
    EXPECT_GT(greyed, 0);
}

TEST_F(MenuLook, ASeparatorIsAThinLineAcrossItsMiddle) {
    const QImage img = render(menu);
    const QRect sep = menu.actionGeometry(menu.actions()[2]);
    ASSERT_EQ(sep.height(), 7);
    for (int y = sep.top(); y <= sep.bottom(); ++y) {
        for (int x = sep.left(); x <= sep.right(); ++x) {
            // Of the seven rows, top + 3 has three above and three below it. The line is inset ten
            // pixels at each end: in a separator spanning x = 1 to 100 it would run from 11 to 90.
            const bool line = y == sep.top() + 3 && x >= sep.left() + 10 && x <= sep.right() - 10;
            EXPECT_EQ(img.pixel(x, y), line ? kSeparator : kBand) << x << "," << y;
        }
    }
}

// Both faces: a text wider than 8 pixels a character gets an item wide enough for it.
TEST_F(MenuLook, AnItemIsNeverNarrowerThanItsTextInTheFaceShown) {
    for (const TextLanguage language : {TextLanguage::Chinese, TextLanguage::English}) {
        // The language is switched before the menu is built and measured, so the menu and the
        // skinFont() metrics below refer to the same face.
        applyLanguage(language);
        QMenu wide;
        // Ten wide letters measure 10 x 8 = 80, the figure used below, while their real advance
        // can be larger.
        QAction* item = wide.addAction(QStringLiteral("MWMWMWMWMW"));
        wide.addAction(QStringLiteral("Apply"));
        applyMenuStyle(&wide);
        render(wide);
        const QRect r = wide.actionGeometry(item);
        const int text = QFontMetrics(skinFont()).horizontalAdvance(item->text());
        EXPECT_GE(r.width(), 10 + text + MenuStyle::kCheckRoom) << static_cast<int>(language);
        EXPECT_EQ(r.width(),
                  std::max(80, MenuStyle::textRoom(item->text())) + MenuStyle::kCheckRoom);
    }
    // Leaves Chinese set for tests that run later in the same process. The loop uses non-fatal
    // checks, so a failure in it does not skip this line.
    applyLanguage(TextLanguage::Chinese);
}

// At twice the resolution every measure doubles and the colours stay.
TEST_F(MenuLook, AtTwiceTheResolutionTheMenuScalesWhole) {
    menu.setActiveAction(second);
    menu.adjustSize();
    // Twice the pixels with a device pixel ratio of 2 keeps the painting in the menu's own
    // coordinates while each unit covers 2 x 2 pixels.
    QImage img(menu.size() * 2, QImage::Format_RGB32);
    img.setDevicePixelRatio(2);
    // A new QImage is uninitialised. Black is none of the colours checked, so a spot left
    // unpainted fails.
    img.fill(Qt::black);
    menu.render(&img);
    const QRect b = menu.actionGeometry(second);
    // Converts the item's rectangle to image pixels. The second item starts at y = 21, below the
    // border and one row of 20, so it covers image rows 42 to 81; row 82 already belongs to the
    // separator.
    const QRect r(b.topLeft() * 2, b.size() * 2);
    EXPECT_EQ(img.pixel(0, 0), kBorder);
    EXPECT_EQ(img.pixel(1, 1), kBorder);
    EXPECT_EQ(img.pixel(2, 2), kBand);
    for (int x = r.left(); x < r.left() + 6; ++x) {
        EXPECT_EQ(img.pixel(x, r.center().y()), kAccent) << x;
    }
    EXPECT_EQ(img.pixel(r.left() + 6, r.top()), kHighlight);
    EXPECT_EQ(img.pixel(r.right(), r.bottom()), kHighlight);
    EXPECT_EQ(img.pixel(r.right(), r.bottom() + 1), kBand);
}

TEST(MenuStyle, MenusOfAnySizeAndDepthArePaintedAlike) {
    QMenu top;
    std::vector<QMenu*> subs;
    for (int i = 0; i < 40; ++i) {
        // Items 9, 19, 29 and 39 become submenus, leaving 36 plain items.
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
    // Called for the top menu alone, after the submenus were added; the loop below checks that
    // they received the style as well.
    applyMenuStyle(&top);
    EXPECT_EQ(top.style(), menuStyle());
    for (QMenu* sub : subs) {
        EXPECT_EQ(sub->style(), menuStyle());
    }
    const QImage img = render(top);
    for (QAction* a : top.actions()) {
        const QRect r = top.actionGeometry(a);
        EXPECT_EQ(r.height(), 20) << a->text().toStdString();
        // 56 is seven characters at 8 pixels, as in "item07 " with its trailing space; the submenu
        // titles are shorter. This holds while no text here needs more room than that.
        EXPECT_EQ(r.width(), 56 + MenuStyle::kCheckRoom) << a->text().toStdString();
    }
    // An item that opens a submenu shows the style's arrow at its right end, in the text's
    // colour.
    const QRect s = top.actionGeometry(subs.front()->menuAction());
    int arrow = 0;
    // Looks along a single pixel row, the item's middle, over its last eleven columns.
    for (int x = s.right() - 10; x <= s.right(); ++x) {
        arrow += img.pixel(x, s.center().y()) == kText ? 1 : 0;
    }
    EXPECT_GT(arrow, 0);
}

TEST(MenuStyle, ACheckedItemShowsATickInTheAccentAtItsRightEnd) {
    QMenu menu;
    QAction* on = menu.addAction(QStringLiteral("on  "));
    QAction* off = menu.addAction(QStringLiteral("off "));
    // Both items are checkable and four characters long, so the checked state is what sets them
    // apart.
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
            // Covers exactly the last kCheckRoom columns of the item. No item is active, so accent
            // pixels found there cannot come from a highlight.
            for (int x = r.right() - MenuStyle::kCheckRoom + 1; x <= r.right(); ++x) {
                n += img.pixel(x, y) == kAccent ? 1 : 0;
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
    // The test never applies the style to this menu itself, so it must already be set on the menu
    // the tray icon hands out.
    EXPECT_EQ(tray.menu()->style(), menuStyle());
    const QImage img = render(*tray.menu());
    const QRect first = tray.menu()->actionGeometry(tray.menu()->actions().front());
    EXPECT_EQ(first.height(), 20);
    // "显示界面   ": seven characters, wider in the Song face.
    EXPECT_EQ(first.width(),
              std::max(56, MenuStyle::textRoom(tray.menu()->actions().front()->text())) +
                  MenuStyle::kCheckRoom);
    EXPECT_EQ(img.pixel(first.right() - 1, first.top() + 1), kBand);
}

// An edit's own context menu opens painted by the style, its shortcuts right-aligned and dimmer.
TEST(MenuStyle, AnEditsContextMenuOpensInItWithItsShortcuts) {
    QLineEdit edit;
    edit.setText(QStringLiteral("macro"));
    // Has to come before the event below, because the edit creates its context menu only when
    // asked for one.
    applyMenuStyleToContextMenu(&edit);
    edit.show();
    QContextMenuEvent ask(QContextMenuEvent::Mouse, QPoint(4, 4), edit.mapToGlobal(QPoint(4, 4)));
    // Delivered synchronously, and QLineEdit opens its menu without blocking, so the menu is
    // already the active popup on return.
    QApplication::sendEvent(&edit, &ask);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->style(), menuStyle());
    QAction* all = nullptr;
    for (QAction* a : menu->actions()) {
        // A tab separates an action's label from its shortcut. The last match is kept: Paste may
        // be enabled too, depending on the clipboard, but Select All comes after it.
        if (a->text().contains(QLatin1Char('\t')) && a->isEnabled()) {
            all = a; // select all: enabled over a text
        }
    }
    ASSERT_NE(all, nullptr);
    const QString text = all->text().section(QLatin1Char('\t'), 0, 0);
    const QString shortcut = all->text().section(QLatin1Char('\t'), 1);
    const QImage img = render(*menu);
    const QRect r = menu->actionGeometry(all);
    // The row has to hold the label, a gap, the shortcut and the check room side by side, so label
    // and shortcut cannot overlap.
    EXPECT_GE(r.width(), MenuStyle::textRoom(text) + MenuStyle::kShortcutGap +
                             QFontMetrics(skinFont()).horizontalAdvance(shortcut) +
                             MenuStyle::kCheckRoom);
    int dim = 0;
    int right = r.left();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (img.pixel(x, y) == kShortcut) {
                ++dim;
                right = std::max(right, x);
            }
        }
    }
    EXPECT_GT(dim, 0);
    EXPECT_LE(right, r.right() - MenuStyle::kCheckRoom);
    // Together with the line above, this pins the shortcut's last inked column to just before the
    // check room, with up to three blank columns allowed beside the final glyph.
    EXPECT_GE(right, r.right() - MenuStyle::kCheckRoom - 3);
    // Closes the popup so that it does not remain the active one for a later test.
    menu->close();
}

} // namespace
} // namespace rivelo
