#pragma once
// Keys and buttons through KWin's fake input (org_kde_kwin_fake_input, version 4 for keys): KWin
// feeds them to the focused window through its own keyboard and pointer handling. KWin offers the
// interface only to programs that declare it in their desktop entry
// (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input, matched by the entry's Exec to the
// executable's path).
#include "macro/key_layout.h"
#include "ports/input_sink.h"

#include <functional>
#include <memory>
#include <string>

namespace rivelo::platform {

// KWin applies its own keymap (the session's layout) to the keys: each virtual key becomes the key
// that layout gives it (macro/key_layout.h), read from the keymap KWin gives the seat's keyboard,
// else as layout() reports it, else the key at its place on a US keyboard.
class KwinFakeInputSink final : public InputSink {
public:
    using Layout = std::function<vk::KeyLayout()>;
    // Nothing (with the reason in *error) without a Wayland compositor, when it does not offer
    // fake input to this program or offers a version without keys.
    static std::unique_ptr<KwinFakeInputSink> open(std::string* error = nullptr,
                                                   Layout layout = {});
    // Releases every key and button still held.
    ~KwinFakeInputSink() override;
    void key(std::uint8_t vk, bool down) override;
    void mouseButton(MouseButton button, bool down) override;

    struct Impl;

private:
    explicit KwinFakeInputSink(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

// What the user is told when KWin does not offer fake input to the program.
std::string kwinFakeInputAdvice();

} // namespace rivelo::platform
