#pragma once
// What the X11 focus source decides, apart from its connection: which property changes make it
// read the focused window again, which window's properties it watches, what it reports and what
// it says on stderr. The source (x11_focus_source.cpp) answers its reads over xcb; a test answers
// them from a table.
//
// The window manager may come after the program (a race at login), be replaced or restart: the
// root window's _NET_SUPPORTING_WM_CHECK is written again each time, and the window it then names
// active is reported at once, even the one reported last. The active window's own title and class
// are watched too, since rules match titles. The same window (class, title, executable) is never
// reported twice in a row.
#include "ports/focus_source.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace rivelo::platform {

// The lines the source says on stderr, each at most once.
inline constexpr const char* kX11FocusWaiting =
    "rivelo: waiting for an X11 window manager that reports the focused window "
    "(_NET_ACTIVE_WINDOW)";
inline constexpr const char* kX11FocusReported =
    "rivelo: focus reported by the X11 window manager (_NET_ACTIVE_WINDOW)";

// The atoms the tracker tells apart (the source interns them; WM_NAME and WM_CLASS are
// predefined), and the root window.
struct X11FocusAtoms {
    std::uint32_t root = 0;
    std::uint32_t activeWindow = 0; // _NET_ACTIVE_WINDOW
    std::uint32_t managerCheck = 0; // _NET_SUPPORTING_WM_CHECK
    std::uint32_t supported = 0;    // _NET_SUPPORTED
    std::uint32_t netWmName = 0;    // _NET_WM_NAME
    std::uint32_t wmName = 0;       // WM_NAME
    std::uint32_t wmClass = 0;      // WM_CLASS
};

// The server, as the tracker reads it.
class X11FocusServer {
public:
    virtual ~X11FocusServer() = default;
    // A window manager keeps _NET_ACTIVE_WINDOW: it is set, or the manager lists it in
    // _NET_SUPPORTED.
    virtual bool activeWindowKept() = 0;
    // The root window's _NET_ACTIVE_WINDOW; 0 when it is unset or names no window.
    virtual std::uint32_t activeWindow() = 0;
    // What a window says of itself; nothing when it is gone.
    virtual std::optional<FocusedWindow> window(std::uint32_t id) = 0;
    // Starts (or stops) the property-change events of a window; one that is gone is no harm.
    virtual void watch(std::uint32_t id, bool on) = 0;
};

class X11FocusTracker {
public:
    using Say = std::function<void(const char* line)>;
    X11FocusTracker(const X11FocusAtoms& atoms, X11FocusServer& server, Say say);

    // The source starts (again): says once that it waits when no manager keeps the active window,
    // and reports the active window, if any, even the one reported before a stop.
    void start(const FocusSource::Handler& report);
    // A PropertyNotify of ATOM on WINDOW: true when the focused window is to be read again (once
    // for a burst of changes).
    bool propertyChanged(std::uint32_t window, std::uint32_t atom);
    // Reads the active window, moves the watch to it and reports it when it is news.
    void readFocus();

    // The window whose property changes are selected; 0 for none.
    std::uint32_t watched() const { return watched_; }

private:
    X11FocusAtoms atoms_;
    X11FocusServer& server_;
    Say say_;
    FocusSource::Handler report_;
    std::uint32_t watched_ = 0;
    std::optional<FocusedWindow> last_;
    bool toldWaiting_ = false;
    bool toldReported_ = false;
};

} // namespace rivelo::platform
