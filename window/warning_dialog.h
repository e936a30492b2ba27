#pragma once
// The left-click warning: a modal, skinned dialog cut to the shape of warning_mask.bmp, with the
// message and two buttons of LBWarning.ini painted on its face. Its first button lets the function
// menu panel open (kWarningContinue), its second button or Escape stops it (kWarningCancel); Enter
// does nothing.
#include "painting/skin_images.h"
#include "skin/skin_set.h"

#include <QDialog>

namespace rivelo {

class WarningDialog final : public QDialog {
    Q_OBJECT
public:
    WarningDialog(const SkinSet& skin, SkinImageCache& images, QWidget* parent);

    // warningHover: 1 or 2 for the button under the pointer, 255 for none.
    int warningHover() const { return hover_; }

    // The pointer at a point of the dialog, and a release there (a button ends the dialog with
    // its number).
    void pointerAt(QPoint local);
    void releaseAt(QPoint local);

    // Escape and closing the window: the second button's answer.
    void reject() override;
    // Enter: nothing.
    void accept() override {}

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    const SkinSet& skin_;
    SkinImageCache& images_;
    int hover_;
    bool translucent_ = false;
};

} // namespace rivelo
