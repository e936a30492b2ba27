#pragma once
// The UI as the core reaches it, on Qt: repaint requests and work handed to the UI thread from any
// thread, and modal message boxes on the UI thread.
#include "ports/ui_host.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <functional>

namespace rivelo {

// A modal message box with an OK button only, captioned with the application's name, owned by
// parent (none while the window is not shown yet).
void showMessageBox(QWidget* parent, const QString& text);

class QtUiHost final : public QObject, public UiHost {
    Q_OBJECT
public:
    // Shows a box and returns when it was closed; tests record the text instead.
    using BoxPresenter = std::function<void(QWidget* parent, const QString& text)>;

    // Constructed on the UI thread, which it then serves.
    explicit QtUiHost(BoxPresenter boxes = {}, QObject* parent = nullptr);

    // The window that invalidate() repaints and that owns the boxes. May be cleared.
    void setWindow(QWidget* window);

    // On the UI thread: the box at once, modal. From another thread the box is handed to the UI
    // thread and this call returns at once (workers go through WorkerUi, which waits).
    void messageBox(const std::string& text) override;
    // A whole-window repaint, queued to the UI thread. Requests that arrive while one is queued
    // join it: a flood of them never leaves more than one pending event.
    void invalidate() override;
    // Queued to the UI thread; dropped when this object is gone before it runs.
    void runOnUi(std::function<void()> fn) override;
    // A single-shot timer on the UI thread; dropped when this object is gone before it fires.
    void runOnUiAfter(std::chrono::milliseconds delay, std::function<void()> fn) override;

    // The program is closing: from here on a box is written to stderr instead of being shown, so
    // nothing holds the close up (a nested event loop that the close ended is not entered again).
    void close() { closed_ = true; }

    // Repaints queued so far and not yet run (0 or 1).
    bool repaintPending() const { return repaintPending_.load(); }

signals:
    // On the UI thread, when a queued repaint runs (also while the window is hidden): the state
    // a worker changed may be read now.
    void repaintRequested();

private:
    void present(const QString& text);

    BoxPresenter boxes_;
    QPointer<QWidget> window_;
    std::atomic<bool> repaintPending_{false};
    bool closed_ = false; // UI thread only
};

} // namespace rivelo
