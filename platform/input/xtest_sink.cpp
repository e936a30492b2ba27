#include "macro/vk_table.h"
#include "platform/input/sinks.h"
#include "platform/input/x11_layout_cache.h"
#include "platform/input/xlib_threads.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <bitset>
#include <cstdio>
#include <mutex>

namespace rivelo::platform {

struct XTestSink::Impl {
    Display* dpy = nullptr;
    int minKeycode = 8;
    int maxKeycode = 255;
    std::mutex mu; // the sink is used by the executor and, at close, by the UI thread
    std::bitset<256> warned;
    std::unique_ptr<X11LayoutCache> layouts;

    ~Impl() {
        if (dpy != nullptr) {
            XCloseDisplay(dpy);
        }
    }

    // A layout change arrives as MappingNotify on every connection; Xlib's keysym lookups use a
    // cached keymap until it is refreshed.
    void takeMappingChanges() {
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            layouts->note(ev);
        }
    }

    // The key the code stands for under the layout in effect (the one the recorder gave it);
    // for a code no key holds, the key that types its row's keysym, else its place on a US
    // keyboard.
    unsigned int keycodeFor(std::uint8_t vk) {
        if (const auto place = layouts->layout(layouts->currentGroup()).key(vk)) {
            if (*place + 8 >= minKeycode && *place + 8 <= maxKeycode) {
                return static_cast<unsigned int>(*place + 8);
            }
        }
        const auto& row = vk::keyRow(vk);
        if (row.keysym != 0) {
            const int kc = XKeysymToKeycode(dpy, row.keysym);
            if (kc != 0) {
                return static_cast<unsigned int>(kc);
            }
        }
        // X keycodes of evdev keyboards are the kernel key codes plus 8.
        const int ev = row.evdev;
        if (ev >= 0 && ev + 8 >= minKeycode && ev + 8 <= maxKeycode) {
            return static_cast<unsigned int>(ev + 8);
        }
        return 0;
    }
};

XTestSink::XTestSink(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
XTestSink::~XTestSink() = default;

std::unique_ptr<XTestSink> XTestSink::open(const char* display) {
    initXlibThreads();
    auto impl = std::make_unique<Impl>();
    impl->dpy = XOpenDisplay(display);
    if (impl->dpy == nullptr) {
        return nullptr;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(impl->dpy, &eventBase, &errorBase, &major, &minor)) {
        return nullptr;
    }
    XDisplayKeycodes(impl->dpy, &impl->minKeycode, &impl->maxKeycode);
    impl->layouts = std::make_unique<X11LayoutCache>(impl->dpy);
    return std::unique_ptr<XTestSink>(new XTestSink(std::move(impl)));
}

void XTestSink::key(std::uint8_t vk, bool down) {
    std::lock_guard lock(d_->mu);
    d_->takeMappingChanges();
    const unsigned int kc = d_->keycodeFor(vk);
    if (kc == 0) {
        if (!d_->warned.test(vk)) {
            d_->warned.set(vk);
            std::fprintf(stderr, "rivelo: no key on this keyboard layout for virtual key 0x%02X\n",
                         vk);
        }
        return;
    }
    XTestFakeKeyEvent(d_->dpy, kc, down ? True : False, CurrentTime);
}

void XTestSink::mouseButton(MouseButton button, bool down) {
    // X11 core pointer buttons: 1 left, 2 middle, 3 right.
    const unsigned int xButton = button == MouseButton::Left    ? 1
                                 : button == MouseButton::Right ? 3
                                                                : 2;
    std::lock_guard lock(d_->mu);
    XTestFakeButtonEvent(d_->dpy, xButton, down ? True : False, CurrentTime);
}

void XTestSink::flush() {
    std::lock_guard lock(d_->mu);
    XFlush(d_->dpy);
}

} // namespace rivelo::platform
