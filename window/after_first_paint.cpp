#include "window/after_first_paint.h"

#include <QEvent>
#include <QTimer>

#include <utility>

namespace rivelo {

namespace {

// Where a window never gets painted (minimised at once), what waits for its first paint runs
// after this long anyway.
constexpr int kFirstPaintFallbackMs = 3000;

class AfterFirstPaint final : public QObject {
public:
    AfterFirstPaint(QWidget& watched, std::function<void()> then)
        : QObject(&watched), then_(std::move(then)) {
        watched.installEventFilter(this);
        QTimer::singleShot(kFirstPaintFallbackMs, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            // Queued: the paint completes and reaches the screen first.
            QMetaObject::invokeMethod(
                this, [this] { fire(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, e);
    }

private:
    void fire() {
        if (!then_) {
            return;
        }
        const auto then = std::exchange(then_, nullptr);
        deleteLater();
        then();
    }

    std::function<void()> then_;
};

} // namespace

void afterFirstPaint(QWidget& watched, std::function<void()> then) {
    if (!watched.isVisible()) {
        then();
        return;
    }
    new AfterFirstPaint(watched, std::move(then));
}

} // namespace rivelo
