#include "painting/menu_style.h"

#include "painting/compose_frame.h"
#include "presentation/panel_rules.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionMenuItem>

namespace rivelo {

namespace {

// The frame around the menu, just darker than the band.
constexpr Rgb kMenuFrame{0, 60, 77};
// The outline of the item under the pointer, around its ramp.
constexpr Rgb kSelectedOutline{0, 0, 0};

// The text of an item, without a shortcut that the menu appends after a tab.
QString itemText(const QStyleOptionMenuItem& item) {
    const qsizetype tab = item.text.indexOf(QLatin1Char('\t'));
    return tab < 0 ? item.text : item.text.left(tab);
}

bool isSeparator(const QStyleOptionMenuItem& item) {
    return item.menuItemType == QStyleOptionMenuItem::Separator;
}

// A frame of 1 pixel: the top and left sides in one colour, then the right and bottom sides in
// the other, in that order (on a row 1 pixel high the bottom side covers the top one).
void drawFrame3d(QPainter* p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    const int x = r.x();
    const int y = r.y();
    const int cx = r.width();
    const int cy = r.height();
    if (cx <= 0 || cy <= 0) {
        return;
    }
    p->fillRect(QRect(x, y, cx - 1, 1), topLeft);
    p->fillRect(QRect(x, y, 1, cy - 1), topLeft);
    p->fillRect(QRect(x + cx - 1, y, 1, cy), bottomRight);
    p->fillRect(QRect(x, y + cy - 1, cx, 1), bottomRight);
}

// FillGradient: one line per row of g, each channel stepping by a whole number per row.
void fillGradient(QPainter* p, const QRect& g, Rgb from, Rgb to) {
    const auto rows = gradientRows(from, to, g.height());
    for (int k = 0; k < static_cast<int>(rows.size()); ++k) {
        p->fillRect(QRect(g.left(), g.top() + k, g.width(), 1),
                    toQColor(rows[static_cast<std::size_t>(k)]));
    }
}

// A small solid triangle pointing right, for an item that opens a submenu.
void drawSubmenuArrow(QPainter* p, const QRect& r) {
    constexpr int kHalf = 4;
    const int tipX = r.right() - 5;
    const int midY = r.center().y();
    for (int i = 0; i < kHalf; ++i) {
        p->fillRect(QRect(tipX - kHalf + 1 + i, midY - (kHalf - 1 - i), 1, 2 * (kHalf - 1 - i) + 1),
                    Qt::white);
    }
}

// A tick in the room at the right end of a checked item.
void drawTick(QPainter* p, const QRect& r) {
    const int x = r.right() - 12;
    const int y = r.center().y();
    p->save();
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(QPen(Qt::white, 2));
    p->drawLine(x, y, x + 3, y + 3);
    p->drawLine(x + 3, y + 3, x + 9, y - 4);
    p->restore();
}

} // namespace

MenuStyle::MenuStyle() : QProxyStyle() {}

QSize MenuStyle::measureItem(const QString& text, bool separator) {
    const ItemSize s = menuItemSize(static_cast<int>(text.size()), separator);
    return {s.width, s.height};
}

QSize MenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
    if (type == CT_MenuItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            QSize s = measureItem(itemText(*item), isSeparator(*item));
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
    case PE_FrameMenu: {
        const QColor c = toQColor(kMenuFrame);
        drawFrame3d(painter, option->rect, c, c);
        return;
    }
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
    painter->save();
    if (isSeparator(*item)) {
        drawFrame3d(painter, r.adjusted(kMenuSeparatorIndent, 0, 0, 0),
                    toQColor(kMenuSeparatorTopLeft), toQColor(kMenuSeparatorBottomRight));
        painter->restore();
        return;
    }
    if (item->state & State_Selected) {
        // An outlined rectangle, then the ramp inside its 1-pixel outline.
        painter->fillRect(r, toQColor(kSelectedOutline));
        fillGradient(painter, r.adjusted(1, 1, -1, -1), kMenuRampTop, kMenuRampBottom);
    } else {
        painter->fillRect(r, toQColor(kMenuBand));
    }
    painter->setFont(skinFont());
    painter->setPen(toQColor(kTextWhite));
    painter->drawText(r.adjusted(kMenuTextIndent, 0, 0, 0),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                      itemText(*item));
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        drawSubmenuArrow(painter, r);
    } else if (item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked) {
        drawTick(painter, r);
    }
    painter->restore();
}

MenuStyle* menuStyle() {
    static QPointer<MenuStyle> style;
    if (style.isNull()) {
        style = new MenuStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style.data();
}

void applyMenuStyle(QMenu* menu) {
    if (menu == nullptr) {
        return;
    }
    menu->setStyle(menuStyle());
    for (QAction* a : menu->actions()) {
        applyMenuStyle(a->menu());
    }
}

} // namespace rivelo
