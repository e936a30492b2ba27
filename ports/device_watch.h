#pragma once
// Arrival and removal of HID interfaces. The Linux implementation watches udev's hidraw
// subsystem; the simulated mouse reports its own unplug and plug; tests script them.
#include <functional>
#include <string>

namespace rivelo {

enum class DeviceEvent {
    Added,   // a device node appeared
    Removed, // a device node went away
};

struct DeviceNotification {
    DeviceEvent event = DeviceEvent::Added;
    std::string path; // the interface's device node
};

class DeviceWatch {
public:
    using Handler = std::function<void(const DeviceNotification&)>;
    virtual ~DeviceWatch() = default;
    // Starts delivering notifications to handler. The handler runs on a thread of the watch's
    // choosing (never on two threads at once); UI code hands it on with UiHost::runOnUi. False
    // when the system offers no notifications (the program then simply gets none).
    virtual bool start(Handler handler) = 0;
    // After stop() returns the handler is not running and is not called again.
    virtual void stop() = 0;
};

} // namespace rivelo
