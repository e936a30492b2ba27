#pragma once
// Keys and buttons through a wlroots compositor's virtual keyboard and virtual pointer
// (zwp_virtual_keyboard_manager_v1, zwlr_virtual_pointer_manager_v1): the compositor hands them to
// the focused window as it does a real keyboard's and mouse's, and no device node is needed.
#include "macro/key_layout.h"
#include "ports/input_sink.h"

#include <functional>
#include <memory>
#include <string>

namespace rivelo::platform {

// The virtual keyboard carries a keymap of its own: the one the compositor gives the seat's
// keyboard (the session's layout), else the one libxkbcommon builds from the XKB_DEFAULT_*
// settings the compositor itself reads. Each virtual key becomes the key that layout gives it
// (macro/key_layout.h: the key the recorder took it from), so the keys pressed are the X11 path's
// for the same layout; the modifier state is sent after each key, as the protocol asks.
class WlrVirtualInputSink final : public InputSink {
public:
    // The session's layout as the other sinks take it; the keys here follow the keymap the virtual
    // keyboard carries, so it is not asked (the same shape as the other sinks' open).
    using Layout = std::function<vk::KeyLayout()>;
    // Nothing (with the reason in *error) without a Wayland compositor or when it offers no
    // virtual keyboard.
    static std::unique_ptr<WlrVirtualInputSink> open(std::string* error = nullptr,
                                                     Layout layout = {});
    // Releases every key and button still held.
    ~WlrVirtualInputSink() override;
    void key(std::uint8_t vk, bool down) override;
    void mouseButton(MouseButton button, bool down) override;

    struct Impl;

private:
    explicit WlrVirtualInputSink(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

} // namespace rivelo::platform
