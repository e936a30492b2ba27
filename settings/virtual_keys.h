#pragma once
// The virtual-key codes the program names: the byte a macro step stores for a key, and the keys
// of the shortcut functions. Every other code is a row of the key table (macro/vk_table.h).
#include <cstdint>

namespace rivelo::vk {

inline constexpr std::uint8_t kControl = 0x11;
inline constexpr std::uint8_t kMenu = 0x12; // Alt
inline constexpr std::uint8_t kReturn = 0x0D;
inline constexpr std::uint8_t kEscape = 0x1B;
inline constexpr std::uint8_t kF4 = 0x73;
inline constexpr std::uint8_t kF10 = 0x79;
inline constexpr std::uint8_t kLShift = 0xA0;
inline constexpr std::uint8_t kRShift = 0xA1;
inline constexpr std::uint8_t kLControl = 0xA2;
inline constexpr std::uint8_t kRControl = 0xA3;
inline constexpr std::uint8_t kLMenu = 0xA4;
inline constexpr std::uint8_t kRMenu = 0xA5;
inline constexpr std::uint8_t kVolumeMute = 0xAD;

} // namespace rivelo::vk
