/*
 * Shows a modal warning with two painted buttons and reports which one was chosen. Moves and
 * releases of the mouse both pass through pointerAt, which keeps hover_ current; painting reads
 * hover_ for the highlight, and releaseAt ends the dialog with it. The caller gets the answer as
 * the dialog's result code.
 */
#include "window/warning_dialog.h"
#include "painting/window_system.h"

#include "painting/compose_panels.h"
#include "presentation/panel_rules.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace rivelo {

WarningDialog::WarningDialog(const SkinSet& skin, SkinImageCache& images, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), skin_(skin), images_(images),
      hover_(kNoRow) {
    setModal(true);
    // Without tracking, moves arrive only while a mouse button is held, and the highlight would
    // not follow a free pointer.
    setMouseTracking(true);
    translucent_ = prepareSkinnedSurface(*this);
    setFixedSize(warningDialogSize(images_, skin_));
    // Light pixels of the mask are cut away.
    setMask(warningDialogOutline(images_, skin_));
}

void WarningDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (translucent_) {
        // Source mode overwrites pixels, alpha included; under the default blending a transparent
        // fill would change nothing.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), Qt::transparent);
        p.setClipRegion(mask());
    }
    p.drawImage(0, 0, composeWarningDialog(images_, skin_, hover_));
}

void WarningDialog::pointerAt(QPoint local) {
    const int h = warningButtonAt(skin_, local.x(), local.y());
    if (h != hover_) {
        hover_ = h;
        update();
    }
}

void WarningDialog::releaseAt(QPoint local) {
    // The release point decides, not the last move: a release off both buttons leaves the dialog
    // open.
    pointerAt(local);
    if (hover_ == kWarningContinue || hover_ == kWarningCancel) {
        done(hover_);
    }
}

void WarningDialog::reject() {
    // QDialog::reject() would end with 0 instead of the second button's number.
    done(kWarningCancel);
}

void WarningDialog::mouseMoveEvent(QMouseEvent* e) {
    pointerAt(e->position().toPoint());
}

void WarningDialog::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) {
        releaseAt(e->position().toPoint());
    }
}

void WarningDialog::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The dialog has no default button: Enter leaves it as it is.
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

} // namespace rivelo
