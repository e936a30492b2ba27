#pragma once
// Key capture where the desktop offers no global keyboard grab (Wayland): the keys that reach the
// program's own window while it records, taken before any of its widgets sees them.
#include "macro/recorder.h"
#include "ports/key_capture.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace rivelo {

class WindowKeyCapture final : public QObject, public KeyCapture {
    Q_OBJECT
public:
    explicit WindowKeyCapture(QWidget* window);
    ~WindowKeyCapture() override;

    bool start(Sink sink, std::string* error) override;
    void stop() override;
    bool active() const override { return active_; }
    bool wholeDesktop() const override { return false; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPointer<QWidget> window_;
    Sink sink_;
    KeyKindTracker kinds_;
    bool active_ = false;
};

} // namespace rivelo
