#include "platform/focus/x11_focus_source.h"

#include "platform/common/reader_thread.h"
#include "platform/focus/process_exe.h"

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace rivelo::platform {
namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

// The property's bytes (at most 4 KiB of them); empty when it is missing.
std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
    auto* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1024), nullptr);
    std::string bytes;
    if (reply && reply->type != XCB_ATOM_NONE) {
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
        const int length = xcb_get_property_value_length(reply);
        if (data && length > 0) {
            bytes.assign(data, static_cast<std::size_t>(length));
        }
    }
    std::free(reply);
    return bytes;
}

std::uint32_t cardinal(const std::string& bytes) {
    std::uint32_t v = 0;
    if (bytes.size() >= sizeof v) {
        std::memcpy(&v, bytes.data(), sizeof v);
    }
    return v;
}

class X11FocusSource final : public FocusSource {
public:
    X11FocusSource(xcb_connection_t* c, xcb_window_t root) : c_(c), root_(root) {
        active_ = atom(c_, "_NET_ACTIVE_WINDOW");
        netName_ = atom(c_, "_NET_WM_NAME");
        netPid_ = atom(c_, "_NET_WM_PID");
        utf8_ = atom(c_, "UTF8_STRING");
    }
    ~X11FocusSource() override {
        stop();
        xcb_disconnect(c_);
    }

    // The window manager keeps _NET_ACTIVE_WINDOW: it is set, or the manager lists it as supported.
    bool usable() {
        if (active_ == XCB_ATOM_NONE) {
            return false;
        }
        if (!property(c_, root_, active_, XCB_ATOM_ANY).empty()) {
            return true;
        }
        const auto supported = property(c_, root_, atom(c_, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
        for (std::size_t i = 0; i + 4 <= supported.size(); i += 4) {
            if (cardinal(supported.substr(i, 4)) == active_) {
                return true;
            }
        }
        return false;
    }

    bool start(Handler handler) override {
        if (reader_.running()) {
            return false;
        }
        handler_ = std::move(handler);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        ReaderLoop loop;
        loop.fd = xcb_get_file_descriptor(c_);
        loop.atStart = [this] { report(); };
        loop.beforeWait = [this] { return readEvents(); };
        loop.ready = [](short) { return true; }; // read before the next wait
        return reader_.start(std::move(loop));
    }

    void stop() override { reader_.stop(); }

private:
    void report() {
        const auto w = cardinal(property(c_, root_, active_, XCB_ATOM_ANY));
        if (w == 0 || w == lastWindow_) {
            return;
        }
        lastWindow_ = w;
        FocusedWindow window;
        const auto wmClass = property(c_, w, XCB_ATOM_WM_CLASS, XCB_ATOM_ANY);
        const auto split = wmClass.find('\0'); // instance, then class
        if (split != std::string::npos) {
            window.windowClass = wmClass.substr(split + 1);
            window.windowClass.resize(std::strlen(window.windowClass.c_str()));
        }
        window.title = property(c_, w, netName_, utf8_);
        if (window.title.empty()) {
            window.title = property(c_, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
        }
        window.exe = executableOfProcess(cardinal(property(c_, w, netPid_, XCB_ATOM_ANY)));
        handler_(window);
    }

    // Handles the events queued on the connection; false once it broke.
    bool readEvents() {
        bool changed = false;
        while (auto* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == active_) {
                changed = true;
            }
            std::free(event);
        }
        if (xcb_connection_has_error(c_)) {
            return false;
        }
        if (changed) {
            report();
        }
        return true;
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    xcb_atom_t active_ = XCB_ATOM_NONE;
    xcb_atom_t netName_ = XCB_ATOM_NONE;
    xcb_atom_t netPid_ = XCB_ATOM_NONE;
    xcb_atom_t utf8_ = XCB_ATOM_NONE;
    xcb_window_t lastWindow_ = 0;
    Handler handler_;
    ReaderThread reader_;
};

} // namespace

std::unique_ptr<FocusSource> makeX11FocusSource() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        return nullptr;
    }
    int screenNumber = 0;
    auto* c = xcb_connect(display, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) {
        xcb_screen_next(&it);
    }
    auto source = std::make_unique<X11FocusSource>(c, it.data->root);
    if (!source->usable()) {
        return nullptr;
    }
    return source;
}

} // namespace rivelo::platform
