#pragma once
// A small HID report descriptor parser: the top-level collections with their usage and the
// lengths of their input and feature reports: the longest report of the kind, with the report ID
// byte counted even when reports are not numbered (the length a read or write of the channel
// takes).
#include "ports/hid_backend.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rivelo {

struct TopLevelCollection {
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::size_t inputReportLength = 0;        // 0: no input report
    std::size_t outputReportLength = 0;       // 0: no output report
    std::size_t featureReportLength = 0;      // 0: no feature report
    std::vector<std::uint8_t> inputReportIds; // report IDs of its input reports (0: unnumbered)
};

struct ReportDescriptorInfo {
    std::vector<TopLevelCollection> collections;
    bool numberedReports = false; // a Report ID item appears: every report starts with its ID
    bool complete = true; // false when the descriptor ended inside an item or was malformed;
                          // what was read up to there is still given
    std::string error;
};

ReportDescriptorInfo parseReportDescriptor(std::span<const std::uint8_t> bytes);

// The listing entries of one device node: one per top-level collection of its report descriptor,
// with the collection's index and report lengths, as the HID backends list them.
std::vector<HidInterfaceInfo> nodeInterfaces(const std::string& path, std::uint16_t vendorId,
                                             std::uint16_t productId,
                                             std::span<const std::uint8_t> descriptor);

// Bytes from text: hex byte pairs, blanks and commas between them, '#' starts a comment to the
// end of the line (the format of the descriptor fixtures and of riveloctl's diagnostics).
std::vector<std::uint8_t> hexBytes(const std::string& text, bool* ok = nullptr);

} // namespace rivelo
