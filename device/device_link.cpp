/*
 * Finds the mouse among the listed HID interfaces and keeps one channel for input reports and one
 * for feature reports. planDiscovery() chooses the interfaces from the listing, then open() opens
 * them through the backend and publishes channels, path and errors in one locked step. Reads and
 * writes copy a channel pointer under mu_ and do their I/O after releasing it. Device arrivals and
 * removals lead back to open() and close().
 */
#include "device/device_link.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>
#include <vector>

namespace rivelo {
namespace {

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The size test comes first because std::equal with three iterators would otherwise read past the
// end of a shorter b. Only A to Z are folded; other bytes must match exactly.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

bool isMouse(const HidInterfaceInfo& i) {
    return i.vendorId == kMouseVendorId && i.productId == kMouseProductId;
}

} // namespace

// Works on the listing alone. With the read collection at 0, another device at 1 and the write
// collection at 2, the result is read 0, write 2, examined 3 and connected true. Without the last
// entry the walk ends on the other device, so connected is false although devicePath and read are
// set.
DiscoveryPlan planDiscovery(const std::vector<HidInterfaceInfo>& list) {
    DiscoveryPlan plan;
    const std::size_t count = std::min<std::size_t>(list.size(), kMaxInterfaces);
    for (std::size_t index = 0; index < count; ++index) {
        const HidInterfaceInfo& iface = list[index];
        plan.examined = index + 1;
        plan.connected = isMouse(iface);
        if (!plan.connected) {
            continue;
        }
        plan.devicePath = iface.path;
        if (iface.usagePage == kReadUsagePage && iface.usage == kChannelUsage) {
            plan.read = index;
        }
        if (iface.usagePage == kWriteUsagePage && iface.usage == kChannelUsage) {
            plan.write = index;
        }
        if (plan.read && plan.write) {
            break;
        }
    }
    return plan;
}

DeviceLink::DeviceLink(HidBackend& backend) : backend_(backend) {}

DeviceLink::~DeviceLink() {
    close();
}

bool DeviceLink::open() {
    // A second discovery starts afresh: the nodes of the first may have gone with the device.
    {
        // These locals take over the channels so that cancel() runs after mu_ is released. A
        // reader that still holds its own reference keeps its channel object alive until it
        // returns.
        std::shared_ptr<HidChannel> oldRead, oldWrite;
        {
            std::lock_guard lock(mu_);
            oldRead = std::exchange(read_, nullptr);
            oldWrite = std::exchange(write_, nullptr);
        }
        if (oldRead) {
            oldRead->cancel();
        }
        if (oldWrite) {
            oldWrite->cancel();
        }
    }

    const std::vector<HidInterfaceInfo> list = backend_.enumerate();
    const DiscoveryPlan plan = planDiscovery(list);
    // A missing index gives a null channel. The error stays empty when no collection of the mouse
    // was listed, since status() then reports the mouse as not found.
    auto openChannel = [&](std::optional<std::size_t> index, ChannelMode mode, std::string& error) {
        std::shared_ptr<HidChannel> ch;
        if (!index) {
            if (!plan.devicePath.empty()) { // listed, but without this collection
                char usage[32];
                std::snprintf(usage, sizeof usage, "0x%04X/%u",
                              mode == ChannelMode::Read ? kReadUsagePage : kWriteUsagePage,
                              unsigned{kChannelUsage});
                error = std::string("no collection ") + usage + " found";
            }
            return ch;
        }
        const HidInterfaceInfo& iface = list[*index];
        std::string why;
        ch = backend_.open(iface, mode, &why);
        if (!ch) {
            error = iface.path + ": " + (why.empty() ? "cannot be opened" : why);
        }
        return ch;
    };
    std::string readError, writeError;
    std::shared_ptr<HidChannel> read = openChannel(plan.read, ChannelMode::Read, readError);
    std::shared_ptr<HidChannel> write = openChannel(plan.write, ChannelMode::Write, writeError);
    const std::size_t inputLength = plan.read ? list[*plan.read].inputReportLength : 0;
    const std::size_t featureLength = plan.write ? list[*plan.write].featureReportLength : 0;
    const std::string& path = plan.devicePath;
    const bool found = plan.connected;

    {
        std::lock_guard lock(mu_);
        read_ = std::move(read);
        write_ = std::move(write);
        // An empty path does not overwrite the remembered one, so devicePath_ can outlast the
        // mouse's presence in the listing; listed_ tells status() which case it is.
        if (!path.empty()) {
            devicePath_ = path;
        }
        readError_ = std::move(readError);
        writeError_ = std::move(writeError);
        listed_ = !path.empty();
    }
    inputLength_.store(inputLength);
    featureLength_.store(featureLength);
    connected_.store(found);
    return found;
}

std::string DeviceLink::devicePath() const {
    std::lock_guard lock(mu_);
    return devicePath_;
}

bool DeviceLink::readChannelOpen() const {
    std::lock_guard lock(mu_);
    return read_ != nullptr;
}

bool DeviceLink::writeChannelOpen() const {
    std::lock_guard lock(mu_);
    return write_ != nullptr;
}

std::string DeviceLink::channelError(ChannelMode mode) const {
    std::lock_guard lock(mu_);
    return mode == ChannelMode::Read ? readError_ : writeError_;
}

std::string DeviceLink::status() const {
    // devicePath() locks mu_ itself and std::mutex is not recursive, so this call has to come
    // before the lock below.
    const std::string path = devicePath();
    if (path.empty()) {
        char line[64];
        std::snprintf(line, sizeof line, "mouse: not found (vendor %04x, product %04x)",
                      unsigned{kMouseVendorId}, unsigned{kMouseProductId});
        return line;
    }
    std::lock_guard lock(mu_);
    if (!listed_) {
        char line[64];
        std::snprintf(line, sizeof line, "mouse: not found (vendor %04x, product %04x)",
                      unsigned{kMouseVendorId}, unsigned{kMouseProductId});
        return line;
    }
    if (read_ && write_) {
        return "mouse: " + devicePath_ + ", both channels open";
    }
    std::string text = "mouse: " + devicePath_ + ", read channel " + (read_ ? "open" : "not open") +
                       ", write channel " + (write_ ? "open" : "not open");
    if (!readError_.empty()) {
        text += "\n  read channel: " + readError_;
    }
    if (!writeError_.empty()) {
        text += "\n  write channel: " + writeError_;
    }
    return text;
}

bool DeviceLink::writeFeature(std::span<const std::uint8_t> report) {
    std::shared_ptr<HidChannel> ch;
    {
        std::lock_guard lock(mu_);
        ch = write_;
    }
    if (!ch) {
        return false;
    }
    // Exactly the feature report length; the report is never cut when that length is unknown.
    const std::size_t length = std::max(featureLength_.load(), report.size());
    // Lengths up to 64 bytes use the stack buffer and longer ones the heap. Both start zeroed,
    // which supplies the padding: an 8-byte report with a feature length of 16 goes out as its 8
    // bytes followed by 8 zeros.
    std::array<std::uint8_t, 64> small{};
    std::vector<std::uint8_t> large;
    std::span<std::uint8_t> buffer;
    if (length <= small.size()) {
        buffer = std::span<std::uint8_t>(small.data(), length);
    } else {
        large.assign(length, 0);
        buffer = large;
    }
    std::copy(report.begin(), report.end(), buffer.begin());
    return ch->writeFeature(buffer);
}

bool DeviceLink::readInput(std::span<std::uint8_t> buffer) {
    // The local reference keeps the channel alive while readInput() blocks without the lock, so
    // close() can drop read_ and cancel the read meanwhile.
    std::shared_ptr<HidChannel> ch;
    {
        std::lock_guard lock(mu_);
        ch = read_;
    }
    return ch && ch->readInput(buffer).has_value();
}

bool DeviceLink::matchesNotification(const DeviceNotification& n) const {
    std::lock_guard lock(mu_);
    return !devicePath_.empty() && equalsIgnoringCase(n.path, devicePath_);
}

bool DeviceLink::usable() const {
    std::lock_guard lock(mu_);
    return connected_.load() && read_ != nullptr && write_ != nullptr;
}

LinkChange DeviceLink::onDeviceNotification(const DeviceNotification& n) {
    switch (n.event) {
    case DeviceEvent::Added:
        if (usable()) {
            return LinkChange::None;
        }
        // An arrival that brings back only one of the two collections leaves the link unusable and
        // returns None. The next arrival then discards that channel and tries both again, so
        // Reconnected is reported once the pair is complete.
        open();
        return usable() ? LinkChange::Reconnected : LinkChange::None;
    case DeviceEvent::Removed:
        if (!matchesNotification(n)) {
            return LinkChange::None;
        }
        // The mouse's other nodes go too: only the first removal counts.
        if (!connected_.exchange(false)) {
            return LinkChange::None;
        }
        close();
        return LinkChange::Removed;
    }
    return LinkChange::None;
}

void DeviceLink::close() {
    // Emptying the members under the lock means a repeated close(), such as the destructor's after
    // a removal, finds nothing left to cancel.
    std::shared_ptr<HidChannel> r, w;
    {
        std::lock_guard lock(mu_);
        r = std::exchange(read_, nullptr);
        w = std::exchange(write_, nullptr);
    }
    if (r) {
        r->cancel();
    }
    if (w) {
        w->cancel();
    }
    connected_.store(false);
}

} // namespace rivelo
