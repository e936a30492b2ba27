#include "macro/step_editor.h"

#include "macro/step_text.h"

#include "settings/ini_file.h"
#include "settings/macro_table.h"

#include <algorithm>

namespace rivelo {

InsertCommand insertCommandFor(int id) {
    static constexpr std::uint8_t kCodes[] = {kStepLeftButton, kStepRightButton, kStepMiddleButton};
    InsertCommand c;
    int k = -1;
    if (id >= kCmdInsertBeforeFirst && id < kCmdInsertBeforeFirst + 6) {
        k = id - kCmdInsertBeforeFirst;
    } else if (id >= kCmdInsertAfterFirst && id < kCmdInsertAfterFirst + 6) {
        k = id - kCmdInsertAfterFirst;
        c.after = true;
    } else {
        return c;
    }
    c.code = kCodes[k / 2];
    c.action = k % 2 == 0 ? kActionPress : kActionRelease;
    return c;
}

int lineUnderPointer(int scroll, int lineHeight, int top, int y) {
    if (lineHeight == 0) {
        return 0;
    }
    const std::int64_t v = std::int64_t{scroll} * lineHeight - top + y;
    return static_cast<int>(std::clamp<std::int64_t>(v / lineHeight, INT32_MIN, INT32_MAX));
}

std::uint16_t parseDelayText(std::string_view text) {
    const auto ms = text.find("ms");
    if (ms != std::string_view::npos) {
        text = text.substr(0, ms);
    }
    return static_cast<std::uint16_t>(std::clamp(ini::toNumber(text), 0, 65535));
}

void StepEditor::showMacro(int slot) {
    const int n = macros_.record(slot).steps();
    currentLine = n > 0 ? 2 * n - 2 : 0;
}

bool StepEditor::menuRequested(int line, int lines, bool inside) {
    currentLine = line;
    lineCount = lines;
    return inside && (line < lines || lines == 0);
}

void StepEditor::menuClosed(int selectedLine, int macroListLine) {
    menuLine = selectedLine < 0 ? -1 : selectedLine;
    menuMacro = macroListLine < 0 ? -1 : std::min(macroListLine, kMacroSlots - 1);
    menuStep = menuLine < 0 ? 0 : menuLine / 2;
}

StepEditor::Result StepEditor::insert(const InsertCommand& c, bool recording) {
    if (recording || !macroChosen() || c.code == 0) {
        return Result::Ignored;
    }
    const bool empty = macros_.record(menuMacro).steps() == 0;
    const int at = c.after && !empty ? menuStep + 1 : (c.after ? 0 : menuStep);
    if (!macros_.insertStep(menuMacro, at, c.code, c.action)) {
        return Result::Overflow;
    }
    currentLine += 2;
    if (c.after && empty) {
        currentLine = 0;
    }
    return Result::Changed;
}

StepEditor::Result StepEditor::remove(bool recording) {
    if (recording || !macroChosen()) {
        return Result::Ignored;
    }
    const int before = macros_.record(menuMacro).steps();
    macros_.deleteStep(menuMacro, menuStep);
    currentLine = currentLine < 3 ? 0 : currentLine - 2;
    return macros_.record(menuMacro).steps() != before ? Result::Changed : Result::Unchanged;
}

bool StepEditor::mayEditDelay(bool recording) const {
    return !recording && macroChosen() && lineCount > 0 && currentLine % 2 != 0;
}

bool StepEditor::delayCommandEnabled() const {
    return currentLine >= 0 && currentLine < lineCount && isDelayLine(currentLine);
}

StepEditor::Result StepEditor::commitDelay(std::string_view lineText) {
    if (!macroChosen()) {
        return Result::Ignored;
    }
    const std::uint16_t v = parseDelayText(lineText);
    bool changed = false;
    macros_.modify(menuMacro, [&](MacroRecord& r) {
        if (menuStep < 0 || menuStep >= r.steps()) {
            return; // the line names no pause of this macro
        }
        MacroStep s = r.step(menuStep);
        changed = s.delayMs != v;
        s.delayMs = v;
        r.setStep(menuStep, s);
    });
    return changed ? Result::Changed : Result::Unchanged;
}

} // namespace rivelo
