#pragma once
// Starting programs: always an argument vector handed to posix_spawnp, never a command line for a
// shell, so no character of an argument can change what runs.
#include <chrono>
#include <string>
#include <vector>

namespace rivelo::platform {

enum class RunOutcome {
    NotStarted,   // no such program, or it could not be executed
    Failed,       // it ran and ended with a non-zero status or a signal
    Succeeded,    // it ran and ended with status 0
    StillRunning, // it is still running when the wait ends (taken as started)
};

// Starts argv[0] (looked up in PATH) with exactly these arguments in a session of its own, with
// default signal handling. The child is reaped in the background when it ends. False (with the
// reason in *error) when it could not be started.
bool spawnDetached(const std::vector<std::string>& argv, std::string* error = nullptr);

// Starts a helper that is expected to end quickly (a launcher or a lock command) and waits up to
// timeout for its status. With output, what it writes on its standard output (up to 64 KiB) is
// kept there; its standard error is then dropped.
RunOutcome runTool(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                   std::string* error = nullptr, std::string* output = nullptr);

} // namespace rivelo::platform
