#pragma once
// Virtual-key codes of the stored macros in the terms of the two Linux input paths: X11 keysyms
// (turned into keycodes under the user's layout, so a macro types what it typed on the system it
// was recorded on) and evdev key codes (physical keys, for uinput).
#include "ports/input_sink.h"

#include <cstdint>
#include <vector>

namespace rivelo::platform {

// The X11 keysym of a virtual key; 0 (NoSymbol) when X11 has none.
unsigned long keysymForVk(std::uint8_t vk);

// The evdev KEY_* code of the key a virtual-key code names on a US keyboard; -1 when none.
int evdevKeyForVk(std::uint8_t vk);

// Every evdev key code evdevKeyForVk can return (the keys a virtual device must declare).
std::vector<int> allEvdevKeys();

// X11 core pointer button number (1 left, 2 middle, 3 right) and evdev BTN_* code.
unsigned int xButtonFor(MouseButton b);
int evdevButtonFor(MouseButton b);

} // namespace rivelo::platform
