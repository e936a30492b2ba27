#include "platform/input/sinks.h"

#include <unistd.h>

#include <cstdio>
#include <string_view>

namespace rivelo::platform {

std::vector<InputPath> inputPathOrder(bool waylandSession, bool uinputWritable) {
    std::vector<InputPath> order;
    if (waylandSession && uinputWritable) {
        order.push_back(InputPath::Uinput);
    }
    order.push_back(InputPath::XTest);
    if (!waylandSession && uinputWritable) {
        order.push_back(InputPath::Uinput);
    }
    return order;
}

bool missesWaylandPrograms(bool waylandSession, std::string_view kind) {
    return waylandSession && kind != "uinput";
}

std::string waylandInputAdvice() {
    return "host-played keys and buttons (macros, shortcuts) reach no native Wayland program: "
           "/dev/uinput cannot be used. The package's udev rule 71-rivelo-uinput.rules opens it "
           "to the user at the seat; from a build tree install it with\n"
           "  sudo install -m 0644 resources/71-rivelo-uinput.rules /etc/udev/rules.d/\n"
           "  sudo udevadm control --reload && sudo udevadm trigger --sysname-match=uinput\n"
           "and start rivelo again";
}

std::unique_ptr<InputSink> makeInputSink(const DesktopSession& session, std::string* kind) {
    const bool uinputWritable = ::access("/dev/uinput", W_OK) == 0;
    std::string uinputError = uinputWritable ? "" : "/dev/uinput is not writable";
    for (const InputPath path : inputPathOrder(session.wayland, uinputWritable)) {
        if (path == InputPath::XTest) {
            if (auto sink = XTestSink::open()) {
                if (kind != nullptr) {
                    *kind = "xtest";
                }
                return sink;
            }
        } else if (auto sink = UinputSink::open(&uinputError, vk::sessionLayout)) {
            if (kind != nullptr) {
                *kind = "uinput";
            }
            return sink;
        }
    }
    if (kind != nullptr) {
        *kind = "none";
    }
    return std::make_unique<NullSink>("no X11 display with XTEST; " + uinputError);
}

} // namespace rivelo::platform
