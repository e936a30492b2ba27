#pragma once
// A game's load for the benchmarks: one busy thread per core at normal priority (the normal class,
// nice 0, whatever the thread that starts them runs at), from construction until destruction or
// until `limit` has passed, whichever comes first.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace rivelo::bench {

class BackgroundLoad {
public:
    explicit BackgroundLoad(std::chrono::seconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            threads_.emplace_back([this, until] { spin(until); });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // every thread is running
    }
    ~BackgroundLoad() {
        quit_.store(true);
        for (auto& t : threads_) {
            t.join();
        }
    }
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;

private:
    void spin(std::chrono::steady_clock::time_point until) {
        const sched_param normal{};
        ::pthread_setschedparam(::pthread_self(), SCHED_OTHER, &normal);
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 0);
        volatile unsigned long sink = 0;
        while (!quit_.load(std::memory_order_relaxed) && std::chrono::steady_clock::now() < until) {
            for (int i = 0; i < 100000; ++i) {
                sink = sink * 2862933555777941757UL + 3037000493UL;
            }
        }
    }

    std::atomic<bool> quit_{false};
    std::vector<std::thread> threads_;
};

} // namespace rivelo::bench
