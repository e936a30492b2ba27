#pragma once
// The executable of a process on this machine, for the rules that name a program's file.
#include <cstdint>
#include <string>

namespace rivelo::platform {

// The file name (without its folder) of /proc/PID/exe; "" for PID 0, a process that is gone or
// one of another user's.
std::string executableOfProcess(std::uint32_t pid);

} // namespace rivelo::platform
