#include "platform/focus/x11_focus_tracker.h"

#include <utility>

namespace rivelo::platform {
namespace {

bool sameWindow(const FocusedWindow& a, const FocusedWindow& b) {
    return a.windowClass == b.windowClass && a.title == b.title && a.exe == b.exe;
}

} // namespace

X11FocusTracker::X11FocusTracker(const X11FocusAtoms& atoms, X11FocusServer& server, Say say)
    : atoms_(atoms), server_(server), say_(std::move(say)) {}

void X11FocusTracker::start(const FocusSource::Handler& report) {
    report_ = report;
    last_.reset();
    if (!toldWaiting_ && !toldReported_ && !server_.activeWindowKept()) {
        toldWaiting_ = true;
        say_(kX11FocusWaiting);
    }
    readFocus();
}

bool X11FocusTracker::propertyChanged(std::uint32_t window, std::uint32_t atom) {
    if (window == atoms_.root) {
        if (atom == atoms_.managerCheck) {
            // A manager came, was replaced or restarted: what it calls active is news.
            last_.reset();
            return true;
        }
        return atom == atoms_.activeWindow || atom == atoms_.supported;
    }
    return window != 0 && window == watched_ &&
           (atom == atoms_.netWmName || atom == atoms_.wmName || atom == atoms_.wmClass);
}

void X11FocusTracker::readFocus() {
    const std::uint32_t id = server_.activeWindow();
    if (id != watched_) {
        // Watched before it is read, so that no change between the two goes unseen.
        if (watched_ != 0) {
            server_.watch(watched_, false);
        }
        if (id != 0) {
            server_.watch(id, true);
        }
        watched_ = id;
    }
    if (id == 0) {
        return;
    }
    const auto window = server_.window(id);
    if (!window) {
        return; // gone since the manager named it
    }
    if (!toldReported_) {
        toldReported_ = true;
        say_(kX11FocusReported);
    }
    if (last_ && sameWindow(*last_, *window)) {
        return;
    }
    last_ = *window;
    if (report_) {
        report_(*window);
    }
}

} // namespace rivelo::platform
