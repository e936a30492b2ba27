#include "macro/step_text.h"

#include "base/text_language.h"
#include "macro/vk_table.h"
#include "settings/macro_table.h"

#include <array>

namespace rivelo {
namespace {

std::array<std::string, 256> buildNames(TextLanguage language) {
    std::array<std::string, 256> n;
    n.fill(coreTexts(language).unrecordable);
    for (const auto& row : vk::keyRows()) {
        if (row.name != nullptr) {
            n[row.code] = row.name;
        }
    }
    return n;
}

} // namespace

const std::string& KeyName(std::uint8_t code) {
    static const auto chinese = buildNames(TextLanguage::Chinese);
    static const auto english = buildNames(TextLanguage::English);
    return (windowLanguage() == TextLanguage::Chinese ? chinese : english)[code];
}

std::string keyLineText(std::uint8_t code, std::uint8_t action) {
    if (action == kActionPress) {
        return "[↓]" + KeyName(code);
    }
    if (action == kActionRelease) {
        return "[↑]" + KeyName(code);
    }
    return KeyName(code);
}

std::string delayLineText(std::uint16_t delayMs) {
    return "    " + std::to_string(delayMs) + "ms";
}

void appendStepLines(StepListText& list, const MacroRecord& r, int k) {
    const auto s = r.step(k);
    if (k > 0) {
        list.lines.push_back(delayLineText(r.step(k - 1).delayMs));
    }
    list.pressCount += s.action == kActionPress ? 1 : 0;
    list.releaseCount += s.action == kActionRelease ? 1 : 0;
    list.lines.push_back(keyLineText(s.code, s.action));
}

StepListText stepListText(const MacroRecord& r) {
    StepListText list;
    for (int k = 0; k < r.steps(); ++k) {
        appendStepLines(list, r, k);
    }
    return list;
}

} // namespace rivelo
