#include "platform/shell/thread_priority.h"

#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <initializer_list>
#include <mutex>

namespace rivelo::platform {
namespace {

// Threads moved to the real-time class, for the SIGXCPU handler to demote.
std::array<std::atomic<pid_t>, 16> realtimeThreads{};
std::atomic<bool> demoted{false};

// This thread's slot, freed when the thread ends so that the handler never touches a reused id.
struct Registration {
    std::atomic<pid_t>* slot = nullptr;
    ~Registration() {
        if (slot != nullptr) {
            slot->store(0);
        }
    }
};
thread_local Registration registration;

// Runs in a signal handler: only raw system calls and lock-free atomics.
void demoteAll(int) {
    demoted.store(true);
    const sched_param normal{};
    for (auto& tid : realtimeThreads) {
        const pid_t t = tid.exchange(0);
        if (t != 0) {
            ::syscall(SYS_sched_setscheduler, t, SCHED_OTHER, &normal);
        }
    }
}

void installGuard() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_RTTIME, &limit) == 0) {
        const auto budget = static_cast<rlim_t>(kRealtimeBudgetUs);
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > budget) {
            limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || limit.rlim_max > budget
                                 ? budget
                                 : limit.rlim_max;
            ::setrlimit(RLIMIT_RTTIME, &limit);
        }
    }
    // The default action of SIGXCPU ends the process; another handler someone installed stays.
    struct sigaction old {};
    if (::sigaction(SIGXCPU, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
        struct sigaction act {};
        act.sa_handler = demoteAll;
        ::sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESTART;
        ::sigaction(SIGXCPU, &act, nullptr);
    }
}

bool guarded() {
    static std::once_flag once;
    std::call_once(once, installGuard);
    struct sigaction now {};
    return ::sigaction(SIGXCPU, nullptr, &now) == 0 && now.sa_handler == demoteAll;
}

bool enterRealtime(pid_t tid) {
    if (demoted.load() || !guarded()) {
        return false;
    }
    auto slot = realtimeThreads.end();
    for (auto it = realtimeThreads.begin(); it != realtimeThreads.end(); ++it) {
        if (&*it == registration.slot) {
            slot = it; // raised before
        }
    }
    for (auto it = realtimeThreads.begin();
         slot == realtimeThreads.end() && it != realtimeThreads.end(); ++it) {
        pid_t none = 0;
        if (it->compare_exchange_strong(none, tid)) {
            slot = it;
            break;
        }
    }
    if (slot == realtimeThreads.end()) {
        return false;
    }
    registration.slot = &*slot;
    // Children (threads this one starts, programs a button launches) start in the normal class.
    const sched_param param{kRealtimePriority};
    if (::sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) != 0) {
        slot->store(0);
        registration.slot = nullptr;
        return false;
    }
    return true;
}

} // namespace

ThreadPriority raiseThreadPriority() {
    // Timed sleeps end within a microsecond of their deadline instead of the default 50 us of
    // slack (macro pauses are scheduled to the millisecond).
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    const auto tid = static_cast<pid_t>(::syscall(SYS_gettid));
    if (enterRealtime(tid)) {
        return ThreadPriority::Realtime;
    }
    // On Linux the nice value is per thread.
    for (const int nice : {-10, -5, -1}) {
        if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice) == 0) {
            return ThreadPriority::Raised;
        }
    }
    return ThreadPriority::Normal;
}

} // namespace rivelo::platform
