#pragma once
// Button function codes as config.ini stores them (K1..K7) and the function menus offer them.
#include <cstdint>

namespace rivelo {

inline constexpr std::int32_t kFnLeftClick = 1;

// Codes with a host action.
inline constexpr std::int32_t kFnDpiCycle = 6;
inline constexpr std::int32_t kFnDpiUp = 17;
inline constexpr std::int32_t kFnDpiDown = 18;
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

} // namespace rivelo
