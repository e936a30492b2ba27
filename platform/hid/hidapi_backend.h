#pragma once
// HidBackend on hidapi's hidraw backend. hidapi lists one entry per top-level collection; the
// report lengths come from the node's report descriptor (sysfs, else HIDIOCGRDESC). The hidraw
// nodes hidapi leaves out (devices on other buses) follow, listed from sysfs
// (platform/hid/hidraw_nodes.h). Writes go through hidapi; reads poll the node together with an
// eventfd so that cancel() wakes them.
#include "ports/hid_backend.h"

#include <memory>

namespace rivelo {

std::unique_ptr<HidBackend> makeHidapiBackend();

} // namespace rivelo
