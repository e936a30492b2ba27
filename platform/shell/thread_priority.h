#pragma once

namespace rivelo::platform {

// How far raiseThreadPriority() got.
enum class ThreadPriority { Normal, Raised, Realtime };

// Prepares the calling thread (the button listener and the action executor) for prompt work and
// makes its timed sleeps end close to their deadlines. Where the process may, the thread moves to
// the round-robin real-time class at a modest priority (kRealtimePriority), so a game that keeps
// every core busy does not delay a press; otherwise its nice value is raised as far as allowed.
// Refusals are silent: the thread then keeps what it was granted.
//
// Two guards keep a real-time thread from starving the desktop: playback rests after a run of
// steps without pauses, and the process's real-time CPU budget (RLIMIT_RTTIME) is set to
// kRealtimeBudgetUs; a thread that runs that long without sleeping makes the kernel raise SIGXCPU,
// on which every thread raised here returns to the normal class for good.
ThreadPriority raiseThreadPriority();

inline constexpr int kRealtimePriority = 10;
inline constexpr long kRealtimeBudgetUs = 200'000;

} // namespace rivelo::platform
