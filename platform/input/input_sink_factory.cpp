/*
 * Chooses the way by which keys and buttons played by the host reach other programs. makeInputSink
 * gathers facts from the session, the access to uinput and, under Wayland, the compositor;
 * inputPathOrder turns them into a ranked list, and the first path that proves usable is taken.
 * Each path that fails adds its reason to a text, which goes to a NullSink when no path is left,
 * so the caller gets a sink even then. missesWaylandPrograms and waylandInputAdvice work from the
 * outcome: one judges the kind by its name, the other words the help for the user.
 */
#include "platform/input/sinks.h"

#include "platform/input/kwin_fake_input_sink.h"
#include "platform/input/wayland_seat.h"
#include "platform/input/wlr_virtual_input_sink.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace rivelo::platform {

// Depends on the facts alone, best path first. Under Wayland XTest comes last because it reaches
// only X11 programs there. A Wayland session with kwin and portalDesktop set, but no virtual
// keyboard and no uinput, gives KwinFakeInput, Portal, XTest.
std::vector<InputPath> inputPathOrder(const InputPathFacts& facts) {
    std::vector<InputPath> order;
    if (!facts.wayland) {
        order.push_back(InputPath::XTest);
        if (facts.uinputAllowed) {
            order.push_back(InputPath::Uinput); // an X server without XTEST
        }
        return order;
    }
    if (facts.virtualKeyboard) {
        order.push_back(InputPath::WlrVirtual);
    }
    if (facts.kwin) {
        order.push_back(InputPath::KwinFakeInput);
    }
    if (facts.portalDesktop) {
        order.push_back(InputPath::Portal);
    }
    if (facts.uinputAllowed) {
        order.push_back(InputPath::Uinput);
    }
    order.push_back(InputPath::XTest);
    return order;
}

// The names must match those makeInputSink reports. A kind not listed here, such as "xtest" or
// "none", counts as missing Wayland programs, so a new kind that does reach them has to be added.
bool missesWaylandPrograms(bool waylandSession, std::string_view kind) {
    return waylandSession && kind != "uinput" && kind != "portal" && kind != "wlr-virtual" &&
           kind != "kwin-fake-input";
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

namespace {

// What the compositor offers this program, asked on a connection of its own.
void askCompositor(InputPathFacts& facts) {
    WaylandSeat probe;
    std::string error;
    // A failed connection is no error here: the facts stay as the session gave them, and the order
    // is made without the virtual keyboard.
    if (probe.connect(&error)) {
        facts.virtualKeyboard = probe.global("zwp_virtual_keyboard_manager_v1") != nullptr;
        // The session's answer is kept, so KWin's path is tried on KDE even if the global is not
        // seen, and elsewhere if it is.
        facts.kwin = facts.kwin || probe.global("org_kde_kwin_fake_input") != nullptr;
    }
}

} // namespace

std::unique_ptr<InputSink> makeInputSink(const DesktopSession& session, std::string* kind,
                                         const PortalPathOptions& portal) {
    InputPathFacts facts;
    facts.wayland = session.wayland;
    facts.kwin = session.kde();
    facts.portalDesktop = session.gnome() || session.kde();
    facts.uinputAllowed = uinputAllowed();
    if (facts.wayland) {
        askCompositor(facts);
    }
    std::string reasons;
    // Joins the reasons in the order the paths were tried, as "first; second".
    const auto because = [&reasons](const std::string& why) {
        reasons += (reasons.empty() ? "" : "; ") + why;
    };
    const auto chosen = [kind](const char* k) {
        if (kind != nullptr) {
            *kind = k;
        }
    };
    for (const InputPath path : inputPathOrder(facts)) {
        std::string error;
        switch (path) {
        case InputPath::XTest:
            if (auto sink = XTestSink::open()) {
                chosen("xtest");
                return sink;
            }
            because("no X11 display with XTEST");
            break;
        case InputPath::WlrVirtual:
            if (auto sink = WlrVirtualInputSink::open(&error, vk::sessionLayout)) {
                chosen("wlr-virtual");
                return sink;
            }
            // Printed at once as well, because the gathered reasons are dropped if a later path
            // works.
            std::fprintf(stderr, "rivelo: the virtual keyboard cannot be used: %s\n",
                         error.c_str());
            because(error);
            break;
        case InputPath::KwinFakeInput:
            if (auto sink = KwinFakeInputSink::open(&error, vk::sessionLayout)) {
                chosen("kwin-fake-input");
                return sink;
            }
            std::fprintf(stderr, "rivelo: KWin's fake input cannot be used: %s\n", error.c_str());
            because(error);
            break;
        case InputPath::Portal: {
            // available() alone decides, as nothing is opened here; once the portal is taken, this
            // call tries no path after it. The store is passed on by dereferencing, so without one
            // the portal is passed over.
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
        case InputPath::Uinput:
            if (auto sink = UinputSink::open(&error, vk::sessionLayout)) {
                chosen("uinput");
                return sink;
            }
            because(error);
            break;
        }
    }
    // Without access uinput is not in the order at all, so the switch gave no reason for it and it
    // is added here.
    if (!facts.uinputAllowed) {
        because(uinputRuleInstalled()
                    ? "/dev/uinput is not writable"
                    : std::string("the uinput rule ") + kUinputRuleName + " is not installed");
    }
    chosen("none");
    return std::make_unique<NullSink>(reasons);
}

} // namespace rivelo::platform
