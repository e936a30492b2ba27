#include "platform/input/sinks.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace rivelo::platform {

std::vector<InputPath> inputPathOrder(const DesktopSession& session, bool uinputAllowed) {
    std::vector<InputPath> order;
    if (!session.wayland) {
        order.push_back(InputPath::XTest);
        if (uinputAllowed) {
            order.push_back(InputPath::Uinput); // an X server without XTEST
        }
        return order;
    }
    if (session.gnome() || session.kde()) {
        order.push_back(InputPath::Portal);
    }
    if (uinputAllowed) {
        order.push_back(InputPath::Uinput);
    }
    order.push_back(InputPath::XTest);
    return order;
}

bool missesWaylandPrograms(bool waylandSession, std::string_view kind) {
    return waylandSession && kind != "uinput" && kind != "portal";
}

std::string waylandInputAdvice(const DesktopSession& session) {
    std::string advice = "host-played keys and buttons (macros, shortcuts) reach no native "
                         "Wayland program: ";
    if (session.gnome() || session.kde()) {
        advice += std::string("the desktop's remote-desktop portal is not there. Install "
                              "xdg-desktop-portal and ") +
                  (session.kde() ? "xdg-desktop-portal-kde" : "xdg-desktop-portal-gnome") +
                  ", log in again and start rivelo again";
        return advice;
    }
    return advice +
           "this desktop offers no way for them. The package rivelo-uinput installs "
           "the udev rule " +
           kUinputRuleName +
           ", which opens /dev/uinput to the user at the seat (then any program of that user "
           "can type into any window):\n"
           "  sudo apt install rivelo-uinput\n"
           "or, from a build tree,\n"
           "  sudo install -m 0644 resources/71-rivelo-uinput.rules /etc/udev/rules.d/\n"
           "  sudo udevadm control --reload && sudo udevadm trigger --sysname-match=uinput\n"
           "and start rivelo again";
}

std::unique_ptr<InputSink> makeInputSink(const DesktopSession& session, std::string* kind,
                                         const PortalPathOptions& portal) {
    const bool allowed = uinputAllowed();
    std::string reasons;
    const auto because = [&reasons](const std::string& why) {
        reasons += (reasons.empty() ? "" : "; ") + why;
    };
    const auto chosen = [kind](const char* k) {
        if (kind != nullptr) {
            *kind = k;
        }
    };
    for (const InputPath path : inputPathOrder(session, allowed)) {
        switch (path) {
        case InputPath::XTest:
            if (auto sink = XTestSink::open()) {
                chosen("xtest");
                return sink;
            }
            because("no X11 display with XTEST");
            break;
        case InputPath::Portal: {
            auto p = portal.makePortal ? portal.makePortal() : nullptr;
            if (p && portal.store != nullptr && p->available()) {
                chosen("portal");
                return std::make_unique<PortalInputSink>(std::move(p), *portal.store,
                                                         portal.tokenPath, vk::sessionLayout,
                                                         portal.listener);
            }
            because("no remote-desktop portal on the session bus");
            break;
        }
        case InputPath::Uinput: {
            std::string error;
            if (auto sink = UinputSink::open(&error, vk::sessionLayout)) {
                chosen("uinput");
                return sink;
            }
            because(error);
            break;
        }
        }
    }
    if (!allowed) {
        because(uinputRuleInstalled()
                    ? "/dev/uinput is not writable"
                    : std::string("the uinput rule ") + kUinputRuleName + " is not installed");
    }
    chosen("none");
    return std::make_unique<NullSink>(reasons);
}

} // namespace rivelo::platform
