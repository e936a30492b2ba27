#pragma once
// The two channels to the mouse: the read channel on its vendor collection 0xFF00/1 (button
// events) and the write channel on 0xFF01/1 (command reports).
//
// Threads: open(), onDeviceNotification() and close() run on the UI thread; writeFeature() on the
// UI thread and the action executor at once; readInput() on the report listener only, where it
// blocks. A channel is swapped under a short lock and used through its own reference, so a blocked
// read never delays a write or a new discovery.
#include "ports/device_watch.h"
#include "ports/hid_backend.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rivelo {

inline constexpr std::uint16_t kMouseVendorId = 0x18F8;
inline constexpr std::uint16_t kMouseProductId = 0x0F99;
inline constexpr std::uint16_t kReadUsagePage = 0xFF00;
inline constexpr std::uint16_t kWriteUsagePage = 0xFF01;
inline constexpr std::uint16_t kChannelUsage = 1;
// Interfaces examined per discovery.
inline constexpr int kMaxInterfaces = 100;

inline constexpr const char* kMsgInsertMouse = "请插入【Brenic】USB鼠标";

// The collections a discovery uses from a listing: it walks the first 100 entries, remembers the
// path of every collection of the mouse, takes its 0xFF00/1 collection for reading and 0xFF01/1
// for writing (a later one replacing an earlier one) and stops once both have been found.
struct DiscoveryPlan {
    bool connected = false; // the last collection examined was the mouse's
    std::string devicePath; // path of the last collection of the mouse examined ("" when none)
    std::optional<std::size_t> read;  // index into the listing
    std::optional<std::size_t> write; // index into the listing
    std::size_t examined = 0;
};
DiscoveryPlan planDiscovery(const std::vector<HidInterfaceInfo>& list);

// What a device notification did to the link.
enum class LinkChange {
    None,        // not about the mouse's interface, or nothing to do
    Reconnected, // an arrival made the mouse usable() again
    Removed,     // the mouse's interface went away: connected() is false, the channels closed
};

class DeviceLink {
public:
    explicit DeviceLink(HidBackend& backend);
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // The discovery: walks the first 100 collections listed, remembers the path of every one of
    // the mouse and opens the read and write channels on its two vendor collections; stops once
    // both have been tried. connected() is whether the last collection examined was the mouse's.
    // Channels of an earlier discovery are closed first (their device nodes may be gone).
    bool open();

    bool connected() const { return connected_.load(); }
    // Connected with both channels open: the mouse can be driven.
    bool usable() const;
    std::string devicePath() const;
    bool readChannelOpen() const;
    bool writeChannelOpen() const;
    // Why the last discovery left that channel closed: "no collection 0xFF01/1 found" when the
    // mouse lists no such collection, "PATH: reason" when it could not be opened, "" when it is
    // open or no discovery ran.
    std::string channelError(ChannelMode mode) const;
    // The mouse after the last discovery, for people: "mouse: not found (vendor 18f8, product
    // 0f99)" when it was not listed, "mouse: PATH, both channels open", or "mouse: PATH, read
    // channel open, write channel not open" followed by one indented line per closed channel
    // with channelError() ("  write channel: no collection 0xFF01/1 found").
    std::string status() const;

    // Pads report with zeros to featureLength() (never shorter than the report) and hands it to
    // the write channel. False, and nothing written, when the write channel is not open or the
    // write failed. Callers that follow the mouse's protocol ignore the result.
    bool writeFeature(std::span<const std::uint8_t> report);
    // One input report into buffer (size it to inputLength()); blocks until the mouse sends one.
    // False at once when the read channel is not open, the read failed or close() ran.
    bool readInput(std::span<std::uint8_t> buffer);

    std::size_t inputLength() const { return inputLength_.load(); }
    std::size_t featureLength() const { return featureLength_.load(); }

    // True only for a notification whose path equals devicePath(), ignoring letter case.
    bool matchesNotification(const DeviceNotification& n) const;
    // The arrival and removal rules. Any arrival while the mouse is not usable() runs the
    // discovery again: after a replug, a hub reset, a dock or another port its nodes come back
    // under other names, one after another. The removal of the remembered interface closes the
    // channels and clears connected(). Everything else changes nothing.
    LinkChange onDeviceNotification(const DeviceNotification& n);
    void markRemoved() { connected_.store(false); }

    // Closes both channels, wakes a blocked read and clears connected(); later reads and writes
    // fail until the next open(). For shutdown, removal and tests.
    void close();

private:
    HidBackend& backend_;
    mutable std::mutex mu_; // guards the channel pointers, devicePath_ and the errors
    std::shared_ptr<HidChannel> read_;
    std::shared_ptr<HidChannel> write_;
    std::string devicePath_;
    std::string readError_;
    std::string writeError_;
    bool listed_ = false; // the last discovery found a collection of the mouse
    std::atomic<bool> connected_{false};
    std::atomic<std::size_t> inputLength_{0};
    std::atomic<std::size_t> featureLength_{0};
};

} // namespace rivelo
