#include "window/window_key_capture.h"

#include "macro/vk_table.h"

#include <QApplication>
#include <QKeyEvent>

namespace rivelo {

WindowKeyCapture::WindowKeyCapture(QWidget* window, Layout layout)
    : window_(window), layout_(std::move(layout)) {}

WindowKeyCapture::~WindowKeyCapture() {
    stop();
}

bool WindowKeyCapture::start(Sink sink, std::string*) {
    if (!active_) {
        if (!layout_) {
            layout_ = vk::sessionLayout;
        }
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
    // The key's place (its XKB keycode, the evdev code plus 8, on X11 and Wayland alike) under
    // the session's layout; an event without one (made by a program) by its keysym.
    constexpr quint32 kEvdevOffset = 8;
    const auto code = k->nativeScanCode() > kEvdevOffset
                          ? layout_().code(static_cast<int>(k->nativeScanCode() - kEvdevOffset))
                          : vk::codeForKeysym(k->nativeVirtualKey());
    if (code && sink_) {
        const Sink sink = sink_;
        sink(kinds_.message(*code, down), *code);
    }
    return true;
}

} // namespace rivelo
