#pragma once
// Start-up timing for the benchmarks: with RIVELO_REPORT_FIRST_PAINT=1 in the environment,
//   markStartPhase("name") prints "start_phase_realtime_us <name> <microseconds since 1970>" and
//   markFirstPaint() prints "first_paint_realtime_us <microseconds since 1970>" the first time,
// both on stderr, so a starter that noted the wall-clock time before it started the process knows
// how long the first frame took and where the time went. Without the variable they do nothing.
// UI thread only.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace rivelo {

namespace start_timing {

inline bool reported() {
    static const bool on = [] {
        const char* v = std::getenv("RIVELO_REPORT_FIRST_PAINT");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return on;
}

inline long long nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace start_timing

inline void markStartPhase(const char* name) {
    if (start_timing::reported()) {
        std::fprintf(stderr, "start_phase_realtime_us %s %lld\n", name, start_timing::nowUs());
    }
}

inline void markFirstPaint() {
    static bool done = false;
    if (done || !start_timing::reported()) {
        return;
    }
    done = true;
    std::fprintf(stderr, "first_paint_realtime_us %lld\n", start_timing::nowUs());
    std::fflush(stderr);
}

} // namespace rivelo
