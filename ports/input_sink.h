#pragma once
// Synthetic keyboard and mouse input, in the terms the stored macros use: virtual-key codes (the
// rows of macro/vk_table.h) and the three mouse buttons.
#include <cstdint>

namespace rivelo {

enum class MouseButton : std::uint8_t { Left = 0, Right = 1, Middle = 2 };

class InputSink {
public:
    virtual ~InputSink() = default;
    // One key event: vk is the virtual-key code, down true for a press, false for a release.
    virtual void key(std::uint8_t vk, bool down) = 0;
    virtual void mouseButton(MouseButton button, bool down) = 0;
    // Push queued events to the display server (XFlush); a no-op where events go out at once.
    virtual void flush() {}
};

// For callers that play no input (riveloctl, benchmarks of the send): drops every event.
class NullInputSink final : public InputSink {
public:
    void key(std::uint8_t, bool) override {}
    void mouseButton(MouseButton, bool) override {}
};

} // namespace rivelo
