#pragma once
// The desktop's own services where X11 has none to offer: the session lock through logind on the
// system bus, and the pointer speed of Wayland desktops through the desktop's own setting
// (GNOME's org.gnome.desktop.peripherals.mouse speed through the gsettings tool, KDE's through
// KWin's input devices on the session bus).
#include "base/desktop_session.h"
#include "platform/shell/pointer_speed.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace rivelo::platform {

// Asks logind (org.freedesktop.login1 on the system bus, $DBUS_SYSTEM_BUS_ADDRESS when set) to
// lock the session: $XDG_SESSION_ID, else the caller's own. False with *error when there is no
// such service or it refused.
bool lockSessionThroughLogind(std::string* error);

// Whether the session's screen is locked now: the desktop's screen saver on the session bus
// (org.freedesktop.ScreenSaver, else org.gnome.ScreenSaver: GetActive), else logind's LockedHint
// of the session. False when none can tell.
bool sessionLocked();

// Where the pointer speed is kept in this session.
enum class PointerDesktop { X11, Gnome, Kde, None };
PointerDesktop pointerDesktopFor(const DesktopSession& session);
// The same from the session's words: sessionType: $XDG_SESSION_TYPE; waylandDisplay:
// $WAYLAND_DISPLAY; currentDesktop: $XDG_CURRENT_DESKTOP (a colon-separated list).
PointerDesktop pointerDesktopFor(std::string_view sessionType, std::string_view waylandDisplay,
                                 std::string_view currentDesktop);

// GNOME's mouse speed (-1..1, 0 neutral) as gsettings prints and reads it, and back. Nothing for
// text that is no number.
std::string gnomeSpeedText(int speed);
std::optional<int> speedFromGnomeText(std::string_view text);

// GNOME's setting through the gsettings tool.
class GnomePointerSpeed final : public PointerSpeedControl {
public:
    std::optional<int> get() override;
    bool set(int speed) override;
    void restore() override;

private:
    std::mutex mu_;
    bool told_ = false;                // a failure is said once
    std::optional<std::string> saved_; // the value as gsettings printed it
};

// KWin's pointerAcceleration (-1..1) of every pointer device, on the session bus
// ($DBUS_SESSION_BUS_ADDRESS).
class KwinPointerSpeed final : public PointerSpeedControl {
public:
    KwinPointerSpeed();
    ~KwinPointerSpeed() override;
    std::optional<int> get() override;
    bool set(int speed) override;
    void restore() override;

    struct Impl;

private:
    std::unique_ptr<Impl> d_;
};

// A desktop whose pointer speed cannot be set: the first attempt says so once.
class NoPointerSpeed final : public PointerSpeedControl {
public:
    std::optional<int> get() override { return std::nullopt; }
    bool set(int speed) override;
    void restore() override {}

private:
    std::atomic<bool> told_{false};
};

// A control whose desktop answers through other processes (gsettings, KWin over the bus), kept
// off the caller's thread: get() asks the desktop once and then answers from what was last read or
// set; set() is done by a thread of its own, a newer speed replacing one not yet set; restore()
// waits for that thread, then puts back what the desktop had. A desktop that never answers
// costs the caller (the window's thread, at every send) nothing.
class BackgroundPointerSpeed final : public PointerSpeedControl {
public:
    explicit BackgroundPointerSpeed(std::unique_ptr<PointerSpeedControl> inner);
    ~BackgroundPointerSpeed() override;
    std::optional<int> get() override;
    bool set(int speed) override;
    void restore() override;

private:
    void run();
    void stopWorker();
    bool quitting();

    std::unique_ptr<PointerSpeedControl> inner_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool asked_ = false;         // get() asked the desktop
    std::optional<int> known_;   // what it said, or what was last set
    std::optional<int> pending_; // a speed to set
    bool quit_ = false;
    std::thread worker_;
};

// The control for a desktop (X11: the display's own; the others in the background).
std::unique_ptr<PointerSpeedControl> makePointerSpeed(PointerDesktop desktop,
                                                      std::string display = {});

} // namespace rivelo::platform
