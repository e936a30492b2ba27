/*
 * Presents each panel to screen readers as a popup menu whose children are its painted rows.
 * PanelAccessible makes a row's object when it is first asked for and keeps its id; the row
 * objects hold no state of their own beyond the row number and read labels, hover and geometry
 * from the panel at each query. In the other direction, announceRow reports a newly hovered row as
 * a focus change, and a press on a row object runs the panel's pressRow. Rows count from 1 and
 * child indexes from 0.
 */
#include "window/menu_panels_accessible.h"

#include "presentation/panel_rules.h"
#include "window/menu_panels.h"
#include "window/painted_access.h"
#include "window/ui_language.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>

#include <map>

namespace rivelo {
namespace {

// The panel's accessible name: the sub-menu's is its category row's label.
QString panelName(RowsPanel& panel) {
    if (auto* sub = qobject_cast<SubMenuPanel*>(&panel)) {
        // The sub-menu opened from row 8 is named with the menu's label for row 8; without a menu
        // as parent the general name below is used.
        if (FunctionMenuPanel* menu = qobject_cast<FunctionMenuPanel*>(sub->parentWidget())) {
            return QString::fromStdString(menu->rowLabel(sub->category()));
        }
    }
    return uiText(kAccessFunctionMenu);
}

// One row of a panel.
class RowAccessible final : public PaintedPart<RowsPanel> {
public:
    RowAccessible(RowsPanel* panel, int row) : PaintedPart(panel), row_(row) {}

    // The row count is asked again each time, so a row beyond the panel's present rows reports
    // itself invalid.
    bool isValid() const override { return owner_ != nullptr && row_ <= owner_->rowCount(); }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && isValid() ? QString::fromStdString(owner_->rowLabel(row_))
                                                   : QString();
    }
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const PanelGeometry& g = owner_->panelGeometry();
        // Row 1 starts at the panel's top; with rows 20 pixels high, row 3 starts 40 pixels down.
        // Screen coordinates are what the accessibility interface expects.
        return {owner_->mapToGlobal(QPoint(0, g.rowHeight * (row_ - 1))),
                QSize(g.width, g.rowHeight)};
    }
    QAccessible::Role role() const override { return QAccessible::MenuItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // The hovered row stands for focus and selection alike, since the panel marks its current
        // row by hover whether pointer or keys moved it.
        const bool under = owner_->hoverRow() == row_;
        s.focusable = true;
        s.selectable = true;
        s.focused = under;
        s.selected = under;
        s.hotTracked = under;
        s.hasPopup = owner_->opensSubMenu(row_);
        s.invisible = !owner_->isVisible();
        return s;
    }

private:
    void pressed() override { owner_->pressRow(row_); }
    int row_;
};

// A panel: a popup menu of its rows.
class PanelAccessible final : public QAccessibleWidget {
public:
    explicit PanelAccessible(RowsPanel* panel) : QAccessibleWidget(panel, QAccessible::PopupMenu) {}
    ~PanelAccessible() override {
        // Registered interfaces belong to Qt's accessibility cache, not to this map of ids, so
        // they have to be removed explicitly when the panel's own interface goes.
        for (const auto& [row, id] : rows_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    // A window of its own, listed by the application with the other windows.
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(qApp);
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? panelName(panel()) : QAccessibleWidget::text(t);
    }
    int childCount() const override { return panel().rowCount(); }
    QAccessibleInterface* child(int index) const override {
        return index >= 0 && index < childCount() ? rowChild(index + 1) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i) {
            // Comparing pointers works because rowChild returns the same object for a row each
            // time; an object that is no row of this panel gives -1.
            if (rowChild(i + 1) == child) {
                return i;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            // x and y are screen coordinates, as are the rectangles of the rows.
            if (rowChild(i + 1)->rect().contains(x, y)) {
                return rowChild(i + 1);
            }
        }
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const int row = panel().hoverRow();
        return row >= 1 && row <= childCount() ? rowChild(row) : nullptr;
    }

    // Row 1.. of the panel, made once and kept for the panel's life.
    QAccessibleInterface* rowChild(int row) const {
        // Looking up the id first avoids registering a second object for the same row. The map is
        // mutable because the const queries above fill it.
        if (const auto it = rows_.find(row); it != rows_.end()) {
            return QAccessible::accessibleInterface(it->second);
        }
        auto* made = new RowAccessible(&panel(), row);
        rows_.emplace(row, QAccessible::registerAccessibleInterface(made));
        return made;
    }

private:
    // The cast holds because the constructor accepts nothing but a RowsPanel.
    RowsPanel& panel() const { return *static_cast<RowsPanel*>(widget()); }

    mutable std::map<int, QAccessible::Id> rows_;
};

} // namespace

void installPanelAccess() {
    installAccessible<RowsPanel, PanelAccessible>();
}

void announceRow(RowsPanel& panel) {
    // With no assistive client active, no accessible objects are built just for hovering.
    if (!QAccessible::isActive()) {
        return;
    }
    const int row = panel.hoverRow();
    // The cast relies on installPanelAccess, which the RowsPanel constructor calls, having tied
    // panels to PanelAccessible.
    auto* p = static_cast<PanelAccessible*>(QAccessible::queryAccessibleInterface(&panel));
    // Leaving the rows sets the hover to kNoRow, which is not announced.
    if (p == nullptr || row < 1 || row > panel.rowCount()) {
        return;
    }
    // The event names the row's object rather than the panel, so the reader speaks the row's
    // label. It can live on the stack because updateAccessibility does not keep it.
    QAccessibleEvent focus(p->rowChild(row), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

} // namespace rivelo
