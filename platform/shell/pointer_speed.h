#pragma once
// The system pointer speed on the 1..20 scale of the stored profiles (10 is the neutral speed),
// applied to an X11 session: the core pointer acceleration, and the "libinput Accel Speed" of
// every pointer device that has one (on a libinput-driven server the core setting has no effect).
#include <memory>
#include <optional>
#include <string>

namespace rivelo::platform {

// How much faster than the pointing device the pointer moves at each speed: 1/32 at speed 1,
// 1 at 10, 3.5 at 20. Values outside 1..20 are clamped.
double pointerMultiplier(int speed);

struct CoreAcceleration {
    int numerator = 1;
    int denominator = 1;
    int threshold = 0;
};
// The core pointer control for a speed, and back (the speed with the nearest multiplier).
CoreAcceleration coreAccelerationForSpeed(int speed);
int speedForCoreAcceleration(int numerator, int denominator);
// The libinput accel speed (-1..1, 0 neutral) for a speed, and back.
double accelSpeedForSpeed(int speed);
int speedForAccelSpeed(double accel);

// The system pointer speed as one desktop keeps it. Every call may come from any thread.
class PointerSpeedControl {
public:
    virtual ~PointerSpeedControl() = default;
    // The current speed; nothing when it cannot be read.
    virtual std::optional<int> get() = 0;
    // Applies a speed of 1..20; false for other values (nothing changes) or when it cannot be
    // set. The first successful call remembers what the system had.
    virtual bool set(int speed) = 0;
    // Puts back what the system had before the first set; nothing when set was never called.
    virtual void restore() = 0;
};

// Talks to the X server on a connection of its own (XCB: no Xlib state, no process-wide error
// handler), so it may run beside the input sink's Xlib connection on another thread. Every call
// may come from any thread.
class X11PointerSpeed final : public PointerSpeedControl {
public:
    // display: empty for $DISPLAY. The connection is opened when first needed, and again when the
    // server closed it.
    explicit X11PointerSpeed(std::string display = {});
    ~X11PointerSpeed() override;
    X11PointerSpeed(const X11PointerSpeed&) = delete;
    X11PointerSpeed& operator=(const X11PointerSpeed&) = delete;

    // The current speed (from the first libinput pointer, else the core control); nothing when
    // no X display can be reached.
    std::optional<int> get() override;
    // Without a display nothing is set.
    bool set(int speed) override;
    void restore() override;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace rivelo::platform
