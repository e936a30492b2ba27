#pragma once
// The program's popup menus (the tray menu, the window menu, the step list's menu) are painted by
// the program itself in the skin's dark colours (presentation/panel_rules.h): light text on the
// dark band in the window's font (skinFont, so each face keeps its own), the row under the pointer
// lighter with the accent at its left edge, disabled rows greyed, separators as a thin line, a
// thin border around the menu. MenuStyle is the style that does it; every menu item is measured
// and painted from its own text and kind, so menus of any size and depth work alike, and in
// logical pixels, so they scale with the screen.
#include <QProxyStyle>
#include <QSize>
#include <QString>

class QLineEdit;
class QMenu;

namespace rivelo {

class MenuStyle final : public QProxyStyle {
    Q_OBJECT
public:
    MenuStyle();

    // The measure of an item: 8 pixels per character of its text (trailing spaces count), 20
    // pixels high; a separator is kMenuSeparatorHeight high.
    static QSize measureItem(const QString& text, bool separator);
    // The width an item's text takes in the window's font, its indent included: the item is
    // never narrower (a face wider than 8 pixels a character).
    static int textRoom(const QString& text);
    // Room every item gets beside its measure, as desktop menus keep for a check mark, so a text
    // drawn 10 pixels in still fits in an item measured at 8 pixels a character.
    static constexpr int kCheckRoom = 15;
    // The gap between an item's text and its shortcut (Qt's edit menus name theirs after a tab),
    // which is drawn right-aligned before the check room.
    static constexpr int kShortcutGap = 24;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override;
};

// The one style instance of the program (made on first use, ended with the application).
MenuStyle* menuStyle();

// Makes the menu and, at every depth, the submenus it holds now painted by MenuStyle.
void applyMenuStyle(QMenu* menu);

// Makes the edit's own context menu (undo, cut, copy, paste, select all) open painted by
// MenuStyle, where the pointer asks for it.
void applyMenuStyleToContextMenu(QLineEdit* edit);

} // namespace rivelo
