#pragma once
// How the steps of a macro read in the step list: key names, the key and delay lines, the line
// layout (key line of step k at 2k, the pause after step k - 1 at 2k - 1) and the press and
// release counters painted beside the list.
#include <cstdint>
#include <string>
#include <vector>

namespace rivelo {

struct MacroRecord;

// Display name of a step code (UTF-8): the name in the virtual-key table (keys and the three mouse
// buttons), "不可录制" for a code without one ("Not recordable" in the English window).
const std::string& KeyName(std::uint8_t code);
// "[↓]" + name for a press, "[↑]" + name for a release, the name alone for any other action.
std::string keyLineText(std::uint8_t code, std::uint8_t action);
// Four spaces, the pause in decimal, "ms".
std::string delayLineText(std::uint16_t delayMs);

inline bool isDelayLine(int line) {
    return line % 2 != 0;
}
// The step a line belongs to: key line 2k gives step k, delay line 2k - 1 gives step k - 1 (the
// step whose pause it shows).
inline int stepOfLine(int line) {
    return line / 2;
}

struct StepListText {
    std::vector<std::string> lines; // 2n - 1 lines for n >= 1 steps, none for 0
    int pressCount = 0;
    int releaseCount = 0;
};

// Appends the lines of step k of r (its delay line first when k > 0) and counts its action.
void appendStepLines(StepListText& list, const MacroRecord& r, int k);
// All the lines of a record (its stored step count, at most the 255 step slots).
StepListText stepListText(const MacroRecord& r);

} // namespace rivelo
