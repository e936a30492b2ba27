/*
 * Finds hidraw nodes through sysfs and turns each into interface entries. The class folder gives
 * the node names, the uevent text gives the vendor and product, and the raw descriptor is passed
 * on to be split into interfaces. Bad input is dropped quietly: a node whose identity cannot be
 * read is left out and the others go on. The sysfs and device folders are parameters, so the
 * listing is not bound to fixed places.
 */
#include "platform/hid/hidraw_nodes.h"

#include "device/report_descriptor.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace rivelo {
namespace {

// A field of hexadecimal digits only, at most max.
std::optional<std::uint32_t> hexField(std::string_view text, std::uint32_t max) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
    // from_chars() stops at the first character that is no digit, so ptr must have reached the
    // end: "00001A2B" gives 6699, while "1A2B " and "0x1A" are refused. A number too large for 32
    // bits shows up in ec.
    if (text.empty() || ec != std::errc() || ptr != end || value > max) {
        return std::nullopt;
    }
    return value;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "hidraw12" -> 12; nothing for other names.
std::optional<std::uint32_t> nodeNumber(const std::string& name) {
    constexpr std::string_view kPrefix = "hidraw";
    if (name.rfind(kPrefix, 0) != 0) {
        return std::nullopt;
    }
    std::uint32_t n = 0;
    const char* end = name.data() + name.size();
    const auto [ptr, ec] = std::from_chars(name.data() + kPrefix.size(), end, n);
    if (ec != std::errc() || ptr != end || name.size() == kPrefix.size()) {
        return std::nullopt;
    }
    return n;
}

} // namespace

std::optional<HidId> parseHidId(std::string_view uevent) {
    constexpr std::string_view kKey = "HID_ID=";
    std::size_t start = 0;
    while (start < uevent.size()) {
        std::size_t end = uevent.find('\n', start);
        if (end == std::string_view::npos) {
            end = uevent.size();
        }
        std::string_view line = uevent.substr(start, end - start);
        // Moved on before the line is examined, so that continue cannot repeat it. After a last
        // line without a newline, start lies past the end and the loop stops.
        start = end + 1;
        if (line.substr(0, kKey.size()) != kKey) {
            continue;
        }
        line.remove_prefix(kKey.size());
        const auto c1 = line.find(':');
        // For "0003:00001234:0000ABCD" c1 is 4 and c2 is 13, which leaves 8 digits for the vendor.
        // A third colon would fall into the product field and be refused there.
        const auto c2 = c1 == std::string_view::npos ? c1 : line.find(':', c1 + 1);
        if (c2 == std::string_view::npos) {
            // The first HID_ID line decides; a malformed one is not made up for by a later one.
            return std::nullopt;
        }
        const auto bus = hexField(line.substr(0, c1), 0xFFFF);
        const auto vendor = hexField(line.substr(c1 + 1, c2 - c1 - 1), 0xFFFF);
        const auto product = hexField(line.substr(c2 + 1), 0xFFFF);
        if (!bus || !vendor || !product) {
            return std::nullopt;
        }
        return HidId{*bus, static_cast<std::uint16_t>(*vendor),
                     static_cast<std::uint16_t>(*product)};
    }
    return std::nullopt;
}

std::vector<HidInterfaceInfo> listHidrawNodes(const std::string& sysClass,
                                              const std::string& devDir,
                                              const std::set<std::string>& skip) {
    std::vector<std::pair<std::uint32_t, std::filesystem::path>> nodes;
    std::error_code ec;
    // With ec given, a folder that cannot be opened yields no entries instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(sysClass, ec)) {
        if (const auto n = nodeNumber(e.path().filename().string())) {
            nodes.emplace_back(*n, e.path());
        }
    }
    // The folder's order is unspecified. Sorting by number puts hidraw2 before hidraw10, which
    // sorting by name would not.
    std::sort(nodes.begin(), nodes.end());

    std::vector<HidInterfaceInfo> out;
    for (const auto& [number, sys] : nodes) {
        const std::string path = devDir + "/" + sys.filename().string();
        if (skip.count(path) != 0) {
            continue;
        }
        const auto id = parseHidId(readAll(sys / "device" / "uevent"));
        // A missing uevent file reads as empty text and ends here as well.
        if (!id) {
            continue;
        }
        const std::string descriptor = readAll(sys / "device" / "report_descriptor");
        // Permission belongs to the node, so one check serves all interfaces made from it.
        const bool accessible = ::access(path.c_str(), R_OK | W_OK) == 0;
        for (auto& i :
             nodeInterfaces(path, id->vendorId, id->productId,
                            std::span(reinterpret_cast<const std::uint8_t*>(descriptor.data()),
                                      descriptor.size()))) {
            i.accessible = accessible;
            out.push_back(std::move(i));
        }
    }
    return out;
}

} // namespace rivelo
