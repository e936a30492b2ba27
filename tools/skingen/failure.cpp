/*
 * Prints each problem to the error stream and sets one process-wide flag that stays set.
 */
#include "tools/skingen/failure.h"

#include <cstdio>

namespace rivelo::skingen {

namespace {
bool g_failed = false;
}

void fail(const std::string& why) {
    std::fprintf(stderr, "rivelo-skingen: %s\n", why.c_str());
    g_failed = true;
}

bool failed() {
    return g_failed;
}

} // namespace rivelo::skingen
