#pragma once
// Key capture where the desktop offers no global keyboard grab (Wayland): the keys that reach the
// program's own window while it records, taken before any of its widgets sees them.
#include "macro/key_layout.h"
#include "macro/recorder.h"
#include "ports/key_capture.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace rivelo {

class WindowKeyCapture final : public QObject, public KeyCapture {
    Q_OBJECT
public:
    // The session's keyboard layout, asked at each key.
    using Layout = std::function<vk::KeyLayout()>;
    // layout: by default the session's (vk::sessionLayout).
    explicit WindowKeyCapture(QWidget* window, Layout layout = {});
    ~WindowKeyCapture() override;

    bool start(Sink sink, std::string* error) override;
    void stop() override;
    bool active() const override { return active_; }
    bool wholeDesktop() const override { return false; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPointer<QWidget> window_;
    Layout layout_;
    Sink sink_;
    KeyKindTracker kinds_;
    bool active_ = false;
};

} // namespace rivelo
