/*
 * Calls XInitThreads once per process; callers arriving meanwhile wait for it, and a failure is
 * reported on stderr only.
 */
#include "platform/input/xlib_threads.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <mutex>

namespace rivelo::platform {

void initXlibThreads() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (XInitThreads() == 0) {
            std::fprintf(stderr, "rivelo: Xlib has no thread support; X11 calls may clash\n");
        }
    });
}

} // namespace rivelo::platform
