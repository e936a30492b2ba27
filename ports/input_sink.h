#pragma once
// Synthetic keyboard and mouse input, in the terms the stored macros use: Windows virtual-key
// codes with their set-1 scan code and the extended-key flag.
#include <cstdint>

namespace rivelo {

enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2 };

// Flags of a key event (the values the stored macros and shortcut tables are written with).
inline constexpr std::uint32_t kKeyExtended = 0x1;
inline constexpr std::uint32_t kKeyUp = 0x2;

class InputSink {
public:
    virtual ~InputSink() = default;
    // One key event: vk is the virtual-key code, scan the set-1 scan code, flags kKeyExtended
    // and/or kKeyUp.
    virtual void key(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) = 0;
    virtual void mouseButton(MouseButton button, bool down) = 0;
    // Push queued events to the display server (XFlush); a no-op where events go out at once.
    virtual void flush() {}
};

} // namespace rivelo
