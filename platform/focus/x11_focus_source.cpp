#include "platform/focus/x11_focus_source.h"

#include "platform/common/reader_thread.h"
#include "platform/focus/process_exe.h"
#include "platform/focus/x11_focus_tracker.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace rivelo::platform {
namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return a;
}

// The property's bytes (at most 4 KiB of them); empty when it is missing. Nothing when the window
// is gone (an X error, which leaves the connection as it was).
std::optional<std::string> readProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                        xcb_atom_t type) {
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1024), &error);
    std::free(error);
    if (!reply) {
        return std::nullopt;
    }
    std::string bytes;
    if (reply->type != XCB_ATOM_NONE) {
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply));
        const int length = xcb_get_property_value_length(reply);
        if (data && length > 0) {
            bytes.assign(data, static_cast<std::size_t>(length));
        }
    }
    std::free(reply);
    return bytes;
}

std::string property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
    return readProperty(c, w, name, type).value_or(std::string{});
}

std::uint32_t cardinal(const std::string& bytes) {
    std::uint32_t v = 0;
    if (bytes.size() >= sizeof v) {
        std::memcpy(&v, bytes.data(), sizeof v);
    }
    return v;
}

// The server's side of the tracker over one xcb connection, used by the reader thread alone
// (and by start() before the thread runs).
class XcbFocusServer final : public X11FocusServer {
public:
    XcbFocusServer(xcb_connection_t* c, const X11FocusAtoms& atoms)
        : c_(c), atoms_(atoms), netPid_(atom(c, "_NET_WM_PID")), utf8_(atom(c, "UTF8_STRING")) {}

    bool activeWindowKept() override {
        if (atoms_.activeWindow == XCB_ATOM_NONE) {
            return false;
        }
        if (!property(c_, atoms_.root, atoms_.activeWindow, XCB_ATOM_ANY).empty()) {
            return true;
        }
        const auto supported = property(c_, atoms_.root, atoms_.supported, XCB_ATOM_ATOM);
        for (std::size_t i = 0; i + 4 <= supported.size(); i += 4) {
            if (cardinal(supported.substr(i, 4)) == atoms_.activeWindow) {
                return true;
            }
        }
        return false;
    }

    std::uint32_t activeWindow() override {
        return cardinal(property(c_, atoms_.root, atoms_.activeWindow, XCB_ATOM_ANY));
    }

    std::optional<FocusedWindow> window(std::uint32_t id) override {
        const auto wmClass = readProperty(c_, id, XCB_ATOM_WM_CLASS, XCB_ATOM_ANY);
        if (!wmClass) {
            return std::nullopt;
        }
        FocusedWindow window;
        const auto split = wmClass->find('\0'); // instance, then class
        if (split != std::string::npos) {
            window.windowClass = wmClass->substr(split + 1);
            window.windowClass.resize(std::strlen(window.windowClass.c_str()));
        }
        window.title = property(c_, id, atoms_.netWmName, utf8_);
        if (window.title.empty()) {
            window.title = property(c_, id, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
        }
        window.exe = executableOfProcess(cardinal(property(c_, id, netPid_, XCB_ATOM_ANY)));
        return window;
    }

    void watch(std::uint32_t id, bool on) override {
        // Unchecked: for a window that is gone the error comes as an event, and is dropped.
        const std::uint32_t mask = on ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c_, id, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
    }

private:
    xcb_connection_t* c_;
    X11FocusAtoms atoms_;
    xcb_atom_t netPid_;
    xcb_atom_t utf8_;
};

X11FocusAtoms atomsOf(xcb_connection_t* c, xcb_window_t root) {
    X11FocusAtoms a;
    a.root = root;
    a.activeWindow = atom(c, "_NET_ACTIVE_WINDOW");
    a.managerCheck = atom(c, "_NET_SUPPORTING_WM_CHECK");
    a.supported = atom(c, "_NET_SUPPORTED");
    a.netWmName = atom(c, "_NET_WM_NAME");
    a.wmName = XCB_ATOM_WM_NAME;
    a.wmClass = XCB_ATOM_WM_CLASS;
    return a;
}

class X11FocusSource final : public FocusSource {
public:
    X11FocusSource(xcb_connection_t* c, xcb_window_t root)
        : c_(c), root_(root), atoms_(atomsOf(c, root)), server_(c, atoms_),
          tracker_(atoms_, server_, [](const char* line) { std::fprintf(stderr, "%s\n", line); }) {}
    ~X11FocusSource() override {
        stop();
        xcb_disconnect(c_);
    }

    bool start(Handler handler) override {
        if (reader_.running()) {
            return false;
        }
        handler_ = std::move(handler);
        // The root window's changes: the active window, and a window manager coming, going or
        // restarting.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c_);
        ReaderLoop loop;
        loop.fd = xcb_get_file_descriptor(c_);
        loop.atStart = [this] { tracker_.start(handler_); };
        loop.beforeWait = [this] { return readEvents(); };
        loop.ready = [](short) { return true; }; // read before the next wait
        return reader_.start(std::move(loop));
    }

    void stop() override { reader_.stop(); }

private:
    // Handles the events queued on the connection, and those its reads queued meanwhile; false
    // once it broke. X errors (a window gone before its change was read) are dropped.
    bool readEvents() {
        for (;;) {
            bool changed = false;
            while (auto* event = xcb_poll_for_event(c_)) {
                if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                    const auto* change =
                        reinterpret_cast<const xcb_property_notify_event_t*>(event);
                    changed = tracker_.propertyChanged(change->window, change->atom) || changed;
                }
                std::free(event);
            }
            if (xcb_connection_has_error(c_)) {
                return false;
            }
            if (!changed) {
                return true;
            }
            tracker_.readFocus();
        }
    }

    xcb_connection_t* c_;
    xcb_window_t root_;
    X11FocusAtoms atoms_;
    XcbFocusServer server_;
    X11FocusTracker tracker_;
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
    return std::make_unique<X11FocusSource>(c, it.data->root);
}

} // namespace rivelo::platform
