/*
 * Turns the raw bytes of a HID report descriptor into one record per top-level collection, with
 * usage and report lengths in bytes. The parser walks the items in order: global items change a
 * running state, a usage is held until the next main item, and main items open or close
 * collections or add bits to the open one. Closing the outermost collection converts its bit
 * totals to lengths. The first error is kept, and whatever was read is still returned. On top of
 * this, each collection becomes a listing entry; the hex text reader stands apart and uses none of
 * the parser.
 */
#include "device/report_descriptor.h"

#include <algorithm>
#include <map>
#include <optional>

namespace rivelo {
namespace {

// Bits 3..2 of an item's prefix. An item of type 3 matches no branch in parse and is skipped along
// with its data.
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

// Bounds the memory a descriptor full of Push items can claim; a push beyond it is recorded as an
// error and not stored.
constexpr std::size_t kMaxPushDepth = 32;
// A report length is a 16-bit count of bytes, report ID included; longer reports are counted as
// the longest one.
constexpr std::uint64_t kMaxReportBits = std::uint64_t{65534} * 8;

// State that outlives main items and that Push and Pop save and restore as a whole. Report ID 0
// stands for unnumbered reports.
struct Globals {
    std::uint16_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;
};

// Bits per report ID of one kind in one top-level collection.
using ReportBits = std::map<std::uint8_t, std::uint64_t>;

// The collection being read. Bits are summed per report ID until it closes, because items of
// different reports may alternate and the longest is known only at the end.
struct Pending {
    TopLevelCollection tlc;
    ReportBits input, output, feature;
};

// Rounds the longest report up to whole bytes and adds the ID byte: 17 bits give 3 + 1 = 4. A
// report of zero bits still gives 1; only a kind without any report gives 0. At kMaxReportBits the
// result is 65535, which still fits 16 bits.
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

// Reads the items one by one into the top-level collections and their report lengths.
class DescriptorParser {
public:
    ReportDescriptorInfo parse(std::span<const std::uint8_t> bytes);

private:
    // Keeps only the first reason, since later errors often follow from it. It doesn't stop the
    // parse; a caller that can't find the next item has to break out itself.
    void fail(std::string why) {
        if (info_.complete) {
            info_.complete = false;
            info_.error = std::move(why);
        }
    }
    void finishCollection();
    void global(unsigned tag, std::uint32_t value);
    void main(unsigned tag);

    ReportDescriptorInfo info_;
    Globals g_;
    std::vector<Globals> stack_;
    // Last Usage of the pending local items; a one- or two-byte usage takes the usage page in
    // effect at the main item, a four-byte one carries its own in the high half.
    std::uint32_t usage_ = 0;
    bool usageExtended_ = false;
    // Open collections, nested ones included. current_ holds a value exactly while this is above
    // 0.
    int depth_ = 0;
    std::optional<Pending> current_;
};

// Good for one call per parser, as the result is moved out at the end.
ReportDescriptorInfo DescriptorParser::parse(std::span<const std::uint8_t> bytes) {
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::uint8_t prefix = bytes[pos];
        if (prefix == 0xFE) { // long item: size, tag, data; none of them matters here
            // The first test makes sure the size byte exists before the second one reads it.
            if (pos + 2 >= bytes.size() || pos + 3 + bytes[pos + 1] > bytes.size()) {
                fail("the descriptor ends inside a long item");
                break;
            }
            pos += 3 + bytes[pos + 1];
            continue;
        }
        // Size code 3 means four data bytes. Prefix 0x75, for example, splits into size 1, type 1
        // (global) and tag 7 (Report Size).
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        const unsigned type = (prefix >> 2) & 3;
        const unsigned tag = prefix >> 4;
        if (pos + 1 + size > bytes.size()) {
            fail("the descriptor ends inside an item");
            break;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            // Data is little-endian: bytes 01 FF give 0xFF01. An item without data has the value
            // 0.
            value |= static_cast<std::uint32_t>(bytes[pos + 1 + i]) << (8 * i);
        }
        pos += 1 + size;

        if (type == kGlobal) {
            global(tag, value);
        } else if (type == kLocal) {
            if (tag == kUsage) {
                usage_ = size == 4 ? value : (value & 0xFFFF);
                usageExtended_ = size == 4;
            }
        } else if (type == kMain) {
            main(tag);
            usage_ = 0; // local items last until the next main item
            usageExtended_ = false;
        }
    }
    if (depth_ != 0) {
        fail("a collection is not closed");
    }
    // Delivers a collection the descriptor left open; does nothing when the last one was closed
    // properly.
    finishCollection();
    return std::move(info_);
}

void DescriptorParser::finishCollection() {
    if (!current_) {
        return;
    }
    current_->tlc.inputReportLength = lengthOf(current_->input);
    current_->tlc.outputReportLength = lengthOf(current_->output);
    current_->tlc.featureReportLength = lengthOf(current_->feature);
    // The map yields each ID once, in ascending order.
    for (const auto& [id, n] : current_->input) {
        current_->tlc.inputReportIds.push_back(id);
    }
    info_.collections.push_back(std::move(current_->tlc));
    current_.reset();
}

void DescriptorParser::global(unsigned tag, std::uint32_t value) {
    switch (tag) {
    case kUsagePage:
        g_.usagePage = static_cast<std::uint16_t>(value);
        break;
    case kReportSize:
        g_.reportSize = value;
        break;
    case kReportCount:
        g_.reportCount = value;
        break;
    case kReportId:
        if (value == 0 || value > 0xFF) {
            fail("report ID out of range");
        }
        g_.reportId = static_cast<std::uint8_t>(value);
        info_.numberedReports = true;
        break;
    case kPush:
        if (stack_.size() >= kMaxPushDepth) {
            fail("too many pushes");
        } else {
            stack_.push_back(g_);
        }
        break;
    case kPop:
        if (stack_.empty()) {
            fail("pop without push");
        } else {
            g_ = stack_.back();
            stack_.pop_back();
        }
        break;
    default:
        break;
    }
}

void DescriptorParser::main(unsigned tag) {
    switch (tag) {
    case kCollection:
        // Only the outermost collection makes a record. Nested ones just change the depth, so
        // their reports count towards it.
        if (depth_ == 0) {
            finishCollection();
            current_.emplace();
            // A four-byte usage 0xFF010001 gives page 0xFF01 and usage 1, whatever page is in
            // effect.
            current_->tlc.usagePage =
                usageExtended_ ? static_cast<std::uint16_t>(usage_ >> 16) : g_.usagePage;
            current_->tlc.usage = static_cast<std::uint16_t>(usage_ & 0xFFFF);
        }
        ++depth_;
        break;
    case kEndCollection:
        // Tested before the decrement so that a stray end can't take the depth below 0.
        if (depth_ == 0) {
            fail("end of a collection that was not opened");
        } else if (--depth_ == 0) {
            finishCollection();
        }
        break;
    case kInput:
    case kOutput:
    case kFeature: {
        if (!current_) {
            fail("a report item outside any collection");
            break;
        }
        ReportBits& bits = tag == kInput    ? current_->input
                           : tag == kOutput ? current_->output
                                            : current_->feature;
        // Creates the entry even when the item adds no bits, so the report still counts as
        // present. Items with the same ID add up: 5 one-bit buttons and 3 bits of padding make 8
        // bits.
        auto& n = bits[g_.reportId];
        // Two 32-bit factors can't overflow the 64-bit product, and capping both the item and the
        // sum keeps the addition from overflowing too.
        const std::uint64_t item =
            std::min(kMaxReportBits, std::uint64_t{g_.reportSize} * std::uint64_t{g_.reportCount});
        n = std::min(kMaxReportBits, n + item);
        break;
    }
    default:
        break;
    }
}

} // namespace

ReportDescriptorInfo parseReportDescriptor(std::span<const std::uint8_t> bytes) {
    return DescriptorParser().parse(bytes);
}

// The two digits of a byte must be adjacent: "07 1 0" yields only 07 and reports failure. Bad
// input doesn't end the reading, so the bytes that could be paired are returned either way.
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
        // Any character that isn't a digit ends a pair, a '#' included, so this comes before the
        // character itself is judged.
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
    // The text ended after the first digit of a pair.
    if (high >= 0) {
        good = false;
    }
    if (ok) {
        *ok = good;
    }
    return out;
}

// A malformed descriptor still gives entries for the collections read from it; the parse error
// isn't passed on.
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
