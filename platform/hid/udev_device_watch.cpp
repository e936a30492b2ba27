#include "platform/hid/udev_device_watch.h"

#include <libudev.h>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>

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
        stop();
        udev_ = udev_new();
        if (udev_ == nullptr) {
            return false;
        }
        // Events from udev (not the kernel) arrive after the rules ran, so the node already has
        // the permissions the uaccess rule gives it.
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (monitor_ == nullptr || wakeFd_ < 0 ||
            udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
            udev_monitor_enable_receiving(monitor_) < 0) {
            release();
            return false;
        }
        thread_ = std::thread([this, h = std::move(handler)] { run(h); });
        return true;
    }

    void stop() override {
        if (thread_.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto r = ::write(wakeFd_, &one, sizeof one);
            thread_.join();
        }
        release();
    }

private:
    void run(const Handler& handler) {
        const int fd = udev_monitor_get_fd(monitor_);
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            if (fds[1].revents != 0) {
                return;
            }
            if ((fds[0].revents & POLLIN) == 0) {
                if (fds[0].revents != 0) {
                    return; // the monitor socket broke
                }
                continue;
            }
            udev_device* dev = udev_monitor_receive_device(monitor_);
            if (dev == nullptr) {
                continue;
            }
            const std::optional<DeviceNotification> n = notificationOf(dev);
            udev_device_unref(dev);
            if (n) {
                handler(*n);
            }
        }
    }

    void release() {
        if (monitor_ != nullptr) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
        if (udev_ != nullptr) {
            udev_unref(udev_);
            udev_ = nullptr;
        }
        if (wakeFd_ >= 0) {
            ::close(wakeFd_);
            wakeFd_ = -1;
        }
    }

    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    int wakeFd_ = -1;
    std::thread thread_;
};

} // namespace

std::unique_ptr<DeviceWatch> makeUdevDeviceWatch() {
    return std::make_unique<UdevDeviceWatch>();
}

} // namespace rivelo
