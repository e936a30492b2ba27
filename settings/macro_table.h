#pragma once
// The twelve-slot macro table. A MacroRecord is kept as its 1064 stored bytes, so files round-trip
// byte for byte and playback reads fields straight from them.
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rivelo {

inline constexpr int kMacroSlots = 12;
inline constexpr int kRecordSize = 1064;
inline constexpr int kNameUnits = 20; // 19 characters and a terminator
inline constexpr int kStepSlots = 255;
inline constexpr int kMaxSteps = 254;
inline constexpr std::uint16_t kInsertedStepDelayMs = 30;

// Step codes of the mouse buttons; every other code is a virtual-key code.
inline constexpr std::uint8_t kStepLeftButton = 0xF0;
inline constexpr std::uint8_t kStepRightButton = 0xF1;
inline constexpr std::uint8_t kStepMiddleButton = 0xF2;
inline constexpr std::uint8_t kActionPress = 1;
inline constexpr std::uint8_t kActionRelease = 2;

struct MacroStep {
    std::uint8_t code = 0;
    std::uint8_t action = 0;
    std::uint16_t delayMs = 0;
    bool operator==(const MacroStep&) const = default;
};

struct MacroRecord {
    static constexpr int kRepeatModeOffset = 40;
    static constexpr int kRepeatCountOffset = 41;
    static constexpr int kStepCountOffset = 43;
    static constexpr int kStepKeyOffset = 44;
    static constexpr int kStepDelayOffset = 554;

    std::array<std::uint8_t, kRecordSize> bytes{};

    // The name up to its terminator (at most 20 code units when the field has none).
    std::u16string name() const;
    // Writes the name and its terminator: storedName(name). Bytes after the terminator are left
    // as they are.
    void setName(std::u16string_view name);
    // The name as the record keeps it and name() gives it back: up to a NUL, cut to 19 code
    // units (never inside a surrogate pair).
    static std::u16string_view storedName(std::u16string_view name);

    std::uint8_t repeatMode() const { return bytes[kRepeatModeOffset]; }
    void setRepeatMode(std::uint8_t m) { bytes[kRepeatModeOffset] = m; }
    std::uint16_t repeatCount() const { return u16At(kRepeatCountOffset); }
    void setRepeatCount(std::uint16_t c) { setU16At(kRepeatCountOffset, c); }
    // As stored (0..255); use steps() for a count that is safe to iterate.
    std::uint8_t stepCount() const { return bytes[kStepCountOffset]; }
    void setStepCount(std::uint8_t n) { bytes[kStepCountOffset] = n; }
    // stepCount bounded by the 255 step slots (a stored 255 walks every slot, never beyond).
    int steps() const { return stepCount(); }

    // Replaces the steps: count and slots 0..n-1 (at most the 254 a macro may hold).
    void setSteps(const std::vector<MacroStep>& steps);

    // Step slot k, 0..254 (clamped).
    MacroStep step(int k) const;
    void setStep(int k, const MacroStep& s);

    // Header of a fresh macro: played once, repeat count 1, no steps.
    void resetHeader();

private:
    std::uint16_t u16At(int off) const {
        return static_cast<std::uint16_t>(bytes[off] | (bytes[off + 1] << 8));
    }
    void setU16At(int off, std::uint16_t v) {
        bytes[off] = static_cast<std::uint8_t>(v & 0xFF);
        bytes[off + 1] = static_cast<std::uint8_t>(v >> 8);
    }
};

// All operations take the table's lock, so the action executor can copy a record while the UI
// thread edits another (or the same) one without a torn read. Slot arguments are clamped into
// 0..11 (see indexIn); operations on slots outside the table change nothing.
//
// The table counts its changes: every operation that changes the count or a record's bytes gives
// it a new revision, and the revision of the last read or write of Macro.dat is kept, so whether
// the macros need saving is the table's own answer (the selection is no stored content).
class MacroTable {
public:
    // Names one state of the table: a new number for every change (never one given before), or
    // an earlier one when restore() puts that state back.
    std::uint64_t revision() const;
    // The table now holds what Macro.dat holds (just read or written).
    void markSaved();
    // Changed since markSaved().
    bool unsaved() const;
    // Puts slot back to r, as it was at revision `since` (a recording cut short). When nothing
    // else in the table changed since then, the table is at revision `since` again, so changes
    // undone this way leave nothing to save.
    void restore(int slot, const MacroRecord& r, std::uint64_t since);

    int count() const;
    // Sets macroCount, refusing values outside 0..12 (then 0 is taken).
    void setCount(int n);
    int selected() const;
    void setSelected(int slot);

    MacroRecord record(int slot) const;
    void setRecord(int slot, const MacroRecord& r);
    // Runs fn(MacroRecord&) on a slot under the lock.
    template <class F> void modify(int slot, F&& fn) {
        std::lock_guard lock(mu_);
        if (slot >= 0 && slot < kMacroSlots) {
            auto& r = slots_[static_cast<std::size_t>(slot)];
            const MacroRecord before = r;
            fn(r);
            if (r.bytes != before.bytes) {
                changedLocked(slot);
            }
        }
    }

    // Names are compared as they are stored (MacroRecord::storedName): a name longer than 19
    // units finds, and adding it again selects, the macro it made.
    int findMacroByName(std::u16string_view name) const;
    // A new macro at the end, selected; an existing name selects that macro instead. Nothing for
    // an empty name or a full table.
    void addMacro(std::u16string_view name);
    void deleteMacro(int index);
    void clearMacro(int index, std::u16string_view name);
    // Inserts a step at position a (clamped into 0..stepCount) with a 30 ms pause. Returns false
    // and changes nothing when the macro already holds 254 steps.
    bool insertStep(int slot, int a, std::uint8_t code, std::uint8_t action);
    // Removes step c together with its pause; an index outside 0..stepCount-1 changes nothing.
    void deleteStep(int slot, int c);
    // Every slot back to the blank record, no macros.
    void reset();

private:
    int findLocked(std::u16string_view name) const;
    // A change to slot (-1: to the count or to every slot): a new revision.
    void changedLocked(int slot);
    mutable std::mutex mu_;
    std::array<MacroRecord, kMacroSlots> slots_{};
    std::int16_t count_ = 0;
    std::int32_t selected_ = 0;
    std::uint64_t changes_ = 0;  // revisions given so far
    std::uint64_t revision_ = 0; // the table's state
    std::uint64_t savedRevision_ = 0;
    // The revision of the last change to each slot, and to the count.
    std::array<std::uint64_t, kMacroSlots> slotChanged_{};
    std::uint64_t countChanged_ = 0;
};

} // namespace rivelo
