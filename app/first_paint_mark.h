#pragma once
// Start-up timing for the benchmarks: with RIVELO_REPORT_FIRST_PAINT=1 in the environment, the
// first call prints "first_paint_realtime_us <microseconds since 1970>" on stderr, so a starter
// that noted the wall-clock time before it started the process knows how long the first frame
// took. Later calls, and every call without the variable, do nothing. UI thread only.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rivelo {

inline void markFirstPaint() {
    static bool done = [] {
        const char* v = std::getenv("RIVELO_REPORT_FIRST_PAINT");
        return v == nullptr || std::strcmp(v, "1") != 0;
    }();
    if (done) {
        return;
    }
    done = true;
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    std::fprintf(stderr, "first_paint_realtime_us %lld\n", static_cast<long long>(us));
    std::fflush(stderr);
}

} // namespace rivelo
