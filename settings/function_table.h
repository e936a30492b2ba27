#pragma once
// What every button function code means, in one table. config.ini stores a code per button
// (K1..K7); a row of kButtonFunctions says where the function menus offer it, what the mouse is
// told for it, what a press does to the DPI level and what the host does for a press. The report
// encoder, the menu panels' rules, the action executor and the button field's name read these rows
// and nothing else about a code.
#include "settings/virtual_keys.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace rivelo {

// ---- The codes other code names.
inline constexpr std::int32_t kFnLeftClick = 1;
inline constexpr std::int32_t kFnDpiCycle = 6;
inline constexpr std::int32_t kFnTripleClick = 12;
inline constexpr std::int32_t kFnDpiUp = 17;
inline constexpr std::int32_t kFnDpiDown = 18;
inline constexpr std::int32_t kFnColorKey = 19;
inline constexpr std::int32_t kFnMute = 26;
inline constexpr std::int32_t kFnCopy = 31;
inline constexpr std::int32_t kFnPaste = 32;
inline constexpr std::int32_t kFnSelectAll = 33;
inline constexpr std::int32_t kFnUndo = 34;
inline constexpr std::int32_t kFnCloseWindow = 35;
inline constexpr std::int32_t kFnComputerFolder = 36;
inline constexpr std::int32_t kFnLock = 37;
inline constexpr std::int32_t kFnCalculator = 38;
inline constexpr std::int32_t kFnTerminal = 39;
inline constexpr std::int32_t kFnNextProfile = 40;
inline constexpr std::int32_t kFnFirstMacro = 41; // 41..52 play macro slot code - 41
inline constexpr std::int32_t kFnLastMacro = 52;

// Codes run 0..kFunctionCodeCount - 1, and the skin names each (FUN_STRING entry n names code n,
// skin/skin_set.h). A new function takes a code freeFunctionCodes() lists; when it lists none, it
// takes kFunctionCodeCount and raises the count by one.
inline constexpr std::int32_t kFunctionCodeCount = 55;

// ---- Where the function menus offer a code.
inline constexpr int kNoPanel = -1;
// The function menu panel's own rows: 1..6 functions, 7..10 the category rows below.
inline constexpr int kMenuPanel = 0;
// A category row of the function menu panel; it opens the sub-menu panel of its functions.
inline constexpr int kMouseCategory = 7;
inline constexpr int kMediaCategory = 8;
inline constexpr int kMacroCategory = 9;
inline constexpr int kShortcutCategory = 10;
// The most rows a sub-menu has: its images hold this many row bands (the default skin's are
// rendered with them, a skin of the user's own was drawn with them), so a category offers at most
// this many functions. A category that has them all is full: a new function goes to another.
inline constexpr int kSubMenuCapacity = 12;

struct PanelPlace {
    int panel = kNoPanel; // kMenuPanel or a category row
    int row = 0;          // 1-based row of that panel
};

// ---- What the mouse is told for a code (byte 3 of its SetButton report).
struct DeviceFunction {
    enum Kind : std::uint8_t {
        None,  // the mouse has no function for it: nothing is sent for the button
        Mouse, // the mouse performs it by the device code `code`
        Host,  // the host performs it: the mouse reports the button's presses
    };
    Kind kind = None;
    std::uint8_t code = 0;
};
constexpr DeviceFunction onMouse(std::uint8_t code) {
    return {DeviceFunction::Mouse, code};
}
inline constexpr DeviceFunction kOnHost{DeviceFunction::Host, 0};
// The mouse's own function codes go up to this one.
inline constexpr std::uint8_t kLastMouseCode = 17;

// ---- What a press does on the host.
// DPI action of a press: what it does to the DPI level.
enum DpiAction : std::int32_t { kDpiNone = 0, kDpiUp = 1, kDpiDown = -1, kDpiCycle = 2 };

// Pause between the letter's press and release of the Ctrl shortcuts.
inline constexpr auto kShortcutHold = std::chrono::milliseconds(20);

// The modifier (0: none) and the key pressed, `hold` waited, the key and the modifier released.
struct KeyChord {
    std::uint8_t modifier = 0;
    std::uint8_t key = 0;
    std::chrono::milliseconds hold{0};
};
// The desktop's program for a role, started through the host shell (ports/host_shell.h); the
// commands that fill each role are listed in platform/shell/host_programs.cpp.
struct StartProgram {
    std::string_view role;
};
// The next profile: 1..4 go on by one, 5 (or a number a broken file gave) to profile 1.
struct NextProfile {};
// Plays the macro in this slot of the macro table when the slot is in use.
struct PlayMacro {
    int slot = 0;
};
using HostAction = std::variant<std::monostate, KeyChord, StartProgram, NextProfile, PlayMacro>;

// The macro slot a host action plays; -1 for any other action. (No get_if: its pointer test is not
// a constant expression where the build checks pointers, as the sanitizer build does.)
constexpr int playedSlot(const HostAction& host) {
    return std::holds_alternative<PlayMacro>(host) ? std::get<PlayMacro>(host).slot : -1;
}

struct FunctionRow {
    std::int32_t code = 0;
    PanelPlace place{};
    DeviceFunction device{};
    DpiAction dpi = kDpiNone;
    HostAction host{};
    // A code no longer valid: every send first stores this code in its place and says so
    // (kMsgColorKeyInvalid, device/report_encoder.h). 0: the code stays.
    std::int32_t replacedBy = 0;
};

// Every code with a meaning, in increasing order. A code that is not here (a category row's
// code 7..10, whose name labels that row; a free code, freeFunctionCodes(); negative and larger
// ones: only an edited or imported file holds them) is offered by no panel, sends nothing and
// does nothing.
inline constexpr FunctionRow kButtonFunctions[] = {
    // An empty profile.
    {.code = 0, .device = onMouse(0)},
    // The function menu panel's rows.
    {.code = kFnLeftClick, .place = {kMenuPanel, 1}, .device = onMouse(1)}, // left click
    {.code = 2, .place = {kMenuPanel, 2}, .device = onMouse(2)},
    {.code = 3, .place = {kMenuPanel, 3}, .device = onMouse(3)},
    {.code = 4, .place = {kMenuPanel, 4}, .device = onMouse(4)},
    {.code = 5, .place = {kMenuPanel, 5}, .device = onMouse(5)},
    {.code = kFnDpiCycle, .place = {kMenuPanel, 6}, .device = kOnHost, .dpi = kDpiCycle},
    // Mouse functions.
    {.code = 11, .place = {kMouseCategory, 1}, .device = onMouse(7)},
    {.code = kFnTripleClick, .place = {kMouseCategory, 2}, .device = onMouse(8)},
    {.code = 13, .place = {kMouseCategory, 3}, .device = onMouse(9)},
    {.code = 14, .place = {kMouseCategory, 4}, .device = onMouse(10)},
    {.code = 15, .place = {kMouseCategory, 5}, .device = onMouse(11)},
    {.code = 16, .place = {kMouseCategory, 6}, .device = onMouse(12)},
    {.code = kFnDpiUp, .place = {kMouseCategory, 7}, .device = kOnHost, .dpi = kDpiUp},
    {.code = kFnDpiDown, .place = {kMouseCategory, 8}, .device = kOnHost, .dpi = kDpiDown},
    // The colour picker of older profiles: every send replaces it by 12 first, so it is what 12
    // is.
    {.code = kFnColorKey, .device = onMouse(8), .replacedBy = kFnTripleClick},
    // Media.
    {.code = 21, .place = {kMediaCategory, 1}, .device = onMouse(13)},
    {.code = 22, .place = {kMediaCategory, 2}, .device = onMouse(14)},
    {.code = 23, .place = {kMediaCategory, 3}, .device = onMouse(15)},
    {.code = 24, .place = {kMediaCategory, 4}, .device = onMouse(16)},
    {.code = 25, .place = {kMediaCategory, 5}, .device = onMouse(17)},
    {.code = kFnMute,
     .place = {kMediaCategory, 6},
     .device = kOnHost,
     .host = KeyChord{.key = vk::kVolumeMute}},
    // Reported to the host, which does nothing for them.
    {.code = 27, .device = kOnHost},
    {.code = 28, .device = kOnHost},
    {.code = 29, .device = kOnHost},
    {.code = 30, .device = kOnHost},
    // Shortcuts and the desktop.
    {.code = kFnCopy,
     .place = {kShortcutCategory, 1},
     .device = kOnHost,
     .host = KeyChord{vk::kControl, vk::kC, kShortcutHold}},
    {.code = kFnPaste,
     .place = {kShortcutCategory, 2},
     .device = kOnHost,
     .host = KeyChord{vk::kControl, vk::kV, kShortcutHold}},
    {.code = kFnSelectAll,
     .place = {kShortcutCategory, 3},
     .device = kOnHost,
     .host = KeyChord{vk::kControl, vk::kA, kShortcutHold}},
    {.code = kFnUndo,
     .place = {kShortcutCategory, 4},
     .device = kOnHost,
     .host = KeyChord{vk::kControl, vk::kZ, kShortcutHold}},
    {.code = kFnCloseWindow,
     .place = {kShortcutCategory, 5},
     .device = kOnHost,
     .host = KeyChord{vk::kMenu, vk::kF4}},
    {.code = kFnComputerFolder,
     .place = {kShortcutCategory, 6},
     .device = kOnHost,
     .host = StartProgram{"computer"}},
    {.code = kFnLock,
     .place = {kShortcutCategory, 7},
     .device = kOnHost,
     .host = StartProgram{"lock"}},
    {.code = kFnCalculator,
     .place = {kShortcutCategory, 8},
     .device = kOnHost,
     .host = StartProgram{"calculator"}},
    {.code = kFnTerminal,
     .place = {kShortcutCategory, 9},
     .device = kOnHost,
     .host = StartProgram{"terminal"}},
    {.code = kFnNextProfile,
     .place = {kShortcutCategory, 10},
     .device = kOnHost,
     .host = NextProfile{}},
    // Macros: one row per slot of the macro table; the sub-menu shows the slots in use.
    {.code = kFnFirstMacro, .place = {kMacroCategory, 1}, .device = kOnHost, .host = PlayMacro{0}},
    {.code = 42, .place = {kMacroCategory, 2}, .device = kOnHost, .host = PlayMacro{1}},
    {.code = 43, .place = {kMacroCategory, 3}, .device = kOnHost, .host = PlayMacro{2}},
    {.code = 44, .place = {kMacroCategory, 4}, .device = kOnHost, .host = PlayMacro{3}},
    {.code = 45, .place = {kMacroCategory, 5}, .device = kOnHost, .host = PlayMacro{4}},
    {.code = 46, .place = {kMacroCategory, 6}, .device = kOnHost, .host = PlayMacro{5}},
    {.code = 47, .place = {kMacroCategory, 7}, .device = kOnHost, .host = PlayMacro{6}},
    {.code = 48, .place = {kMacroCategory, 8}, .device = kOnHost, .host = PlayMacro{7}},
    {.code = 49, .place = {kMacroCategory, 9}, .device = kOnHost, .host = PlayMacro{8}},
    {.code = 50, .place = {kMacroCategory, 10}, .device = kOnHost, .host = PlayMacro{9}},
    {.code = 51, .place = {kMacroCategory, 11}, .device = kOnHost, .host = PlayMacro{10}},
    {.code = kFnLastMacro, .place = {kMacroCategory, 12}, .device = kOnHost, .host = PlayMacro{11}},
};

inline constexpr FunctionRow kNoFunction{.code = -1};

// The row of a code; for a code without one, a row that is offered nowhere, sends nothing and
// does nothing.
constexpr const FunctionRow& functionRow(std::int32_t code) {
    const auto* end = std::end(kButtonFunctions);
    const auto* f = std::find_if(std::begin(kButtonFunctions), end,
                                 [code](const FunctionRow& r) { return r.code == code; });
    return f != end ? *f : kNoFunction;
}

// Whether a row of the table holds the code.
constexpr bool hasRow(std::int32_t code) {
    return std::any_of(std::begin(kButtonFunctions), std::end(kButtonFunctions),
                       [code](const FunctionRow& r) { return r.code == code; });
}

// The highest code a row holds.
constexpr std::int32_t lastFunctionCode() {
    return kButtonFunctions[std::size(kButtonFunctions) - 1].code;
}

// A code no row holds and whose name labels nothing: one a new function may take.
constexpr bool isFreeCode(std::int32_t code) {
    const bool categoryName = code >= kMouseCategory && code <= kShortcutCategory;
    return code >= 0 && code < kFunctionCodeCount && !categoryName && !hasRow(code);
}

// The free codes, in increasing order.
constexpr auto freeFunctionCodes() {
    constexpr auto count = [] {
        std::size_t n = 0;
        for (std::int32_t code = 0; code < kFunctionCodeCount; ++code) {
            n += isFreeCode(code) ? 1 : 0;
        }
        return n;
    }();
    std::array<std::int32_t, count> codes{};
    std::size_t i = 0;
    for (std::int32_t code = 0; code < kFunctionCodeCount; ++code) {
        if (isFreeCode(code)) {
            codes[i++] = code;
        }
    }
    return codes;
}

// The DPI action of a press of a button holding the code.
constexpr DpiAction dpiActionOf(std::int32_t code) {
    return functionRow(code).dpi;
}

// The macro slot a code plays, if it plays one.
constexpr std::optional<int> macroSlotOf(std::int32_t code) {
    if (const int slot = playedSlot(functionRow(code).host); slot >= 0) {
        return slot;
    }
    return std::nullopt;
}

// The code in a row of a panel (kMenuPanel or a category); 0 when the row holds none.
constexpr std::int32_t codeAt(int panel, int row) {
    for (const FunctionRow& f : kButtonFunctions) {
        if (f.place.panel == panel && f.place.row == row && panel != kNoPanel) {
            return f.code;
        }
    }
    return 0;
}

// A macro count that leaves no macro row out.
inline constexpr int kEveryMacro = 1 << 30;

// The rows of a panel: its codes with those of macro slots not in use left out (they are the last
// rows of the macro category).
constexpr int panelRows(int panel, int macroCount) {
    int rows = 0;
    for (const FunctionRow& f : kButtonFunctions) {
        if (f.place.panel == panel && panel != kNoPanel && playedSlot(f.host) < macroCount) {
            ++rows;
        }
    }
    return rows;
}

namespace function_table_check {

// The codes rise, no code is 0 but the first, the mouse's own codes are codes it has, every panel
// holds rows 1..n once each, and a macro row r plays slot r - 1.
constexpr bool wellFormed() {
    std::int32_t last = -1;
    for (const FunctionRow& f : kButtonFunctions) {
        if (f.code <= last) {
            return false;
        }
        last = f.code;
        if (f.device.kind == DeviceFunction::Mouse && f.device.code > kLastMouseCode) {
            return false;
        }
        if (f.place.panel == kNoPanel) {
            continue;
        }
        const int rows = panelRows(f.place.panel, kEveryMacro);
        if (f.code == 0 || f.place.row < 1 || f.place.row > rows ||
            codeAt(f.place.panel, f.place.row) != f.code) {
            return false;
        }
        if (const int slot = playedSlot(f.host); slot >= 0 && slot != f.place.row - 1) {
            return false;
        }
    }
    return true;
}
static_assert(wellFormed(), "kButtonFunctions: codes rising, panel rows 1..n once each");

// Every code lies below kFunctionCodeCount, and no row takes a category row's code.
constexpr bool codesNamed() {
    for (const FunctionRow& f : kButtonFunctions) {
        if (f.code >= kFunctionCodeCount ||
            (f.code >= kMouseCategory && f.code <= kShortcutCategory)) {
            return false;
        }
    }
    return true;
}
static_assert(codesNamed(),
              "kButtonFunctions: a code at or above kFunctionCodeCount raises it (the "
              "skin then names the new code), and codes 7..10 name the category rows");

// No category offers more functions than its sub-menu has rows.
constexpr bool subMenusFit() {
    for (int category = kMouseCategory; category <= kShortcutCategory; ++category) {
        if (panelRows(category, kEveryMacro) > kSubMenuCapacity) {
            return false;
        }
    }
    return true;
}
static_assert(subMenusFit(), "kButtonFunctions: a category holds more than kSubMenuCapacity rows; "
                             "the sub-menu is full, put the function in another category");

// The keys of every chord are keys of the key table (settings/virtual_keys.h).
constexpr bool chordKeysNamed() {
    for (const FunctionRow& f : kButtonFunctions) {
        if (std::holds_alternative<KeyChord>(f.host)) {
            const KeyChord& chord = std::get<KeyChord>(f.host);
            if ((chord.modifier != 0 && !vk::isNamedKey(chord.modifier)) ||
                !vk::isNamedKey(chord.key)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(chordKeysNamed(),
              "kButtonFunctions: a chord's key is not in settings/virtual_keys.h");

// A code replaced by another is what the other is to the mouse, and the other stays.
constexpr bool replacementsHold() {
    for (const FunctionRow& f : kButtonFunctions) {
        if (f.replacedBy == 0) {
            continue;
        }
        const FunctionRow& by = functionRow(f.replacedBy);
        if (!hasRow(f.replacedBy) || by.replacedBy != 0 || by.device.kind != f.device.kind ||
            by.device.code != f.device.code || by.dpi != f.dpi) {
            return false;
        }
    }
    return true;
}
static_assert(replacementsHold(),
              "kButtonFunctions: a replaced code sends what its replacement sends");

} // namespace function_table_check

} // namespace rivelo
