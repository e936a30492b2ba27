/*
 * Tells a handler about hidraw nodes that come and go, by way of libudev. start makes a udev
 * context and a filtered monitor and gives the monitor's descriptor to a reader; on each wake-up
 * receive takes one device, notificationOf turns it into a notification or nothing, and the
 * handler is called if there is one. stop ends the reader before release frees the monitor,
 * because the reader's callback uses the monitor without a lock.
 */
#include "platform/hid/udev_device_watch.h"

#include "platform/common/reader_thread.h"

#include <libudev.h>

#include <poll.h>

#include <cstring>
#include <optional>

namespace rivelo {
namespace {

// "add" and "remove" of a node with a path; other actions ("change", "bind", ...) are no arrival
// or removal.
std::optional<DeviceNotification> notificationOf(udev_device* dev) {
    const char* action = udev_device_get_action(dev);
    const char* node = udev_device_get_devnode(dev);
    if (action == nullptr || node == nullptr || *node == '\0') {
        return std::nullopt;
    }
    if (std::strcmp(action, "add") == 0) {
        return DeviceNotification{DeviceEvent::Added, node};
    }
    if (std::strcmp(action, "remove") == 0) {
        return DeviceNotification{DeviceEvent::Removed, node};
    }
    return std::nullopt;
}

class UdevDeviceWatch final : public DeviceWatch {
public:
    ~UdevDeviceWatch() override { stop(); }

    bool start(Handler handler) override {
        // Starting a watch that already runs replaces it: the old reader and monitor are gone
        // before new ones are made.
        stop();
        udev_ = udev_new();
        if (udev_ == nullptr) {
            return false;
        }
        // Events from udev (not the kernel) arrive after the rules ran, so the node already has
        // the permissions the uaccess rule gives it.
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        // The filter is set before receiving is enabled, so events of other subsystems do not get
        // queued in between. On failure both udev objects are released, and start can be called
        // again.
        if (monitor_ == nullptr ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor_) < 0) {
            release();
            return false;
        }
        platform::ReaderLoop loop;
        loop.fd = udev_monitor_get_fd(monitor_);
        loop.ready = [this, h = std::move(handler)](short revents) {
            if ((revents & POLLIN) == 0) {
                return false; // the monitor socket broke
            }
            receive(h);
            return true;
        };
        if (!reader_.start(std::move(loop))) {
            release();
            return false;
        }
        return true;
    }

    void stop() override {
        reader_.stop();
        release();
    }

private:
    void receive(const Handler& handler) {
        udev_device* dev = udev_monitor_receive_device(monitor_);
        // Getting no device does not end the watch, as the callback still returns true.
        if (dev == nullptr) {
            return;
        }
        const std::optional<DeviceNotification> n = notificationOf(dev);
        udev_device_unref(dev);
        if (n) {
            handler(*n);
        }
    }

    // The null checks and resets let this run twice or on a watch that was not started, as happens
    // when start calls stop first.
    void release() {
        if (monitor_ != nullptr) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
        if (udev_ != nullptr) {
            udev_unref(udev_);
            udev_ = nullptr;
        }
    }

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    platform::ReaderThread reader_;
};
} // namespace

std::unique_ptr<DeviceWatch> makeUdevDeviceWatch() {
    return std::make_unique<UdevDeviceWatch>();
}

} // namespace rivelo
