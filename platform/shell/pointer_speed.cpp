#include "platform/shell/pointer_speed.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// Replies and errors of the X connection are malloc'ed by the library.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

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

// The connection is XCB's: each request's error comes back with that request (a pointer device
// that vanished between the query and the change fails only its own change), with no process-wide
// error handler, and the connection is safe to use from any thread.
struct X11PointerSpeed::Impl {
    std::string displayName;
    xcb_connection_t* conn = nullptr;
    bool hasXi2 = false;
    std::mutex mu; // sends run on the UI thread and on the action executor
    bool warned = false;

    // What the system had before our first change.
    bool saved = false;
    CoreAcceleration savedCore;
    std::vector<std::pair<xcb_input_device_id_t, float>> savedAccel; // device id, accel speed

    ~Impl() { disconnect(); }

    void disconnect() {
        if (conn != nullptr) {
            xcb_disconnect(conn);
            conn = nullptr;
        }
    }

    bool connect() {
        if (conn != nullptr && xcb_connection_has_error(conn) == 0) {
            return true;
        }
        disconnect(); // a connection the server closed is opened anew
        conn = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), nullptr);
        if (xcb_connection_has_error(conn) != 0) {
            disconnect();
            if (!warned) {
                warned = true;
                std::fprintf(stderr, "rivelo: no X display; the pointer speed is left alone\n");
            }
            return false;
        }
        hasXi2 = false;
        const auto* ext = xcb_get_extension_data(conn, &xcb_input_id);
        if (ext != nullptr && ext->present != 0) {
            // The server answers XI2 requests only from a client that announced XI2.
            const Reply<xcb_input_xi_query_version_reply_t> version(
                xcb_input_xi_query_version_reply(conn, xcb_input_xi_query_version(conn, 2, 0),
                                                 nullptr));
            hasXi2 = version != nullptr && version->major_version >= 2;
        }
        return true;
    }

    // The atom of a name the server already knows; XCB_ATOM_NONE otherwise.
    xcb_atom_t existingAtom(const char* name) {
        const Reply<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(
            conn, xcb_intern_atom(conn, 1, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return r != nullptr ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // Pointer devices that carry the libinput accel speed, with their current value.
    std::vector<std::pair<xcb_input_device_id_t, float>> accelDevices() {
        std::vector<std::pair<xcb_input_device_id_t, float>> out;
        if (!hasXi2) {
            return out;
        }
        const xcb_atom_t prop = existingAtom(kAccelSpeedProperty);
        const xcb_atom_t floatAtom = existingAtom("FLOAT");
        if (prop == XCB_ATOM_NONE || floatAtom == XCB_ATOM_NONE) {
            return out;
        }
        const Reply<xcb_input_xi_query_device_reply_t> devices(xcb_input_xi_query_device_reply(
            conn, xcb_input_xi_query_device(conn, XCB_INPUT_DEVICE_ALL), nullptr));
        if (devices == nullptr) {
            return out;
        }
        for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem > 0;
             xcb_input_xi_device_info_next(&it)) {
            if (it.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER) {
                continue;
            }
            const auto id = it.data->deviceid;
            // A device that is gone by now answers with an error: it is left out.
            const Reply<xcb_input_xi_get_property_reply_t> value(xcb_input_xi_get_property_reply(
                conn, xcb_input_xi_get_property(conn, id, 0, prop, floatAtom, 0, 1), nullptr));
            if (value != nullptr && value->type == floatAtom && value->format == 32 &&
                value->num_items >= 1) {
                float v = 0;
                std::memcpy(&v, xcb_input_xi_get_property_items(value.get()), sizeof v);
                out.emplace_back(id, v);
            }
        }
        return out;
    }

    // A device that vanished since it was listed makes this change fail, and only this one.
    void setAccel(xcb_input_device_id_t device, float v) {
        const xcb_atom_t prop = existingAtom(kAccelSpeedProperty);
        const xcb_atom_t floatAtom = existingAtom("FLOAT");
        if (prop == XCB_ATOM_NONE || floatAtom == XCB_ATOM_NONE) {
            return;
        }
        std::uint32_t item = 0;
        std::memcpy(&item, &v, sizeof v);
        const Reply<xcb_generic_error_t> error(xcb_request_check(
            conn, xcb_input_xi_change_property_checked(conn, device, XCB_PROP_MODE_REPLACE, 32,
                                                       prop, floatAtom, 1, &item)));
    }

    std::optional<CoreAcceleration> core() {
        const Reply<xcb_get_pointer_control_reply_t> r(
            xcb_get_pointer_control_reply(conn, xcb_get_pointer_control(conn), nullptr));
        if (r == nullptr) {
            return std::nullopt;
        }
        return CoreAcceleration{r->acceleration_numerator, r->acceleration_denominator,
                                r->threshold};
    }

    bool setCore(const CoreAcceleration& c) {
        const Reply<xcb_generic_error_t> error(xcb_request_check(
            conn,
            xcb_change_pointer_control_checked(conn, static_cast<std::int16_t>(c.numerator),
                                               static_cast<std::int16_t>(c.denominator),
                                               static_cast<std::int16_t>(c.threshold), 1, 1)));
        if (error != nullptr) {
            std::fprintf(stderr,
                         "rivelo: the X server refused the pointer acceleration (error %d)\n",
                         error->error_code);
            return false;
        }
        return true;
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
    const auto devices = d_->accelDevices();
    if (!devices.empty()) {
        return speedForAccelSpeed(devices.front().second);
    }
    const auto c = d_->core();
    if (!c) {
        return std::nullopt;
    }
    return speedForCoreAcceleration(c->numerator, c->denominator);
}

bool X11PointerSpeed::set(int speed) {
    if (speed < 1 || speed > 20) {
        return false;
    }
    std::lock_guard lock(d_->mu);
    if (!d_->connect()) {
        return false;
    }
    const auto devices = d_->accelDevices();
    if (!d_->saved) {
        const auto core = d_->core();
        if (!core) {
            return false;
        }
        d_->saved = true;
        d_->savedCore = *core;
        d_->savedAccel = devices;
    }
    if (!d_->setCore(coreAccelerationForSpeed(speed))) {
        return false;
    }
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
    d_->setCore(d_->savedCore);
    for (const auto& [id, v] : d_->savedAccel) {
        d_->setAccel(id, v);
    }
    d_->saved = false;
    d_->savedAccel.clear();
}

} // namespace rivelo::platform
