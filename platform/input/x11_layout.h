#pragma once
// The keyboard layout of an X11 display as the virtual-key assignment of macro/key_layout.h: what
// each key types in a keyboard group, read through XKB and kept until the server says the keymap
// changed. Used by the recorder's grab, the XTest sink and, through XWayland, the uinput sink and
// the window's own key capture on Wayland.
#include "macro/key_layout.h"

#include <X11/Xlib.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>

namespace rivelo::platform {

// The layouts of the keyboard groups of one display connection. Not thread-safe: the connection's
// owner calls it from the thread that reads the connection's events.
class X11LayoutCache {
public:
    // Selects the XKB keymap notifications on dpy, which must outlive the cache.
    explicit X11LayoutCache(Display* dpy);
    // An event read from the connection: a keymap change forgets the layouts read so far.
    void note(const XEvent& ev);
    // The layout of keyboard group `group` (0..3).
    const vk::KeyLayout& layout(int group);
    // The group in effect now (a round trip to the server).
    int currentGroup();

private:
    Display* dpy_;
    int xkbEvent_ = -1;
    std::array<std::optional<vk::KeyLayout>, 4> groups_;
};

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
    bool opened_ = false;
    Display* dpy_ = nullptr;
    std::unique_ptr<X11LayoutCache> cache_;
};

} // namespace rivelo::platform
