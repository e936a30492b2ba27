// riveloctl devices: the HID interfaces the system lists, with the mouse's two channels marked.
// The first thing to run when the mouse "is not found".
#include "device/device_link.h"
#include "device/simulated_mouse.h"
#include "platform/hid/hidapi_backend.h"
#include "tools/riveloctl/command.h"
#include "tools/riveloctl/device_options.h"

#include <cstdio>
#include <memory>

namespace rivelo::ctl {
namespace {

int run(const std::vector<std::string>& args);

const Command kDevices{"devices", "devices [--simulated-mouse]", &run};
const Registrar registrar{kDevices};

int run(const std::vector<std::string>& args) {
    const auto o = parseDeviceOptions(args, kOptSimulatedMouse);
    if (!o) {
        return usageError(kDevices);
    }
    std::unique_ptr<HidBackend> backend;
    if (o->simulatedMouse) {
        backend = std::make_unique<SimulatedMouse>();
    } else {
        backend = makeHidapiBackend();
    }

    const std::vector<HidInterfaceInfo> list = backend->enumerate();
    const DiscoveryPlan plan = planDiscovery(list);
    std::size_t pathWidth = 4;
    for (const auto& i : list) {
        pathWidth = std::max(pathWidth, i.path.size());
    }
    const int w = static_cast<int>(pathWidth);
    std::printf("%-*s  %-9s  %-9s  %5s  %7s\n", w, "path", "vid:pid", "usage", "input", "feature");
    for (std::size_t n = 0; n < list.size(); ++n) {
        const HidInterfaceInfo& i = list[n];
        std::string mark;
        if (plan.read == n) {
            mark = "  read channel";
        } else if (plan.write == n) {
            mark = "  write channel";
        }
        if (!i.accessible) {
            mark += "  (no access)";
        }
        std::printf("%-*s  %04x:%04x  %04x:%04x  %5zu  %7zu%s\n", w, i.path.c_str(), i.vendorId,
                    i.productId, i.usagePage, i.usage, i.inputReportLength, i.featureReportLength,
                    mark.c_str());
    }
    if (list.empty()) {
        std::printf("(no HID interfaces)\n");
    }

    // The discovery itself (not the listing alone) says what is found and what is missing.
    DeviceLink link(*backend);
    link.open();
    std::printf("%s\n", link.status().c_str());
    return link.readChannelOpen() && link.writeChannelOpen() ? 0 : 1;
}

} // namespace
} // namespace rivelo::ctl
