#include "device/report_descriptor.h"

#include <algorithm>
#include <map>
#include <optional>

namespace rivelo {
namespace {

enum ItemType { kMain = 0, kGlobal = 1, kLocal = 2 };

// Main item tags.
constexpr unsigned kInput = 0x8;
constexpr unsigned kOutput = 0x9;
constexpr unsigned kCollection = 0xA;
constexpr unsigned kFeature = 0xB;
constexpr unsigned kEndCollection = 0xC;
// Global item tags.
constexpr unsigned kUsagePage = 0x0;
constexpr unsigned kReportSize = 0x7;
constexpr unsigned kReportId = 0x8;
constexpr unsigned kReportCount = 0x9;
constexpr unsigned kPush = 0xA;
constexpr unsigned kPop = 0xB;
// Local item tags.
constexpr unsigned kUsage = 0x0;

constexpr std::size_t kMaxPushDepth = 32;
// A report length is a 16-bit count of bytes, report ID included; longer reports are counted as
// the longest one.
constexpr std::uint64_t kMaxReportBits = std::uint64_t{65534} * 8;

struct Globals {
    std::uint16_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;
};

// Bits per report ID of one kind in one top-level collection.
using ReportBits = std::map<std::uint8_t, std::uint64_t>;

struct Pending {
    TopLevelCollection tlc;
    ReportBits input, output, feature;
};

std::size_t lengthOf(const ReportBits& bits) {
    std::uint64_t longest = 0;
    for (const auto& [id, n] : bits) {
        longest = std::max(longest, n);
    }
    if (bits.empty()) {
        return 0;
    }
    return static_cast<std::size_t>((longest + 7) / 8 + 1);
}

} // namespace

ReportDescriptorInfo parseReportDescriptor(std::span<const std::uint8_t> bytes) {
    ReportDescriptorInfo info;
    Globals g;
    std::vector<Globals> stack;
    // Last Usage of the pending local items; a one- or two-byte usage takes the usage page in
    // effect at the main item, a four-byte one carries its own in the high half.
    std::uint32_t usage = 0;
    bool usageExtended = false;
    int depth = 0;
    std::optional<Pending> current;

    auto fail = [&](std::string why) {
        if (info.complete) {
            info.complete = false;
            info.error = std::move(why);
        }
    };
    auto finish = [&] {
        if (!current) {
            return;
        }
        current->tlc.inputReportLength = lengthOf(current->input);
        current->tlc.outputReportLength = lengthOf(current->output);
        current->tlc.featureReportLength = lengthOf(current->feature);
        for (const auto& [id, n] : current->input) {
            current->tlc.inputReportIds.push_back(id);
        }
        info.collections.push_back(std::move(current->tlc));
        current.reset();
    };

    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::uint8_t prefix = bytes[pos];
        if (prefix == 0xFE) { // long item: size, tag, data; none of them matters here
            if (pos + 2 >= bytes.size() || pos + 3 + bytes[pos + 1] > bytes.size()) {
                fail("the descriptor ends inside a long item");
                break;
            }
            pos += 3 + bytes[pos + 1];
            continue;
        }
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        const unsigned type = (prefix >> 2) & 3;
        const unsigned tag = prefix >> 4;
        if (pos + 1 + size > bytes.size()) {
            fail("the descriptor ends inside an item");
            break;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            value |= static_cast<std::uint32_t>(bytes[pos + 1 + i]) << (8 * i);
        }
        pos += 1 + size;

        if (type == kGlobal) {
            switch (tag) {
            case kUsagePage:
                g.usagePage = static_cast<std::uint16_t>(value);
                break;
            case kReportSize:
                g.reportSize = value;
                break;
            case kReportCount:
                g.reportCount = value;
                break;
            case kReportId:
                if (value == 0 || value > 0xFF) {
                    fail("report ID out of range");
                }
                g.reportId = static_cast<std::uint8_t>(value);
                info.numberedReports = true;
                break;
            case kPush:
                if (stack.size() >= kMaxPushDepth) {
                    fail("too many pushes");
                } else {
                    stack.push_back(g);
                }
                break;
            case kPop:
                if (stack.empty()) {
                    fail("pop without push");
                } else {
                    g = stack.back();
                    stack.pop_back();
                }
                break;
            default:
                break;
            }
        } else if (type == kLocal) {
            if (tag == kUsage) {
                usage = size == 4 ? value : (value & 0xFFFF);
                usageExtended = size == 4;
            }
        } else if (type == kMain) {
            switch (tag) {
            case kCollection:
                if (depth == 0) {
                    finish();
                    current.emplace();
                    const std::uint32_t u = usage;
                    current->tlc.usagePage =
                        usageExtended ? static_cast<std::uint16_t>(u >> 16) : g.usagePage;
                    current->tlc.usage = static_cast<std::uint16_t>(u & 0xFFFF);
                }
                ++depth;
                break;
            case kEndCollection:
                if (depth == 0) {
                    fail("end of a collection that was not opened");
                } else if (--depth == 0) {
                    finish();
                }
                break;
            case kInput:
            case kOutput:
            case kFeature:
                if (!current) {
                    fail("a report item outside any collection");
                    break;
                }
                {
                    ReportBits& bits = tag == kInput    ? current->input
                                       : tag == kOutput ? current->output
                                                        : current->feature;
                    auto& n = bits[g.reportId];
                    const std::uint64_t item = std::min(
                        kMaxReportBits, std::uint64_t{g.reportSize} * std::uint64_t{g.reportCount});
                    n = std::min(kMaxReportBits, n + item);
                }
                break;
            default:
                break;
            }
            usage = 0; // local items last until the next main item
            usageExtended = false;
        }
    }
    if (depth != 0) {
        fail("a collection is not closed");
    }
    finish();
    return info;
}

std::vector<std::uint8_t> hexBytes(const std::string& text, bool* ok) {
    std::vector<std::uint8_t> out;
    bool good = true;
    int high = -1;
    bool comment = false;
    for (char c : text) {
        if (comment) {
            comment = c != '\n';
            continue;
        }
        int v = -1;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            v = c - 'A' + 10;
        }
        if (v >= 0) {
            if (high < 0) {
                high = v;
            } else {
                out.push_back(static_cast<std::uint8_t>(high * 16 + v));
                high = -1;
            }
            continue;
        }
        if (high >= 0) {
            good = false; // a lone digit
            high = -1;
        }
        if (c == '#') {
            comment = true;
        } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ',') {
            good = false;
        }
    }
    if (high >= 0) {
        good = false;
    }
    if (ok) {
        *ok = good;
    }
    return out;
}

std::vector<HidInterfaceInfo> nodeInterfaces(const std::string& path, std::uint16_t vendorId,
                                             std::uint16_t productId,
                                             std::span<const std::uint8_t> descriptor) {
    std::vector<HidInterfaceInfo> out;
    const ReportDescriptorInfo info = parseReportDescriptor(descriptor);
    for (std::size_t c = 0; c < info.collections.size(); ++c) {
        HidInterfaceInfo i;
        i.path = path;
        i.vendorId = vendorId;
        i.productId = productId;
        i.usagePage = info.collections[c].usagePage;
        i.usage = info.collections[c].usage;
        i.collection = static_cast<int>(c);
        i.inputReportLength = info.collections[c].inputReportLength;
        i.featureReportLength = info.collections[c].featureReportLength;
        out.push_back(std::move(i));
    }
    return out;
}

} // namespace rivelo
