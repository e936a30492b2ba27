#pragma once
// Windows virtual-key codes as the stored macros and the shortcut functions use them, with the
// set-1 scan code and extended-key flag that go with each key event.
#include "ports/input_sink.h"

#include <cstdint>
#include <optional>

namespace rivelo::vk {

inline constexpr std::uint8_t kBack = 0x08;
inline constexpr std::uint8_t kShift = 0x10;
inline constexpr std::uint8_t kControl = 0x11;
inline constexpr std::uint8_t kMenu = 0x12; // Alt
inline constexpr std::uint8_t kPause = 0x13;
inline constexpr std::uint8_t kSnapshot = 0x2C; // Print Screen
inline constexpr std::uint8_t kLeftWin = 0x5B;
inline constexpr std::uint8_t kF4 = 0x73;
inline constexpr std::uint8_t kVolumeMute = 0xAD;

// The scan code the system's virtual-key to scan-code mapping gives for a key on the US layout
// (set 1, without the E0 prefix); 0 for codes that no key of that layout produces.
std::uint8_t mapToScanCode(std::uint8_t code);

// The scan code a macro step sends: 0x37 for Print Screen, 0x45 for Pause, 0x5B for the left
// Windows key, mapToScanCode for every other key.
std::uint8_t stepScanCode(std::uint8_t code);

// The 18 keys that are sent with the extended flag (the right Windows key is not one of them).
bool isExtendedKey(std::uint8_t code);

// Flags of a step's key event: extended for the extended keys, plus key-up for a release.
std::uint32_t stepKeyFlags(std::uint8_t code, bool release);

// Step codes 0xF0 and above are mouse buttons: 0xF0 left, 0xF1 right, every other value middle.
// Nothing for key codes.
std::optional<MouseButton> stepMouseButton(std::uint8_t code);

} // namespace rivelo::vk
