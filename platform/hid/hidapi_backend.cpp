/*
 * Lists the HID interfaces of the machine and opens them as channels. Enumeration takes hidapi's
 * entries, ties each to a collection of its node's report descriptor to learn the report lengths,
 * then appends the sysfs nodes that hidapi did not list. Opening branches on the mode: writing
 * gets a hidapi device wrapped in a channel that owns it, while reading opens the node directly
 * and hands it to the hidraw read channel. The backend's mutex guards hidapi's global state, and
 * each write channel has a mutex of its own.
 */
#include "platform/hid/hidapi_backend.h"

#include "device/report_descriptor.h"
#include "platform/hid/hidraw_nodes.h"
#include "platform/hid/hidraw_read_channel.h"

#include <hidapi.h>

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <utility>

namespace rivelo {
namespace {

constexpr std::size_t kMaxDescriptorSize = HID_MAX_DESCRIPTOR_SIZE;

std::string errnoText(int err) {
    std::string text = std::strerror(err);
    // These two mean that the node exists but the user may not open it, which a udev rule cures;
    // other errors keep the plain system text.
    if (err == EACCES || err == EPERM) {
        text += " (install the udev rule 70-rivelo.rules, then unplug and replug the mouse)";
    }
    return text;
}

// "/dev/hidraw3" -> "hidraw3"; empty when the path is not a hidraw node.
std::string hidrawName(const std::string& path) {
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // rfind() with position 0 tests the prefix only. The size check turns away a bare "hidraw",
    // for which all_of() over no characters would be true.
    if (name.rfind("hidraw", 0) != 0 || name.size() == 6 ||
        !std::all_of(name.begin() + 6, name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return {};
    }
    return name;
}

// The node's report descriptor: sysfs (readable by everyone), else HIDIOCGRDESC on the node.
std::vector<std::uint8_t> readDescriptor(const std::string& path) {
    const std::string name = hidrawName(path);
    if (!name.empty()) {
        std::ifstream in("/sys/class/hidraw/" + name + "/device/report_descriptor",
                         std::ios::binary);
        if (in) {
            std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                            std::istreambuf_iterator<char>());
            // An empty or oversized sysfs result is not used; the node itself is asked instead.
            if (!bytes.empty() && bytes.size() <= kMaxDescriptorSize) {
                return bytes;
            }
        }
    }
    // This needs read permission on the node, unlike the sysfs way. An empty result means that
    // neither source gave a descriptor.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    int size = 0;
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 &&
        static_cast<std::size_t>(size) <= kMaxDescriptorSize) {
        hidraw_report_descriptor desc{};
        // The kernel reads size to know how many bytes to copy, so it must be set before the call.
        // The bound checked above keeps it within desc.value.
        desc.size = static_cast<__u32>(size);
        if (::ioctl(fd, HIDIOCGRDESC, &desc) == 0) {
            bytes.assign(desc.value, desc.value + size);
        }
    }
    ::close(fd);
    return bytes;
}

// The collection of a descriptor that an enumeration entry stands for.
const TopLevelCollection* collectionAt(const ReportDescriptorInfo& info,
                                       const HidInterfaceInfo& i) {
    if (i.collection >= 0 && static_cast<std::size_t>(i.collection) < info.collections.size()) {
        const TopLevelCollection& c = info.collections[static_cast<std::size_t>(i.collection)];
        // The descriptor is read anew when a channel is opened, so the index from the enumeration
        // is trusted only if the usage page and usage found there still agree.
        if (c.usagePage == i.usagePage && c.usage == i.usage) {
            return &c;
        }
    }
    return nullptr;
}

// Owns the hidapi device and closes it on destruction, so no call may still be running then. It
// carries feature reports only: readInput() gives nothing at once.
class WriteChannel final : public HidChannel {
public:
    explicit WriteChannel(hid_device* dev) : dev_(dev) {}
    ~WriteChannel() override { hid_close(dev_); }

    bool writeFeature(std::span<const std::uint8_t> report) override {
        std::lock_guard lock(mu_); // hidapi keeps per-device error state: one write at a time
        if (cancelled_ || report.empty()) {
            return false;
        }
        // hidapi expects the report ID in the first byte, 0 for a device without numbered reports.
        // It returns the bytes sent or -1.
        return hid_send_feature_report(dev_, report.data(), report.size()) >= 0;
    }
    std::optional<std::size_t> readInput(std::span<std::uint8_t>) override { return std::nullopt; }
    void cancel() override {
        // Taking the same mutex makes cancel() wait for a write in progress; once it returns, no
        // further report goes out. The flag is not reset.
        std::lock_guard lock(mu_);
        cancelled_ = true;
    }

private:
    std::mutex mu_;
    hid_device* dev_;
    bool cancelled_ = false;
};

class HidapiBackend final : public HidBackend {
public:
    HidapiBackend() : ready_(hid_init() == 0) {}

    std::vector<HidInterfaceInfo> enumerate() override {
        std::vector<HidInterfaceInfo> out;
        // Without hidapi the list is empty, and the sysfs nodes are left out too.
        if (!ready_) {
            return out;
        }
        std::lock_guard lock(mu_); // hidapi's global error state
        hid_device_info* list = hid_enumerate(0, 0);
        std::map<std::string, ReportDescriptorInfo> descriptors;
        // Entries of one node with the same usage, counted so far: the k-th such entry is the
        // k-th such collection of the node's descriptor.
        std::map<std::tuple<std::string, std::uint16_t, std::uint16_t>, int> seen;
        for (hid_device_info* d = list; d != nullptr; d = d->next) {
            if (d->path == nullptr) {
                continue;
            }
            HidInterfaceInfo i;
            i.path = d->path;
            i.vendorId = d->vendor_id;
            i.productId = d->product_id;
            i.usagePage = d->usage_page;
            i.usage = d->usage;
            // A node with several collections appears once for each, so its descriptor is read and
            // parsed once and then shared by those entries.
            auto it = descriptors.find(i.path);
            if (it == descriptors.end()) {
                it = descriptors.emplace(i.path, parseReportDescriptor(readDescriptor(i.path)))
                         .first;
            }
            // With collections A, B, A, the second entry for A gets occurrence 1. Below, index 0
            // matches while matched is 0 and is passed over, index 1 has another usage, and index
            // 2 matches with matched at 1, so collection becomes 2.
            const int occurrence = seen[{i.path, i.usagePage, i.usage}]++;
            int matched = 0;
            for (std::size_t c = 0; c < it->second.collections.size(); ++c) {
                const TopLevelCollection& tlc = it->second.collections[c];
                if (tlc.usagePage == i.usagePage && tlc.usage == i.usage &&
                    matched++ == occurrence) {
                    i.collection = static_cast<int>(c);
                    i.inputReportLength = tlc.inputReportLength;
                    i.featureReportLength = tlc.featureReportLength;
                    break;
                }
            }
            // Asks for reading and writing together; a node that allows just one of them is not
            // accessible.
            i.accessible = ::access(i.path.c_str(), R_OK | W_OK) == 0;
            out.push_back(std::move(i));
        }
        hid_free_enumeration(list);
        // The nodes hidapi does not list (devices on other buses), from sysfs.
        std::set<std::string> listed;
        // Handed over as the paths to skip, so that a node already listed by hidapi does not
        // appear twice. The comparison is by text, hence the same "/dev" form.
        for (const HidInterfaceInfo& i : out) {
            listed.insert(i.path);
        }
        for (HidInterfaceInfo& i : listHidrawNodes("/sys/class/hidraw", "/dev", listed)) {
            out.push_back(std::move(i));
        }
        return out;
    }

    std::unique_ptr<HidChannel> open(const HidInterfaceInfo& iface, ChannelMode mode,
                                     std::string* error) override {
        auto fail = [&](std::string why) -> std::unique_ptr<HidChannel> {
            if (error) {
                *error = std::move(why);
            }
            return nullptr;
        };
        if (mode == ChannelMode::Write) {
            if (!ready_) {
                return fail("the HID library could not be initialised");
            }
            hid_device* dev = nullptr;
            {
                std::lock_guard lock(mu_);
                dev = hid_open_path(iface.path.c_str());
            }
            if (dev == nullptr) {
                // hidapi does not say why; ask the system.
                const int fd = ::open(iface.path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
                // Saved before anything else can change errno. It means something only if this
                // open failed too; if it succeeded, the cause lies within hidapi and no system
                // text fits.
                const int err = errno;
                if (fd >= 0) {
                    ::close(fd);
                    return fail("cannot be opened");
                }
                return fail(errnoText(err));
            }
            return std::make_unique<WriteChannel>(dev);
        }

        // Reading does not need hidapi, so ready_ is not consulted and read permission is enough.
        const int fd = ::open(iface.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            return fail(errnoText(errno));
        }
        const ReportDescriptorInfo info = parseReportDescriptor(readDescriptor(iface.path));
        // One node delivers the input reports of all its collections; these are the IDs belonging
        // to the chosen one. The list stays empty if the collection is not found again.
        std::vector<std::uint8_t> ids;
        if (const TopLevelCollection* c = collectionAt(info, iface)) {
            ids = c->inputReportIds;
        }
        // Without a descriptor the reports are taken as they come.
        const bool numbered = info.collections.empty() || info.numberedReports;
        std::string why;
        auto channel = makeHidrawReadChannel(fd, numbered, std::move(ids), &why);
        if (!channel) {
            return fail(why);
        }
        return channel;
    }

private:
    std::mutex mu_;
    bool ready_;
};

} // namespace

std::unique_ptr<HidBackend> makeHidapiBackend() {
    return std::make_unique<HidapiBackend>();
}

} // namespace rivelo
