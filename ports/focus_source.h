#pragma once
// The desktop's report of the focused window, for the profile switch. One backend per kind of
// desktop; where none applies, there is no source and nothing switches.
#include <functional>
#include <string>

namespace rivelo {

// What the desktop says about the focused window; a field it does not give is empty.
struct FocusedWindow {
    std::string windowClass; // X11 WM_CLASS (its class part), Wayland application ID
    std::string exe;         // the executable's file name, without its folder
    std::string title;
};

class FocusSource {
public:
    using Handler = std::function<void(const FocusedWindow&)>;
    virtual ~FocusSource() = default;
    // Reports the focused window now and at every change after, on a thread of the source's own
    // (the caller hands it on to its thread). False when the desktop cannot be watched.
    virtual bool start(Handler handler) = 0;
    // No report after this returns.
    virtual void stop() = 0;
};

} // namespace rivelo
