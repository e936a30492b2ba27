#pragma once
// The keyboard layout of an X11 display connection as the virtual-key assignment of
// macro/key_layout.h: what each key types in a keyboard group, read through XKB and kept until the
// server says the keymap changed. Used by the recorder's grab and the XTest sink on their own
// connections, and by X11LayoutSource (x11_layout.h).
#include "macro/key_layout.h"

#include <X11/Xlib.h>

#include <array>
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

} // namespace rivelo::platform
