#pragma once
// The macro recorder: key events of the desktop, as (message kind, virtual-key code) pairs, become
// the press and release steps of one macro, each with the pause measured since the step before.
#include "ports/key_capture.h"
#include "settings/macro_table.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace rivelo {

class Clock;
class MacroTable;

inline constexpr int kMaxRecordedSteps = 216;
inline constexpr int kMaxRecordedPresses = 108;
inline constexpr int kMaxHeldKeys = 9;
// The pause written after the newest step; the next step replaces it with the measured one.
inline constexpr std::uint16_t kRecordedTailDelayMs = 30;
inline constexpr std::uint32_t kDayMs = 86400000;

// The pause from one time of day (ms since midnight UTC) to the next: across midnight the day is
// added, and anything above 65535 ms is stored as 65535.
std::uint16_t pauseBetween(std::uint32_t earlierMs, std::uint32_t laterMs);

// The kind of key message a key event makes, from the modifiers held: the SYS kinds for F10, and
// for any key while Alt is held without Control (the Alt key's own press included).
class KeyKindTracker {
public:
    std::uint32_t message(std::uint8_t vk, bool down);

private:
    int alt_ = 0;     // Alt keys held
    int control_ = 0; // Control keys held
};

class MacroRecorder {
public:
    MacroRecorder(MacroTable& macros, Clock& clock) : macros_(macros), clock_(clock) {}

    bool recording() const { return recording_; }
    int recordMacro() const { return recordMacro_; }
    int recordedSteps() const { return recordedSteps_; }
    int pressCount() const { return pressCount_; }
    int releaseCount() const { return releaseCount_; }
    int heldCount() const { return heldCount_; }

    // Starts recording into slot m (0..11): the slot becomes blank with its name, repeat mode 0,
    // repeat count 1 and no steps, and is selected.
    void start(int m, std::u16string_view name);
    // Ends the recording: the slot's step count becomes the number of steps recorded, which is
    // returned.
    int stop();
    // Ends the recording and puts the slot back as it was before start(): a recording cut short
    // (the program ends in the middle of it) never replaces the macro it was recording over, and
    // leaves the table as much in need of saving as it was before start().
    void cancel();

    // One key event while recording. Returns the index of the step it recorded, or -1 when it
    // recorded none: not recording, not a key message, a repeat of the last key message, the step
    // or press limit reached, a tenth key held at once, or the release of a key not pressed since
    // the recording started.
    int recordKeyEvent(std::uint32_t message, std::uint32_t key);

    // Milliseconds since the previous call, 0..65535.
    std::uint16_t elapsedMs();

private:
    MacroTable& macros_;
    Clock& clock_;
    bool recording_ = false;
    int recordMacro_ = 0;
    int recordedSteps_ = 0;
    int pressCount_ = 0;
    int releaseCount_ = 0;
    std::uint32_t lastMessage_ = 0;
    std::uint32_t lastKey_ = 0;
    std::array<std::uint8_t, kMaxHeldKeys> heldKeys_{};
    int heldCount_ = 0;
    std::uint32_t lastTimeMs_ = 0;
    MacroRecord before_{};             // the slot as it was when the recording started
    std::uint64_t revisionBefore_ = 0; // and the table's revision then
};

} // namespace rivelo
