/*
 * Hands work from other threads to the UI thread through Qt's event queue. Repaints, delayed calls
 * and boxes asked for elsewhere arrive as queued calls on this object, while a box asked for on
 * its own thread is shown at once. The pending flag is what lets concurrent repaint requests share
 * one queued call.
 */
#include "window/qt_ui_host.h"

#include "window/ui_language.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace rivelo {

void showMessageBox(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("rivelo"), text, QMessageBox::Ok, parent);
    box.setWindowModality(parent != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    box.exec();
}

QtUiHost::QtUiHost(BoxPresenter boxes, QObject* parent)
    : QObject(parent), boxes_(std::move(boxes)) {}

void QtUiHost::setWindow(QWidget* window) {
    window_ = window;
}

void QtUiHost::present(const QString& text) {
    if (closed_) {
        std::fprintf(stderr, "rivelo: %s\n", qPrintable(text));
        return;
    }
    // A hidden window is not used as parent, and without one showMessageBox blocks the whole
    // application.
    QWidget* parent = window_ != nullptr && window_->isVisible() ? window_.data() : nullptr;
    if (boxes_) {
        boxes_(parent, text);
    } else {
        showMessageBox(parent, text);
    }
}

void QtUiHost::messageBox(const std::string& text) {
    const QString q = uiText(text);
    if (QThread::currentThread() == thread()) {
        present(q);
        return;
    }
    runOnUi([this, q] { present(q); });
}

void QtUiHost::invalidate() {
    if (repaintPending_.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the repaint: a request made while it runs then queues another, where
            // clearing afterwards would lose it.
            repaintPending_.store(false);
            if (window_ != nullptr) {
                window_->update();
            }
            emit repaintRequested();
        },
        Qt::QueuedConnection);
}

void QtUiHost::runOnUi(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void QtUiHost::runOnUiAfter(std::chrono::milliseconds delay, std::function<void()> fn) {
    // The timer must start on the UI thread, whatever thread asks.
    runOnUi([this, delay, fn = std::move(fn)]() mutable {
        // The delay counts from here, when the queued call runs, not from the request.
        QTimer::singleShot(delay, this, std::move(fn));
    });
}

} // namespace rivelo
