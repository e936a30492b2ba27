#include "platform/shell/thread_priority.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <initializer_list>

namespace rivelo::platform {

void raiseThreadPriority() {
    // Timed sleeps end within a microsecond of their deadline instead of the default 50 us of
    // slack (macro pauses are scheduled to the millisecond).
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    // On Linux the nice value is per thread. A real-time class is deliberately not used: a macro
    // of zero-length pauses must never be able to starve the display server.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    for (const int nice : {-10, -5, -1}) {
        if (::setpriority(PRIO_PROCESS, tid, nice) == 0) {
            return;
        }
    }
}

} // namespace rivelo::platform
