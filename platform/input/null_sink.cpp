/*
 * Stands in for an input sink where none works: both event methods drop their event and go through
 * one shared warning.
 */
#include "platform/input/sinks.h"

#include <cstdio>

namespace rivelo::platform {

void NullSink::warnOnce() {
    // test_and_set() returns the earlier value, so only the first call prints.
    if (!warned_.test_and_set()) {
        std::fprintf(stderr,
                     "rivelo: synthetic input is unavailable (%s); host-played keys, "
                     "clicks and macros do nothing\n",
                     reason_.c_str());
    }
}

void NullSink::key(std::uint8_t, bool) {
    warnOnce();
}

void NullSink::mouseButton(MouseButton, bool) {
    warnOnce();
}

} // namespace rivelo::platform
