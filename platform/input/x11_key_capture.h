#pragma once
// The keyboard of the whole X11 desktop while a macro is recorded: an active keyboard grab on a
// display connection of its own, so that no other program (the recording window included) gets a
// key until it ends. Each key becomes its virtual-key code under the layout of the group it was
// typed in (macro/key_layout.h).
#include "ports/key_capture.h"

#include <functional>
#include <memory>

namespace rivelo::platform {

class X11KeyCapture final : public KeyCapture {
public:
    // post runs a function on the UI thread (queued); events reach the sink through it.
    using Post = std::function<void(std::function<void()>)>;
    // display: nullptr for $DISPLAY.
    explicit X11KeyCapture(Post post, const char* display = nullptr);
    ~X11KeyCapture() override;

    bool start(Sink sink, std::string* error) override;
    void stop() override;
    bool active() const override;
    bool wholeDesktop() const override { return true; }

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

} // namespace rivelo::platform
