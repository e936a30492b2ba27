#include "macro/recorder.h"

#include "macro/vk_table.h"
#include "ports/clock.h"
#include "settings/macro_table.h"

#include <algorithm>

namespace rivelo {

std::uint16_t pauseBetween(std::uint32_t earlierMs, std::uint32_t laterMs) {
    std::int64_t d = std::int64_t{laterMs} - std::int64_t{earlierMs};
    if (d < 0) {
        d += kDayMs; // midnight passed
    }
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(d, 0, 65535));
}

std::uint32_t KeyKindTracker::message(std::uint8_t vk, bool down) {
    const bool isAlt = vk == vk::kMenu || vk == vk::kLMenu || vk == vk::kRMenu;
    const bool isControl = vk == vk::kControl || vk == vk::kLControl || vk == vk::kRControl;
    if (down && isAlt) {
        ++alt_;
    } else if (down && isControl) {
        ++control_;
    }
    const bool sys = vk == vk::kF10 || (alt_ > 0 && control_ == 0);
    if (!down && isAlt) {
        alt_ = std::max(0, alt_ - 1);
    } else if (!down && isControl) {
        control_ = std::max(0, control_ - 1);
    }
    if (down) {
        return sys ? kSysKeyDown : kKeyDown;
    }
    return sys ? kSysKeyUp : kKeyUp;
}

void MacroRecorder::start(int m, std::u16string_view name) {
    m = std::clamp(m, 0, kMacroSlots - 1);
    heldCount_ = 0;
    heldKeys_.fill(0);
    recordMacro_ = m;
    releaseCount_ = 0;
    pressCount_ = 0;
    recordedSteps_ = 0;
    // A key held when the last recording stopped may start this one: its press is no repeat.
    lastMessage_ = 0;
    lastKey_ = 0;
    before_ = macros_.record(m);
    revisionBefore_ = macros_.revision();
    macros_.clearMacro(m, name);
    recording_ = true;
}

void MacroRecorder::cancel() {
    if (recording_) {
        macros_.restore(recordMacro_, before_, revisionBefore_);
    }
    recording_ = false;
}

int MacroRecorder::stop() {
    if (recording_) {
        const auto n = static_cast<std::uint8_t>(recordedSteps_);
        macros_.modify(recordMacro_, [n](MacroRecord& r) { r.setStepCount(n); });
    }
    recording_ = false;
    return recordedSteps_;
}

std::uint16_t MacroRecorder::elapsedMs() {
    const std::uint32_t now = clock_.timeOfDayMs() % kDayMs;
    const std::uint16_t d = pauseBetween(lastTimeMs_, now);
    lastTimeMs_ = now;
    return d;
}

int MacroRecorder::recordKeyEvent(std::uint32_t message, std::uint32_t key) {
    if (!recording_ || !isKeyMessage(message)) {
        return -1;
    }
    const auto remember = [&] {
        lastMessage_ = message;
        lastKey_ = key;
    };
    if (message == lastMessage_ && key == lastKey_) {
        remember(); // a held key repeating its key-down
        return -1;
    }
    if (recordedSteps_ >= kMaxRecordedSteps) {
        remember();
        return -1;
    }
    const bool down = isKeyDownMessage(message);
    const auto code = static_cast<std::uint8_t>(key & 0xFF);
    if (down && (pressCount_ >= kMaxRecordedPresses || heldCount_ >= kMaxHeldKeys)) {
        return -1; // refused; its release is then not recorded either
    }
    std::uint8_t action = kActionPress;
    if (down) {
        heldKeys_[static_cast<std::size_t>(heldCount_)] = code;
        ++heldCount_;
        ++pressCount_;
    } else {
        const auto first = heldKeys_.begin();
        const auto last = first + heldCount_;
        const auto found = std::find(first, last, code);
        if (found == last) {
            return -1; // held before the recording started, or its press was refused
        }
        std::copy(found + 1, last, found);
        --heldCount_;
        heldKeys_[static_cast<std::size_t>(heldCount_)] = 0;
        action = kActionRelease;
        ++releaseCount_;
    }
    const int s = recordedSteps_;
    const std::uint16_t t = elapsedMs();
    macros_.modify(recordMacro_, [&](MacroRecord& r) {
        MacroStep step = r.step(s);
        step.code = code;
        step.action = action;
        if (s > 0) {
            MacroStep before = r.step(s - 1);
            before.delayMs = t;
            r.setStep(s - 1, before);
            step.delayMs = kRecordedTailDelayMs;
        }
        r.setStep(s, step);
    });
    ++recordedSteps_;
    remember();
    return s;
}

} // namespace rivelo
