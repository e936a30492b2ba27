#pragma once
// The read channel on a hidraw node. It reads the node directly, so that a blocked read can be
// woken: poll() waits on the node and on an eventfd that cancel() signals.
#include "ports/hid_backend.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rivelo {

// Takes ownership of fd (open for reading, non-blocking). numbered: the node's reports start with
// their report ID; otherwise a report ID byte of 0 is put in front, so every report read starts
// with its ID. inputReportIds: the IDs of the collection's input reports; reports with other IDs
// belong to other collections on the same node and are skipped (empty: every report is taken).
// Nothing, and fd closed, when the wake-up descriptor cannot be made (*error tells why).
std::unique_ptr<HidChannel> makeHidrawReadChannel(int fd, bool numbered,
                                                  std::vector<std::uint8_t> inputReportIds,
                                                  std::string* error = nullptr);

} // namespace rivelo
