#pragma once
// The Linux input sinks: XTest on an X11 display, the desktop's remote-desktop portal (GNOME, KDE),
// a uinput virtual device through libevdev (the last resort: only where the user installed the
// rule that opens /dev/uinput), and a null sink when none is there.
#include "base/desktop_session.h"
#include "macro/key_layout.h"
#include "platform/input/portal_input_sink.h"
#include "ports/file_store.h"
#include "ports/input_sink.h"
#include "ports/remote_desktop_portal.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rivelo::platform {

// Key and button events through the XTEST extension on its own display connection. Each virtual
// key becomes the key the layout in effect gives it (macro/key_layout.h: the key the recorder
// took it from); a code no key holds becomes the key that types its row's keysym, else the key at
// its place on a US keyboard.
class XTestSink final : public InputSink {
public:
    // Nothing when the display cannot be opened or lacks XTEST. display: nullptr for $DISPLAY.
    static std::unique_ptr<XTestSink> open(const char* display = nullptr);
    ~XTestSink() override;
    void key(std::uint8_t vk, bool down) override;
    void mouseButton(MouseButton button, bool down) override;
    void flush() override;

    struct Impl;

private:
    explicit XTestSink(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

// A virtual keyboard-and-mouse device created through /dev/uinput. Each virtual key becomes the
// key the session's layout gives it (macro/key_layout.h), as layout() reports it; without one, the
// key at its place on a US keyboard.
class UinputSink final : public InputSink {
public:
    // The session's layout, asked before each key; called on the playing thread.
    using Layout = std::function<vk::KeyLayout()>;
    // Nothing (with the reason in *error) when /dev/uinput cannot be opened or the device
    // cannot be created.
    static std::unique_ptr<UinputSink> open(std::string* error = nullptr, Layout layout = {});
    ~UinputSink() override;
    void key(std::uint8_t vk, bool down) override;
    void mouseButton(MouseButton button, bool down) override;

    struct Impl;

private:
    explicit UinputSink(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d_;
};

// Drops every event; says once on stderr why host-played input does nothing.
class NullSink final : public InputSink {
public:
    explicit NullSink(std::string reason) : reason_(std::move(reason)) {}
    void key(std::uint8_t vk, bool down) override;
    void mouseButton(MouseButton button, bool down) override;
    bool warned() const { return warned_.test(); }

private:
    void warnOnce();
    std::string reason_;
    std::atomic_flag warned_;
};

// Whether the user installed the rule that opens /dev/uinput to the user at the seat (the
// package rivelo-uinput, or the file copied by hand): kUinputRuleName in one of udev's rule
// folders.
inline constexpr const char* kUinputRuleName = "71-rivelo-uinput.rules";
bool uinputRuleInstalled();
// The rule is installed and /dev/uinput is writable: only then is the device ever opened.
bool uinputAllowed();

enum class InputPath { XTest, WlrVirtual, KwinFakeInput, Portal, Uinput };

// What the choice of a path rests on.
struct InputPathFacts {
    bool wayland = false;         // the session's programs are Wayland clients
    bool virtualKeyboard = false; // the compositor offers zwp_virtual_keyboard_manager_v1 (wlroots)
    bool kwin = false;            // KDE's session, or the compositor offers org_kde_kwin_fake_input
    bool portalDesktop = false;   // GNOME or KDE: a desktop with a remote-desktop portal
    bool uinputAllowed = false;   // uinputAllowed()
};

// The order in which the input paths are tried, best first. X11: XTest (the uinput device after
// it, where allowed, for an X server without XTEST). Wayland: the compositor's own ways first (a
// wlroots compositor's virtual keyboard and pointer, KWin's fake input), then the desktop's
// remote-desktop portal (GNOME, and KDE where fake input is refused), then the uinput device where
// it is allowed, and XTest last (it reaches XWayland programs only). uinput is never in the order
// where it is not allowed.
std::vector<InputPath> inputPathOrder(const InputPathFacts& facts);

// What the portal path needs: the portal (made only when the path is tried), where its restore
// token is kept, and who is told of its state.
struct PortalPathOptions {
    std::function<std::unique_ptr<RemoteDesktopPortal>()> makePortal; // none: no portal path
    FileStore* store = nullptr;
    std::string tokenPath;
    PortalInputSink::Listener listener;
};

// The sink for this session, trying the paths in order; the null sink when none works. kind, when
// given, receives "xtest", "wlr-virtual", "kwin-fake-input", "portal", "uinput" or "none". The
// portal, the uinput device and KWin's fake input follow vk::sessionLayout() where the compositor
// gives no keymap.
std::unique_ptr<InputSink> makeInputSink(const DesktopSession& session, std::string* kind = nullptr,
                                         const PortalPathOptions& portal = {});
// True when host-played input of a sink of that kind misses native Wayland programs in this
// session: in a Wayland session only the compositor's own ways, the portal and the uinput device
// reach them (XTest reaches XWayland programs only, the null sink nothing).
bool missesWaylandPrograms(bool waylandSession, std::string_view kind);
// What the user is told then, once: what is missing and what to install or allow on this desktop.
std::string waylandInputAdvice(const DesktopSession& session);

} // namespace rivelo::platform
