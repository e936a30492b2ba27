#pragma once
// The macro page's step list: a list of text lines with an in-place editor that opens over one
// line (the delay lines), and the right-button release over it reported to the page, which opens
// the context menu.
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

namespace rivelo {

// The in-place editor. Enter's or Escape's key release ends the edit, keeping or discarding the
// typed text; losing the focus keeps it. (Their key presses never reach it: the main window's key
// filter takes them.)
class ItemEditField final : public QLineEdit {
    Q_OBJECT
public:
    explicit ItemEditField(QWidget* parent);

signals:
    void endEdit(bool keep);

protected:
    void keyReleaseEvent(QKeyEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
};

class EditableListBox final : public QListWidget {
    Q_OBJECT
public:
    explicit EditableListBox(QWidget* parent);
    ~EditableListBox() override;

    // Opens the editor over the selected line, its text all selected, with the keyboard focus.
    void beginEdit();
    // Closes the editor: with keep, a text that differs from the line replaces the line (which
    // stays selected). Then editDone, also after discarding. Nothing when no editor is open.
    void endEdit(bool keep);
    // Closes the editor without touching the line and without editDone (the list is rebuilt).
    void discardEdit();
    bool editing() const { return !edit_.isNull(); }
    int editIndex() const { return editIndex_; }
    ItemEditField* editor() const { return edit_; }

    // What the line under the pointer is worked out from: the top line shown, the height of a
    // line and the client area on the screen.
    int topLine() const;
    int lineHeight() const;
    QRect clientRectOnScreen() const;
    // Selects a line; one outside the list leaves none selected.
    void selectLine(int line);
    // The selected line, -1 when none.
    int selectedLine() const;

signals:
    // The edit has ended (kept or discarded).
    void editDone();
    void rightButtonReleased(QPoint globalPos);

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QPointer<ItemEditField> edit_;
    int editIndex_ = -1;
};

} // namespace rivelo
