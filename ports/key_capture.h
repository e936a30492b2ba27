#pragma once
// The keyboard while a macro is recorded: every key event of the desktop as a key message kind and
// a virtual-key code, kept from every other program for as long as the capture runs.
#include <cstdint>
#include <functional>
#include <string>

namespace rivelo {

// The four kinds of key message the recorder takes. The SYS kinds are those of a key pressed or
// released while Alt is held (and of F10).
enum KeyMessage : std::uint32_t {
    kKeyDown = 0x0100,
    kKeyUp = 0x0101,
    kSysKeyDown = 0x0104,
    kSysKeyUp = 0x0105,
};

inline bool isKeyMessage(std::uint32_t m) {
    return m == kKeyDown || m == kKeyUp || m == kSysKeyDown || m == kSysKeyUp;
}
inline bool isKeyDownMessage(std::uint32_t m) {
    return m == kKeyDown || m == kSysKeyDown;
}

class KeyCapture {
public:
    // Called on the UI thread, once per key event, in the order the keys went down and up.
    using Sink = std::function<void(std::uint32_t message, std::uint8_t vk)>;

    virtual ~KeyCapture() = default;
    // Starts delivering key events to sink. False (with the reason in *error) when the keyboard
    // could not be taken: then nothing is delivered and no stop is needed.
    virtual bool start(Sink sink, std::string* error) = 0;
    // Gives the keyboard back. The keys typed before the stop that had not yet reached the sink
    // are delivered before it returns; none afterwards. Does nothing when not started.
    virtual void stop() = 0;
    virtual bool active() const = 0;
    // True when every key of the desktop is captured; false when only the keys that reach the
    // program's own window are (a desktop with no global keyboard grab).
    virtual bool wholeDesktop() const = 0;
};

} // namespace rivelo
