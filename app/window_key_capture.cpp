#include "app/window_key_capture.h"

#include "macro/vk_table.h"

#include <QApplication>
#include <QKeyEvent>

namespace rivelo {

WindowKeyCapture::WindowKeyCapture(QWidget* window) : window_(window) {}

WindowKeyCapture::~WindowKeyCapture() {
    stop();
}

bool WindowKeyCapture::start(Sink sink, std::string*) {
    if (!active_) {
        sink_ = std::move(sink);
        kinds_ = KeyKindTracker{};
        qApp->installEventFilter(this);
        active_ = true;
    }
    return true;
}

void WindowKeyCapture::stop() {
    if (active_) {
        qApp->removeEventFilter(this);
        active_ = false;
        sink_ = nullptr;
    }
}

bool WindowKeyCapture::eventFilter(QObject* watched, QEvent* e) {
    const auto type = e->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease &&
        type != QEvent::ShortcutOverride) {
        return false;
    }
    auto* w = qobject_cast<QWidget*>(watched);
    if (w == nullptr || window_.isNull() || w->window() != window_) {
        return false;
    }
    if (type == QEvent::ShortcutOverride) {
        return true; // no shortcut of the window fires while recording
    }
    auto* k = static_cast<QKeyEvent*>(e);
    const bool down = type == QEvent::KeyPress;
    if (k->isAutoRepeat() && !down) {
        return true; // a held key repeats its press alone
    }
    // The keysym of the key (the platform's virtual key on X11 and Wayland alike).
    const auto code = vk::codeForKeysym(k->nativeVirtualKey());
    if (code && sink_) {
        const Sink sink = sink_;
        sink(kinds_.message(*code, down), *code);
    }
    return true;
}

} // namespace rivelo
