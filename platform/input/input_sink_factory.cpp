#include "platform/input/sinks.h"

#include "platform/input/kwin_fake_input_sink.h"
#include "platform/input/wayland_seat.h"
#include "platform/input/wlr_virtual_input_sink.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace rivelo::platform {

std::vector<InputPath> inputPathOrder(const InputPathFacts& facts) {
    std::vector<InputPath> order;
    if (facts.wayland) {
        if (facts.virtualKeyboard) {
            order.push_back(InputPath::WlrVirtual);
        }
        if (facts.kwin) {
            order.push_back(InputPath::KwinFakeInput);
        }
    }
    if (facts.wayland && facts.uinputWritable) {
        order.push_back(InputPath::Uinput);
    }
    order.push_back(InputPath::XTest);
    if (!facts.wayland && facts.uinputWritable) {
        order.push_back(InputPath::Uinput);
    }
    return order;
}

bool missesWaylandPrograms(bool waylandSession, std::string_view kind) {
    return waylandSession && kind != "uinput" && kind != "wlr-virtual" && kind != "kwin-fake-input";
}

std::string waylandInputAdvice() {
    return "host-played keys and buttons (macros, shortcuts) reach no native Wayland program: "
           "/dev/uinput cannot be used. The package's udev rule 71-rivelo-uinput.rules opens it "
           "to the user at the seat; from a build tree install it with\n"
           "  sudo install -m 0644 resources/71-rivelo-uinput.rules /etc/udev/rules.d/\n"
           "  sudo udevadm control --reload && sudo udevadm trigger --sysname-match=uinput\n"
           "and start rivelo again";
}

namespace {

// What the compositor offers this program, asked on a connection of its own.
void askCompositor(InputPathFacts& facts) {
    WaylandSeat probe;
    std::string error;
    if (probe.connect(&error)) {
        facts.virtualKeyboard = probe.global("zwp_virtual_keyboard_manager_v1") != nullptr;
        facts.kwin = facts.kwin || probe.global("org_kde_kwin_fake_input") != nullptr;
    }
}

} // namespace

std::unique_ptr<InputSink> makeInputSink(const DesktopSession& session, std::string* kind) {
    InputPathFacts facts;
    facts.wayland = session.wayland;
    facts.kwin = session.kde();
    facts.uinputWritable = ::access("/dev/uinput", W_OK) == 0;
    if (facts.wayland) {
        askCompositor(facts);
    }
    std::string reasons;
    const auto note = [&reasons](const std::string& why) {
        reasons += (reasons.empty() ? "" : "; ") + why;
    };
    const auto chosen = [kind](const char* name, auto sink) -> std::unique_ptr<InputSink> {
        if (kind != nullptr) {
            *kind = name;
        }
        return sink;
    };
    if (!facts.uinputWritable) {
        note("/dev/uinput is not writable");
    }
    for (const InputPath path : inputPathOrder(facts)) {
        std::string error;
        switch (path) {
        case InputPath::XTest:
            if (auto sink = XTestSink::open()) {
                return chosen("xtest", std::move(sink));
            }
            note("no X11 display with XTEST");
            break;
        case InputPath::Uinput:
            if (auto sink = UinputSink::open(&error, vk::sessionLayout)) {
                return chosen("uinput", std::move(sink));
            }
            note(error);
            break;
        case InputPath::WlrVirtual:
            if (auto sink = WlrVirtualInputSink::open(&error, vk::sessionLayout)) {
                return chosen("wlr-virtual", std::move(sink));
            }
            std::fprintf(stderr, "rivelo: the virtual keyboard cannot be used: %s\n",
                         error.c_str());
            note(error);
            break;
        case InputPath::KwinFakeInput:
            if (auto sink = KwinFakeInputSink::open(&error, vk::sessionLayout)) {
                return chosen("kwin-fake-input", std::move(sink));
            }
            std::fprintf(stderr, "rivelo: KWin's fake input cannot be used: %s\n", error.c_str());
            note(error);
            break;
        }
    }
    if (kind != nullptr) {
        *kind = "none";
    }
    return std::make_unique<NullSink>(reasons);
}

} // namespace rivelo::platform
