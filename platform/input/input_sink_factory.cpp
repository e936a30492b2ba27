#include "platform/input/sinks.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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

namespace {

bool isWaylandSession() {
    const char* wd = std::getenv("WAYLAND_DISPLAY");
    const char* type = std::getenv("XDG_SESSION_TYPE");
    return (wd != nullptr && *wd != '\0') ||
           (type != nullptr && std::string_view(type) == "wayland");
}

} // namespace

std::unique_ptr<InputSink> makeInputSink(std::string* kind) {
    const bool uinputWritable = ::access("/dev/uinput", W_OK) == 0;
    std::string uinputError = uinputWritable ? "" : "/dev/uinput is not writable";
    for (const InputPath path : inputPathOrder(isWaylandSession(), uinputWritable)) {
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
