/*
 * Paints popup menus in the program's own colours and font through a Qt proxy style, and leaves
 * other drawing to the base style. Qt asks sizeFromContents for the room of an item and later has
 * drawControl paint into it, so both split the text at the tab and use the same font, indent and
 * room at the right end; a change to one needs the same change in the other. applyMenuStyle puts
 * the one shared style on a menu and its submenus, and an event filter does so for the context
 * menus of line edits.
 */
#include "painting/menu_style.h"

#include "painting/compose_frame.h"
#include "presentation/panel_rules.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace rivelo {

namespace {

// The text of an item, without a shortcut that the menu appends after a tab.
QString itemText(const QStyleOptionMenuItem& item) {
    // Only the first tab counts: for Copy, a tab and Ctrl+C it is at 4, so this gives Copy and
    // shortcutText gives Ctrl+C.
    const qsizetype tab = item.text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? item.text : item.text.left(tab);
}

// The shortcut after the tab; empty without one.
QString shortcutText(const QStyleOptionMenuItem& item) {
    const qsizetype tab = item.text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? QString() : item.text.mid(tab + 1);
}

// Opens an edit's standard context menu painted by the menu style.
class ContextMenuFilter final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit == nullptr || event->type() != QEvent::ContextMenu) {
            return false;
        }
        QMenu* menu = edit->createStandardContextMenu();
        if (menu != nullptr) {
            // Styled before it opens, because popup works out the menu's size from the style.
            // popup returns at once and the menu belongs to the caller, so it is set to delete
            // itself on closing.
            applyMenuStyle(menu);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        }
        // Consumes the event, or the edit would open its own menu as well.
        return true;
    }
};

bool isSeparator(const QStyleOptionMenuItem& item) {
    return item.menuItemType == QStyleOptionMenuItem::Separator;
}

// A frame of 1 pixel around r.
void drawBorder(QPainter* p, const QRect& r, const QColor& c) {
    if (r.width() <= 0 || r.height() <= 0) {
        return;
    }
    p->fillRect(QRect(r.x(), r.y(), r.width(), 1), c);
    p->fillRect(QRect(r.x(), r.bottom(), r.width(), 1), c);
    p->fillRect(QRect(r.x(), r.y(), 1, r.height()), c);
    p->fillRect(QRect(r.right(), r.y(), 1, r.height()), c);
}

// A small solid triangle pointing right, for an item that opens a submenu.
void drawSubmenuArrow(QPainter* p, const QRect& r, const QColor& c) {
    constexpr int kHalf = 4;
    const int tipX = r.right() - 5;
    const int midY = r.center().y();
    // Four columns of 7, 5, 3 and 1 pixels from left to right, each centred on midY, with the last
    // at tipX.
    for (int i = 0; i < kHalf; ++i) {
        p->fillRect(QRect(tipX - kHalf + 1 + i, midY - (kHalf - 1 - i), 1, 2 * (kHalf - 1 - i) + 1),
                    c);
    }
}

// A tick in the room at the right end of a checked item.
void drawTick(QPainter* p, const QRect& r, const QColor& c) {
    const int x = r.right() - 12;
    const int y = r.center().y();
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QPen(c, 2));
    p->drawLine(x, y, x + 3, y + 3);
    p->drawLine(x + 3, y + 3, x + 9, y - 4);
    p->restore();
}

} // namespace

MenuStyle::MenuStyle() : QProxyStyle() {}

// An estimate from the number of UTF-16 units, not from glyph widths; sizeFromContents widens it
// where the text needs more.
QSize MenuStyle::measureItem(const QString& text, bool separator) {
    const ItemSize s = menuItemSize(static_cast<int>(text.size()), separator);
    return {s.width, s.height};
}

int MenuStyle::textRoom(const QString& text) {
    QString shown = text;
    // The mark of a mnemonic takes no room when painted, as it only underlines the next letter:
    // &Copy is measured as Copy.
    shown.remove(QLatin1Char('&'));
    return kMenuTextIndent + QFontMetrics(skinFont()).horizontalAdvance(shown);
}

QSize MenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
    if (type == CT_MenuItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            const QString text = itemText(*item);
            QSize s = measureItem(text, isSeparator(*item));
            if (!isSeparator(*item)) {
                s.setWidth(std::max(s.width(), textRoom(text)));
            }
            if (const QString shortcut = shortcutText(*item); !shortcut.isEmpty()) {
                s.rwidth() += kShortcutGap + QFontMetrics(skinFont()).horizontalAdvance(shortcut);
            }
            // Every item gets this room, whether or not it has a tick or an arrow; drawControl
            // ends the shortcut before it.
            s.rwidth() += kCheckRoom;
            return s;
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int MenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
    switch (metric) {
    case PM_MenuPanelWidth:
        // Room for the one-pixel line drawBorder paints; a wider border needs both changed.
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuTearoffHeight:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void MenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
    switch (element) {
    case PE_PanelMenu:
        painter->fillRect(option->rect, toQColor(kMenuBand));
        return;
    case PE_FrameMenu:
        drawBorder(painter, option->rect, toQColor(kMenuBorder));
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void MenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
    if (element == CE_MenuEmptyArea) {
        painter->fillRect(option->rect, toQColor(kMenuBand));
        return;
    }
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || item == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    const QRect r = item->rect;
    // Each return below has to restore the painter, as the font and pen set here would otherwise
    // carry over to later drawing.
    painter->save();
    painter->fillRect(r, toQColor(kMenuBand));
    if (isSeparator(*item)) {
        painter->fillRect(QRect(r.left() + kMenuSeparatorIndent, r.top() + r.height() / 2,
                                r.width() - 2 * kMenuSeparatorIndent, 1),
                          toQColor(kMenuSeparator));
        painter->restore();
        return;
    }
    const bool enabled = (item->state & State_Enabled) != 0;
    const bool selected = enabled && (item->state & State_Selected) != 0;
    if (selected) {
        painter->fillRect(r, toQColor(kMenuHighlight));
        painter->fillRect(QRect(r.left(), r.top(), kMenuAccentWidth, r.height()),
                          toQColor(kMenuAccent));
    }
    const QColor ink = toQColor(!enabled   ? kMenuTextDisabled
                                : selected ? kMenuHighlightText
                                           : kMenuText);
    painter->setFont(skinFont());
    painter->setPen(ink);
    painter->drawText(r.adjusted(kMenuTextIndent, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                      itemText(*item));
    if (const QString shortcut = shortcutText(*item); !shortcut.isEmpty()) {
        painter->setPen(enabled && !selected ? toQColor(kMenuShortcutText) : ink);
        painter->drawText(r.adjusted(0, 0, -kCheckRoom, 0),
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, shortcut);
    }
    // Arrow and tick share the right end, so an item with a submenu shows the arrow only, even
    // when checked.
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        drawSubmenuArrow(painter, r, ink);
    } else if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
        drawTick(painter, r, selected || !enabled ? ink : toQColor(kMenuAccent));
    }
    painter->restore();
}

// QWidget::setStyle does not take ownership, so the application owns the style. The QPointer turns
// null when the application deletes it, and a later call makes a new one instead of using a
// dangling pointer.
MenuStyle* menuStyle() {
    static QPointer<MenuStyle> style;
    if (style.isNull()) {
        style = new MenuStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style.data();
}

// One filter serves every edit passed in, and installing it again on the same edit does not make
// it run twice.
void applyMenuStyleToContextMenu(QLineEdit* edit) {
    static QPointer<ContextMenuFilter> filter;
    if (filter.isNull()) {
        filter = new ContextMenuFilter(QCoreApplication::instance());
    }
    if (edit != nullptr) {
        edit->installEventFilter(filter.data());
    }
}

void applyMenuStyle(QMenu* menu) {
    if (menu == nullptr) {
        return;
    }
    menu->setStyle(menuStyle());
    // The submenu is null for an item without one, which ends the recursion. Submenus added after
    // this call are not reached, so call it once the menu is filled.
    for (QAction* a : menu->actions()) {
        applyMenuStyle(a->menu());
    }
}

} // namespace rivelo
