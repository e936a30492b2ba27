#pragma once
// The HID stack as the device logic sees it: the interfaces present (one entry per top-level
// collection), and channels opened on them for feature-report writes and input-report reads.
// The Linux implementation sits on hidapi (hidraw); tests and the simulated mouse provide others.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace rivelo {

// One top-level collection of a HID interface.
struct HidInterfaceInfo {
    std::string path; // device node; several collections may share one path
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    // Index of this collection among the top-level collections of its path's report descriptor.
    int collection = 0;
    // Longest input and feature report of the collection in bytes, report ID byte included (also
    // when the device numbers no reports); 0 when the collection has no report of that kind or
    // its report descriptor could not be read.
    std::size_t inputReportLength = 0;
    std::size_t featureReportLength = 0;
    // Whether the current user may open the path for reading and writing.
    bool accessible = true;
};

enum class ChannelMode { Read, Write };

// One open channel on a collection. Reads happen on one thread; writes may come from several
// threads at once and are handed to the device one whole report at a time.
class HidChannel {
public:
    virtual ~HidChannel() = default;
    // Hands one whole feature report (byte 0 is the report ID) to the device. False when the
    // device did not take it.
    virtual bool writeFeature(std::span<const std::uint8_t> report) = 0;
    // Blocks until one input report of the collection arrives and copies it into buffer: byte 0
    // is the report ID (0 when the device numbers no reports), the bytes after the report are
    // zero, a longer report is cut to the buffer. Returns the report's length, or nothing when
    // the read failed, the device went away or cancel() was called.
    virtual std::optional<std::size_t> readInput(std::span<std::uint8_t> buffer) = 0;
    // Ends a blocked readInput at once and makes every later read and write fail. Safe from any
    // thread.
    virtual void cancel() = 0;
};

class HidBackend {
public:
    virtual ~HidBackend() = default;
    // The collections of every HID interface present, in the order the system lists them.
    virtual std::vector<HidInterfaceInfo> enumerate() = 0;
    // Opens a channel on a collection listed by enumerate(); nothing when it cannot be opened
    // (device gone, no permission). When not null, *error tells why.
    virtual std::unique_ptr<HidChannel> open(const HidInterfaceInfo& iface, ChannelMode mode,
                                             std::string* error = nullptr) = 0;
};

} // namespace rivelo
