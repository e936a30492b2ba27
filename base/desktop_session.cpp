/*
 * Reads the session's environment variables into plain facts, then derives a DesktopSession from
 * them. The derivation itself touches no environment, so it gives the same answer for the same
 * facts.
 */
#include "base/desktop_session.h"

#include <cstdlib>

namespace rivelo {
namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Folds ASCII letters only, so the result does not depend on the locale.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// Unset and empty both give "", so an empty WAYLAND_DISPLAY or DISPLAY counts as absent.
std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

} // namespace

DesktopFacts environmentDesktopFacts() {
    DesktopFacts facts;
    facts.currentDesktop = envText("XDG_CURRENT_DESKTOP");
    facts.sessionType = envText("XDG_SESSION_TYPE");
    facts.waylandDisplay = !envText("WAYLAND_DISPLAY").empty();
    facts.x11Display = !envText("DISPLAY").empty();
    return facts;
}

bool desktopNamed(std::string_view currentDesktop, std::string_view name) {
    while (true) {
        const auto colon = currentDesktop.find(':');
        // Whole names are compared: "ubuntu:GNOME" tries "ubuntu", then "GNOME". On the last name
        // colon is npos and substr takes the rest.
        if (sameLetters(currentDesktop.substr(0, colon), name)) {
            return true;
        }
        if (colon == std::string_view::npos) {
            return false;
        }
        currentDesktop.remove_prefix(colon + 1);
    }
}

bool DesktopSession::gnomeSettings() const {
    for (const char* name : {"GNOME", "Unity", "Budgie", "Pantheon"}) {
        if (named(name)) {
            return true;
        }
    }
    return false;
}

DesktopSession desktopSessionOf(const DesktopFacts& facts) {
    DesktopSession s;
    // An explicit "x11" wins over a Wayland socket; "tty" or nothing leaves the decision to the
    // socket.
    s.wayland =
        facts.sessionType == "wayland" || (facts.sessionType != "x11" && facts.waylandDisplay);
    s.x11Display = facts.x11Display;
    s.currentDesktop = facts.currentDesktop;
    return s;
}

} // namespace rivelo
