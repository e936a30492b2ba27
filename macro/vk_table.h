#pragma once
// The virtual-key codes of the stored macros and the shortcut functions, in one table: each row
// carries everything the program knows about a key (its name in the step list, the X11 keysym that
// types it and the evdev key code of its place on a US keyboard), so the step list, the recorder
// and both synthetic-input paths read the same rows.
#include "ports/input_sink.h"
#include "settings/virtual_keys.h"

#include <cstdint>
#include <optional>
#include <span>

namespace rivelo::vk {

struct KeyRow {
    std::uint8_t code;
    // The name the step list shows (UTF-8); nullptr for a code the recorder does not take.
    const char* name;
    // The X11 keysym that types the key under the session's layout; 0 when X11 has none.
    std::uint32_t keysym;
    // The evdev KEY_* code of the key's place on a US keyboard; -1 when there is none.
    std::int16_t evdev;
};

// Every code that has a name, a keysym or an evdev key, in increasing order of code.
std::span<const KeyRow> keyRows();

// The row of a code: {code, nullptr, 0, -1} for a code without one.
const KeyRow& keyRow(std::uint8_t code);

// The virtual-key code of a key the keyboard reports by its keysym (the key's unshifted symbol,
// as recorded): the row whose keysym it is, the left and right variants preferred for the
// modifiers as the keyboard reports them, plus the keypad's other symbols and the keys that the
// layout may name differently (ISO_Left_Tab, Alt and Meta, the plus key of any layout). Nothing for
// a keysym without one.
std::optional<std::uint8_t> codeForKeysym(std::uint32_t keysym);

// Step codes 0xF0 and above are mouse buttons: 0xF0 left, 0xF1 right, every other value middle.
// Nothing for key codes.
std::optional<MouseButton> stepMouseButton(std::uint8_t code);

} // namespace rivelo::vk
