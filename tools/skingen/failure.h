#pragma once
// Problems found while rendering the skin: each is printed when it is found, and the program's
// exit status says whether there was any, so a faulty layout fails the build.
#include <string>

namespace rivelo::skingen {

// Prints "rivelo-skingen: why" to the error stream and marks the run as failed.
void fail(const std::string& why);

// True once fail has been called.
bool failed();

} // namespace rivelo::skingen
