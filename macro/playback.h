#pragma once
// Macro playback: the steps of one record as synthetic input, each pause measured from the
// playback's start so that pauses never drift.
#include "ports/clock.h"
#include "ports/input_sink.h"
#include "settings/macro_table.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace rivelo {

// Playback in loop mode (loopMode not 0): this many passes, in effect until stopped.
inline constexpr int kLoopModePasses = 100000;
// A playback that falls behind its schedule by more than this (the system stalled) starts a new
// schedule from the late step instead of sending the steps it owes in a burst.
inline constexpr auto kMaxScheduleCatchUp = std::chrono::milliseconds(10);
// Playback may run at real-time priority. After this many steps in a row without a pause (a loop
// of zero-length pauses) it rests kBusyRest before the next step, so the rest of the desktop
// always gets the processor.
inline constexpr int kStepsBeforeRest = 32;
inline constexpr auto kBusyRest = std::chrono::milliseconds(1);

// One key or mouse-button event of a macro step (nothing for actions other than press and
// release).
void performStep(InputSink& input, std::uint8_t code, std::uint8_t action);

// How many passes a playback makes: loop mode plays until stopped, a record in repeat mode plays
// its repeat count, any other record once.
int playbackPasses(const MacroRecord& record, bool loopMode);

// Plays record `passes` times, with each step's pause measured from the playback's start (start +
// the sum of the pauses so far). stop() true ends it within 50 ms, even in the middle of a pause;
// every key and mouse button it pressed and did not release is then released, last pressed first.
// A run of kStepsBeforeRest steps without a pause is followed by a rest of kBusyRest.
void playMacroRecord(const MacroRecord& record, int passes, InputSink& input, Clock& clock,
                     const std::function<bool()>& stop);

} // namespace rivelo
