#pragma once
// The one pending button event between the report listener and the action executor. No lock:
// the listener stores eventCode before it sets eventPending (release), the executor reads
// eventCode only after it has seen eventPending (acquire), and only the executor clears
// eventPending, after the event has been handled, so a press stored while it is idle is never
// lost and presses that arrive meanwhile are not queued.
#include <atomic>
#include <cstdint>

namespace rivelo {

struct ButtonEvent {
    std::atomic<bool> eventPending{false};
    std::atomic<std::uint8_t> eventCode{0};
    std::atomic<bool> stopRequested{false}; // the macro being played must stop
    std::atomic<bool> macroPlaying{false};  // the executor plays a macro (set and cleared by it)
    std::atomic<bool> buttonHeld{false};    // a reported button is down (set by the listener)
};

} // namespace rivelo
