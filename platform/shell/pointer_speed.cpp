#include "platform/shell/pointer_speed.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

namespace rivelo::platform {
namespace {

// Multipliers of speeds 1..20, in 32nds.
constexpr std::array<int, 20> kMultiplier32{1,  2,  4,  8,  12, 16, 20, 24, 28,  32,
                                            40, 48, 56, 64, 72, 80, 88, 96, 104, 112};

int clampSpeed(int speed) {
    return std::clamp(speed, 1, 20);
}

constexpr const char* kAccelSpeedProperty = "libinput Accel Speed";

int ignoreXError(Display*, XErrorEvent*) {
    return 0;
}

// A pointer device can vanish between the query and the change; Xlib's default answer to the
// resulting error is to end the program. Errors of the requests made in this scope are dropped.
class IgnoreXErrors {
public:
    explicit IgnoreXErrors(Display* dpy) : dpy_(dpy), previous_(XSetErrorHandler(ignoreXError)) {}
    ~IgnoreXErrors() {
        XSync(dpy_, False);
        XSetErrorHandler(previous_);
    }
    IgnoreXErrors(const IgnoreXErrors&) = delete;
    IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;

private:
    Display* dpy_;
    XErrorHandler previous_;
};

} // namespace

double pointerMultiplier(int speed) {
    return kMultiplier32[static_cast<std::size_t>(clampSpeed(speed) - 1)] / 32.0;
}

CoreAcceleration coreAccelerationForSpeed(int speed) {
    // Every motion faster than one unit per event is scaled.
    return {kMultiplier32[static_cast<std::size_t>(clampSpeed(speed) - 1)], 32, 1};
}

int speedForCoreAcceleration(int numerator, int denominator) {
    if (denominator <= 0 || numerator <= 0) {
        return 10;
    }
    const double m = static_cast<double>(numerator) * 32.0 / denominator;
    int best = 1;
    for (int s = 1; s <= 20; ++s) {
        if (std::abs(kMultiplier32[static_cast<std::size_t>(s - 1)] - m) <
            std::abs(kMultiplier32[static_cast<std::size_t>(best - 1)] - m)) {
            best = s;
        }
    }
    return best;
}

double accelSpeedForSpeed(int speed) {
    return (clampSpeed(speed) - 10) / 10.0;
}

int speedForAccelSpeed(double accel) {
    return clampSpeed(static_cast<int>(std::lround(std::clamp(accel, -1.0, 1.0) * 10.0 + 10.0)));
}

struct X11PointerSpeed::Impl {
    std::string displayName;
    Display* dpy = nullptr;
    bool hasXi2 = false;
    std::mutex mu; // sends run on the UI thread and on the action executor
    bool warned = false;

    // What the system had before our first change.
    bool saved = false;
    CoreAcceleration savedCore;
    std::vector<std::pair<int, float>> savedAccel; // device id, accel speed

    ~Impl() {
        if (dpy != nullptr) {
            XCloseDisplay(dpy);
        }
    }

    bool connect() {
        if (dpy != nullptr) {
            return true;
        }
        dpy = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
        if (dpy == nullptr) {
            if (!warned) {
                warned = true;
                std::fprintf(stderr, "rivelo: no X display; the pointer speed is left alone\n");
            }
            return false;
        }
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error)) {
            int major = 2, minor = 0;
            hasXi2 = XIQueryVersion(dpy, &major, &minor) == Success;
        }
        return true;
    }

    // Pointer devices that carry the libinput accel speed, with their current value.
    std::vector<std::pair<int, float>> accelDevices() {
        std::vector<std::pair<int, float>> out;
        if (!hasXi2) {
            return out;
        }
        const Atom prop = XInternAtom(dpy, kAccelSpeedProperty, True);
        const Atom floatAtom = XInternAtom(dpy, "FLOAT", True);
        if (prop == None || floatAtom == None) {
            return out;
        }
        int n = 0;
        XIDeviceInfo* info = XIQueryDevice(dpy, XIAllDevices, &n);
        for (int i = 0; i < n; ++i) {
            if (info[i].use != XISlavePointer) {
                continue;
            }
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XIGetProperty(dpy, info[i].deviceid, prop, 0, 1, False, floatAtom, &type, &format,
                              &items, &after, &data) == Success &&
                type == floatAtom && format == 32 && items >= 1 && data != nullptr) {
                float v = 0;
                std::memcpy(&v, data, sizeof v);
                out.emplace_back(info[i].deviceid, v);
            }
            if (data != nullptr) {
                XFree(data);
            }
        }
        if (info != nullptr) {
            XIFreeDeviceInfo(info);
        }
        return out;
    }

    void setAccel(int device, float v) {
        const Atom prop = XInternAtom(dpy, kAccelSpeedProperty, True);
        const Atom floatAtom = XInternAtom(dpy, "FLOAT", True);
        if (prop == None || floatAtom == None) {
            return;
        }
        unsigned char bytes[sizeof(float)];
        std::memcpy(bytes, &v, sizeof v);
        XIChangeProperty(dpy, device, prop, floatAtom, 32, XIPropModeReplace, bytes, 1);
    }

    CoreAcceleration core() {
        CoreAcceleration c;
        XGetPointerControl(dpy, &c.numerator, &c.denominator, &c.threshold);
        return c;
    }
};

X11PointerSpeed::X11PointerSpeed(std::string display) : d_(std::make_unique<Impl>()) {
    d_->displayName = std::move(display);
}

X11PointerSpeed::~X11PointerSpeed() = default;

std::optional<int> X11PointerSpeed::get() {
    std::lock_guard lock(d_->mu);
    if (!d_->connect()) {
        return std::nullopt;
    }
    IgnoreXErrors guard(d_->dpy);
    const auto devices = d_->accelDevices();
    if (!devices.empty()) {
        return speedForAccelSpeed(devices.front().second);
    }
    const auto c = d_->core();
    return speedForCoreAcceleration(c.numerator, c.denominator);
}

bool X11PointerSpeed::set(int speed) {
    if (speed < 1 || speed > 20) {
        return false;
    }
    std::lock_guard lock(d_->mu);
    if (!d_->connect()) {
        return false;
    }
    IgnoreXErrors guard(d_->dpy);
    const auto devices = d_->accelDevices();
    if (!d_->saved) {
        d_->saved = true;
        d_->savedCore = d_->core();
        d_->savedAccel = devices;
    }
    const auto c = coreAccelerationForSpeed(speed);
    XChangePointerControl(d_->dpy, True, True, c.numerator, c.denominator, c.threshold);
    for (const auto& [id, old] : devices) {
        d_->setAccel(id, static_cast<float>(accelSpeedForSpeed(speed)));
    }
    return true;
}

void X11PointerSpeed::restore() {
    std::lock_guard lock(d_->mu);
    if (!d_->saved || !d_->connect()) {
        return;
    }
    IgnoreXErrors guard(d_->dpy);
    const auto& c = d_->savedCore;
    XChangePointerControl(d_->dpy, True, True, c.numerator, c.denominator, c.threshold);
    for (const auto& [id, v] : d_->savedAccel) {
        d_->setAccel(id, v);
    }
    d_->saved = false;
    d_->savedAccel.clear();
}

} // namespace rivelo::platform
