// The HID report descriptor parser on arbitrary bytes: no crash, no read past the input.
#include "device/report_descriptor.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)rivelo::parseReportDescriptor(std::span<const std::uint8_t>(data, size));
    return 0;
}
