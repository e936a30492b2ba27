#pragma once
// The hidraw nodes as sysfs lists them. hidapi's enumeration lists only devices on the USB,
// Bluetooth, I2C and SPI buses, while the kernel gives every HID device a hidraw node (one made
// through /dev/uhid, for instance, sits on the virtual bus, 0x06, with no USB interface above it);
// the backend adds the nodes hidapi left out from here, so the discovery depends on neither the bus
// nor an interface number.
#include "ports/hid_backend.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rivelo {

struct HidId {
    std::uint32_t bus = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
};

// The HID_ID line of a HID device's uevent ("HID_ID=0003:000018F8:00000F99"); nothing when there
// is none or it is malformed (a vendor or product above 0xFFFF included).
std::optional<HidId> parseHidId(std::string_view uevent);

// One entry per top-level collection of each node under sysClass ("/sys/class/hidraw") whose
// device node, devDir + "/" + its name, is not in skip; nodes in number order, report lengths from
// each node's report_descriptor. A node whose uevent has no HID_ID is left out.
std::vector<HidInterfaceInfo> listHidrawNodes(const std::string& sysClass,
                                              const std::string& devDir,
                                              const std::set<std::string>& skip);

} // namespace rivelo
