/*
 * Lets one line of a list be edited in place by a text field laid over it. beginEdit puts the
 * field over the selected line and records the pair in edit_ and editIndex_; the field's endEdit
 * signal comes back to the list's endEdit, which writes the text into the list and then emits
 * editDone. Resizing or scrolling ends an edit as kept. Both ways of closing clear edit_ before
 * they touch the field, so a focus loss caused by the closing finds no edit to end.
 */
#include "window/editable_list_box.h"
#include "window/placed_window.h"

#include "painting/menu_style.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace rivelo {

ItemEditField::ItemEditField(QWidget* parent) : QLineEdit(parent) {
    applyMenuStyleToContextMenu(this);
}

void ItemEditField::keyReleaseEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT endEdit(true);
        return;
    case Qt::Key_Escape:
        Q_EMIT endEdit(false);
        return;
    default:
        QLineEdit::keyReleaseEvent(e);
    }
}

void ItemEditField::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    Q_EMIT endEdit(true);
}

EditableListBox::EditableListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Scrolling by item makes the scroll bar's value a line number, which topLine returns as it
    // is.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setUniformItemSizes(true);
    // With this policy Qt delivers the right button to mouseReleaseEvent instead of turning it
    // into a context menu event.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

EditableListBox::~EditableListBox() {
    if (edit_) {
        // Disconnected first: a focus loss during the delete would otherwise call endEdit on a
        // half-destroyed list.
        edit_->disconnect(this);
        delete edit_;
    }
}

int EditableListBox::topLine() const {
    return verticalScrollBar()->value();
}

int EditableListBox::lineHeight() const {
    const int h = count() > 0 ? sizeHintForRow(0) : -1;
    return h > 0 ? h : fontMetrics().height();
}

QRect EditableListBox::clientRectOnScreen() const {
    // From where the window system has the window (placed_window.h), as the pointer's screen
    // position is.
    const QWidget* v = viewport();
    const QWidget* top = v->window();
    return QRect(placedOrigin(*top) + v->mapTo(top, QPoint(0, 0)), v->size());
}

void EditableListBox::selectLine(int line) {
    if (line >= 0 && line < count()) {
        setCurrentRow(line);
        scrollToItem(item(line));
    } else {
        clearSelection();
        setCurrentRow(-1);
    }
}

int EditableListBox::selectedLine() const {
    const auto items = selectedItems();
    return items.isEmpty() ? -1 : row(items.first());
}

void EditableListBox::beginEdit() {
    // An edit still open is kept first. Its editDone may rebuild the list, so the selection is
    // read only afterwards.
    endEdit(true);
    const int sel = selectedLine();
    if (sel < 0) {
        return;
    }
    // Two pixels more above and below: a line at y 40, 20 high, gets a field at y 38, 24 high.
    const QRect r = visualItemRect(item(sel)).adjusted(0, -2, 0, 2);
    auto* e = new ItemEditField(viewport());
    e->setFont(font());
    e->setGeometry(r);
    e->setText(item(sel)->text());
    e->selectAll();
    editIndex_ = sel;
    edit_ = e;
    connect(e, &ItemEditField::endEdit, this, &EditableListBox::endEdit);
    e->show();
    e->setFocus(Qt::OtherFocusReason);
}

void EditableListBox::endEdit(bool keep) {
    if (!edit_) {
        return;
    }
    ItemEditField* e = edit_;
    edit_ = nullptr;
    e->disconnect(this);
    if (keep && editIndex_ >= 0 && editIndex_ < count() && e->text() != item(editIndex_)->text()) {
        // The new item comes unselected, hence setCurrentRow after it.
        delete takeItem(editIndex_);
        insertItem(editIndex_, e->text());
        setCurrentRow(editIndex_);
    }
    editIndex_ = -1;
    e->hide();
    // Deleted later, because this call may come from the field's own key or focus handler.
    e->deleteLater();
    Q_EMIT editDone();
}

void EditableListBox::discardEdit() {
    if (!edit_) {
        return;
    }
    ItemEditField* e = edit_;
    edit_ = nullptr;
    e->disconnect(this);
    editIndex_ = -1;
    e->hide();
    e->deleteLater();
}

void EditableListBox::mouseReleaseEvent(QMouseEvent* e) {
    QListWidget::mouseReleaseEvent(e);
    if (e->button() == Qt::RightButton) {
        Q_EMIT rightButtonReleased(e->globalPosition().toPoint());
    }
}

void EditableListBox::resizeEvent(QResizeEvent* e) {
    QListWidget::resizeEvent(e);
    endEdit(true);
}

void EditableListBox::scrollContentsBy(int dx, int dy) {
    // Ended before the contents move, while the field still covers its own line.
    endEdit(true);
    QListWidget::scrollContentsBy(dx, dy);
}

} // namespace rivelo
