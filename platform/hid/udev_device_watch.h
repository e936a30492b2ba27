#pragma once
// DeviceWatch on a udev monitor of the hidraw subsystem: "add" is an arrival, "remove" a removal
// of the node's path. Notifications are delivered on the watch's own thread.
#include "ports/device_watch.h"

#include <memory>

namespace rivelo {

std::unique_ptr<DeviceWatch> makeUdevDeviceWatch();

} // namespace rivelo
