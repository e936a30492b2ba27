#include "services/focus_desktop.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace rivelo {

FocusDesktop focusDesktopFor(const DesktopSession& session, bool kwinOnBus) {
    // KWin knows every window, its own Wayland clients and X11 ones alike: its script is the
    // better source on Plasma's X11 session too.
    if (session.kde() || kwinOnBus) {
        return FocusDesktop::KWin;
    }
    if (session.wayland) {
        // Through XWayland the X11 source would see only the X11 windows.
        return session.gnome() ? FocusDesktop::GnomeShell : FocusDesktop::OtherWayland;
    }
    return session.x11Display ? FocusDesktop::X11 : FocusDesktop::None;
}

FocusDesktop focusDesktopFor(const DesktopFacts& facts) {
    return focusDesktopFor(desktopSessionOf(facts), facts.kwinOnBus);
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

std::string kwinScriptFor(const std::string& script, const std::string& destination) {
    static constexpr std::string_view kLine = "var riveloDestination = \"";
    const bool busName =
        !destination.empty() && destination.size() <= 255 &&
        destination.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                      "0123456789:._-") == std::string::npos;
    const auto start = script.find(kLine);
    if (!busName || start == std::string::npos) {
        return script;
    }
    const auto from = start + kLine.size();
    const auto to = script.find('"', from);
    if (to == std::string::npos || script.find('\n', from) < to) {
        return script;
    }
    return script.substr(0, from) + destination + script.substr(to);
}

GnomeExtensionBuild gnomeExtensionBuildFor(std::string_view shellVersion) {
    constexpr int kFirstModuleShell = 45;
    int major = 0;
    const char* end = shellVersion.data() + shellVersion.size();
    const auto [rest, error] = std::from_chars(shellVersion.data(), end, major);
    // The major version ends the text or is followed by the next part ("45.0", "48.alpha").
    const bool read = error == std::errc() && (rest == end || *rest == '.');
    return read && major >= kFirstModuleShell ? GnomeExtensionBuild::Modules
                                              : GnomeExtensionBuild::Imports;
}

} // namespace rivelo
