#include "services/focus_desktop.h"

namespace rivelo {
namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

bool desktopNamed(std::string_view currentDesktop, std::string_view name) {
    while (true) {
        const auto colon = currentDesktop.find(':');
        if (sameLetters(currentDesktop.substr(0, colon), name)) {
            return true;
        }
        if (colon == std::string_view::npos) {
            return false;
        }
        currentDesktop.remove_prefix(colon + 1);
    }
}

FocusDesktop focusDesktopFor(const DesktopFacts& facts) {
    // KWin knows every window, its own Wayland clients and X11 ones alike: its script is the
    // better source on Plasma's X11 session too.
    if (desktopNamed(facts.currentDesktop, "KDE") || facts.kwinOnBus) {
        return FocusDesktop::KWin;
    }
    const bool wayland =
        facts.sessionType == "wayland" || (facts.sessionType != "x11" && facts.waylandDisplay);
    if (wayland) {
        // Through XWayland the X11 source would see only the X11 windows.
        return desktopNamed(facts.currentDesktop, "GNOME") ? FocusDesktop::GnomeShell
                                                           : FocusDesktop::OtherWayland;
    }
    return facts.x11Display ? FocusDesktop::X11 : FocusDesktop::None;
}

const char* focusDesktopName(FocusDesktop d) {
    switch (d) {
    case FocusDesktop::X11:
        return "X11";
    case FocusDesktop::KWin:
        return "KWin";
    case FocusDesktop::GnomeShell:
        return "GNOME Shell";
    case FocusDesktop::OtherWayland:
        return "Wayland";
    case FocusDesktop::None:
        break;
    }
    return "none";
}

} // namespace rivelo
