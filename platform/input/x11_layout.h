#pragma once
// The session's keyboard layout read from its X11 display (XWayland on a Wayland desktop), for
// vk::installLayoutSource: the uinput device and the window's own key capture follow it.
#include "macro/key_layout.h"

#include <memory>
#include <mutex>

namespace rivelo::platform {

// The layout in effect now on the display named by $DISPLAY (XWayland on a Wayland desktop), on a
// connection of its own opened at the first question; the US places where there is no display.
// Thread-safe.
class X11LayoutSource {
public:
    X11LayoutSource();
    ~X11LayoutSource();
    vk::KeyLayout current();

private:
    std::mutex mu_;
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace rivelo::platform
