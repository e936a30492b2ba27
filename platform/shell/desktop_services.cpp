/*
 * Asks D-Bus services to lock the session or tell whether it is locked, and sets the desktop's
 * pointer speed through whichever interface the desktop offers. makePointerSpeed() picks the
 * control: X11, gsettings for GNOME, KWin's input devices for KDE, or one that declines. The GNOME
 * and KDE controls read what the desktop had before their first write and put it back in
 * restore(). Both are wrapped in BackgroundPointerSpeed, whose worker thread makes the slow calls
 * so that set() need not wait; known_, pending_ and quit_ pass between the threads under its
 * mutex.
 */
#include "platform/shell/desktop_services.h"

#include "platform/shell/spawn.h"

#include <systemd/sd-bus.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace rivelo::platform {
namespace {

// In microseconds, so a service that does not answer holds a method call for two seconds at most.
constexpr std::uint64_t kBusTimeoutUs = 2'000'000;
constexpr std::chrono::milliseconds kToolWait{3000};
constexpr const char* kGnomeSchema = "org.gnome.desktop.peripherals.mouse";
constexpr const char* kKwin = "org.kde.KWin";
constexpr const char* kKwinDevices = "/org/kde/KWin/InputDevice";
constexpr const char* kKwinManager = "org.kde.KWin.InputDeviceManager";
constexpr const char* kKwinDevice = "org.kde.KWin.InputDevice";

std::string_view env(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? std::string_view(v) : std::string_view();
}

// One bus connection, closed when it goes.
struct Bus {
    sd_bus* bus = nullptr;
    // Reused from call to call, so it has to be cleared after a failure before it is handed to
    // sd-bus again.
    sd_bus_error error = SD_BUS_ERROR_NULL;
    ~Bus() {
        sd_bus_error_free(&error);
        sd_bus_flush_close_unref(bus);
    }
    bool open(bool system, std::string* why) {
        const int r = system ? sd_bus_open_system(&bus) : sd_bus_open_user(&bus);
        if (r < 0) {
            bus = nullptr;
            *why = std::string(system ? "no system bus: " : "no session bus: ") + std::strerror(-r);
            return false;
        }
        sd_bus_set_method_call_timeout(bus, kBusTimeoutUs);
        return true;
    }
    // The bus's reason for the last failed call.
    std::string failure(int r) {
        // The text is copied before the error that owns it is freed. A call that failed without a
        // bus message is described by its negative errno value r.
        std::string s = error.message != nullptr ? error.message : std::strerror(-r);
        sd_bus_error_free(&error);
        error = SD_BUS_ERROR_NULL;
        return s;
    }
};

} // namespace

bool lockSessionThroughLogind(std::string* error) {
    std::string why;
    Bus b;
    if (!b.open(true, &why)) {
        *error = why;
        return false;
    }
    const std::string session(env("XDG_SESSION_ID"));
    sd_bus_message* reply = nullptr;
    const int r = sd_bus_call_method(b.bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                                     "org.freedesktop.login1.Manager", "LockSession", &b.error,
                                     &reply, "s", session.c_str());
    sd_bus_message_unref(reply);
    if (r < 0) {
        *error = "logind LockSession: " + b.failure(r);
        return false;
    }
    return true;
}

// Asks the screen savers on the session bus first and logind's LockedHint only if neither answers.
// Where nothing can be found out the session counts as unlocked.
bool sessionLocked() {
    std::string why;
    {
        Bus b;
        if (b.open(false, &why)) {
            static constexpr const char* kSavers[][2] = {
                {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
                {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"}};
            for (const auto& [name, path] : kSavers) {
                sd_bus_message* reply = nullptr;
                // sd-bus stores a D-Bus boolean in an int, so a bool here would be overrun.
                int active = 0;
                const bool answered = sd_bus_call_method(b.bus, name, path, name, "GetActive",
                                                         &b.error, &reply, "") >= 0 &&
                                      sd_bus_message_read(reply, "b", &active) >= 0;
                sd_bus_message_unref(reply);
                // Called for its side effect: it clears the error for the next call, and the text
                // is dropped.
                b.failure(0);
                // The first service that answers decides, even when it says unlocked.
                if (answered) {
                    return active != 0;
                }
            }
        }
    }
    Bus b;
    if (!b.open(true, &why)) {
        return false;
    }
    const std::string session(env("XDG_SESSION_ID"));
    sd_bus_message* reply = nullptr;
    const char* path = nullptr;
    int locked = 0;
    const bool found =
        !session.empty() &&
        sd_bus_call_method(b.bus, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "GetSession", &b.error, &reply, "s",
                           session.c_str()) >= 0 &&
        sd_bus_message_read(reply, "o", &path) >= 0 &&
        sd_bus_get_property_trivial(b.bus, "org.freedesktop.login1", path,
                                    "org.freedesktop.login1.Session", "LockedHint", &b.error, 'b',
                                    &locked) >= 0;
    // path points into reply, so the message is released only after the property has been read.
    sd_bus_message_unref(reply);
    return found && locked != 0;
}

PointerDesktop pointerDesktopFor(const DesktopSession& session) {
    // Tested before the desktop, so a GNOME or KDE session running on X11 is set through the X
    // server.
    if (!session.wayland) {
        return PointerDesktop::X11;
    }
    if (session.gnomeSettings()) {
        return PointerDesktop::Gnome;
    }
    return session.kde() ? PointerDesktop::Kde : PointerDesktop::None;
}

PointerDesktop pointerDesktopFor(std::string_view sessionType, std::string_view waylandDisplay,
                                 std::string_view currentDesktop) {
    DesktopFacts facts;
    facts.sessionType = sessionType;
    facts.waylandDisplay = !waylandDisplay.empty();
    facts.currentDesktop = currentDesktop;
    return pointerDesktopFor(desktopSessionOf(facts));
}

std::string gnomeSpeedText(int speed) {
    // The neutral 0 and steps of 0.1, written without the locale (a comma would not parse).
    char buf[32];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, accelSpeedForSpeed(speed),
                                         std::chars_format::fixed, 1);
    return ec == std::errc() ? std::string(buf, end) : std::string("0.0");
}

std::optional<int> speedFromGnomeText(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    // gsettings prints a double as GVariant text: "0.0", "-0.25", "1.0"; an integer-looking
    // value may carry a type prefix ("double 0").
    if (const auto space = text.rfind(' '); space != std::string_view::npos) {
        // For "double 0" and a newline, the loop above leaves "double 0", the last space is at
        // index 6, and "0" remains to parse.
        text.remove_prefix(space + 1);
    }
    double v = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be a number: "0,5" stops at the comma after one character and is
    // rejected. from_chars also accepts "inf" and "nan", which isfinite() turns away.
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() ||
        !std::isfinite(v)) {
        return std::nullopt;
    }
    return speedForAccelSpeed(v);
}

std::optional<int> GnomePointerSpeed::get() {
    std::string out;
    std::string error;
    if (runTool({"gsettings", "get", kGnomeSchema, "speed"}, kToolWait, &error, &out) !=
        RunOutcome::Succeeded) {
        return std::nullopt;
    }
    return speedFromGnomeText(out);
}

bool GnomePointerSpeed::set(int speed) {
    if (speed < 1 || speed > 20) {
        return false;
    }
    std::lock_guard lock(mu_);
    std::string error;
    // The desktop's own value is read before the first write, and without a readable one nothing
    // is written, because restore() would have nothing to put back.
    if (!saved_) {
        std::string out;
        if (runTool({"gsettings", "get", kGnomeSchema, "speed"}, kToolWait, &error, &out) !=
                RunOutcome::Succeeded ||
            !speedFromGnomeText(out)) {
            if (!told_) {
                told_ = true;
                std::fprintf(stderr, "rivelo: cannot read the desktop's pointer speed (%s)\n",
                             error.empty() ? "gsettings" : error.c_str());
            }
            return false;
        }
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        // Kept as the text gsettings printed, not as a speed from 1 to 20, so a value such as
        // -0.25 comes back exactly.
        saved_ = out;
    }
    if (runTool({"gsettings", "set", kGnomeSchema, "speed", gnomeSpeedText(speed)}, kToolWait,
                &error) != RunOutcome::Succeeded) {
        if (!told_) {
            told_ = true;
            std::fprintf(stderr, "rivelo: cannot set the desktop's pointer speed (%s)\n",
                         error.c_str());
        }
        return false;
    }
    return true;
}

void GnomePointerSpeed::restore() {
    std::lock_guard lock(mu_);
    if (!saved_) {
        return;
    }
    std::string error;
    if (runTool({"gsettings", "set", kGnomeSchema, "speed", *saved_}, kToolWait, &error) !=
        RunOutcome::Succeeded) {
        std::fprintf(stderr, "rivelo: cannot put back the desktop's pointer speed (%s)\n",
                     error.c_str());
    }
    // The next set() reads the desktop's value anew, and a second restore() does nothing.
    saved_.reset();
}

struct KwinPointerSpeed::Impl {
    std::mutex mu;
    bool told = false; // a failure is said once
    bool saved = false;
    std::vector<std::pair<std::string, double>> savedAccel; // object path, acceleration

    // Said once: no pointer device to set the speed on (listed: KWin answered with none), or KWin
    // could not be asked (why).
    void sayNoDevice(bool listed, const std::string& why) {
        if (told) {
            return;
        }
        told = true;
        // An error text that mentions InputDevice is taken to mean that KWin lacks these objects,
        // which is told like an empty device list.
        if (listed || why.find("InputDevice") != std::string::npos) {
            std::fprintf(stderr, "rivelo: KWin offers no pointer device; the pointer speed is "
                                 "left as it is\n");
        } else {
            std::fprintf(stderr, "rivelo: cannot set the desktop's pointer speed (%s)\n",
                         why.c_str());
        }
    }

    // The object paths of KWin's pointer devices with their acceleration; nothing without KWin.
    std::optional<std::vector<std::pair<std::string, double>>> pointers(Bus& b, std::string* why) {
        char** names = nullptr;
        const int r = sd_bus_get_property_strv(b.bus, kKwin, kKwinDevices, kKwinManager,
                                               "devicesSysNames", &b.error, &names);
        if (r < 0) {
            *why = b.failure(r);
            return std::nullopt;
        }
        std::vector<std::pair<std::string, double>> out;
        // sd-bus hands over the array and its strings, so both are freed here. A device named
        // event5 gives the path /org/kde/KWin/InputDevice/event5.
        for (char** n = names; n != nullptr && *n != nullptr; ++n) {
            const std::string path = std::string(kKwinDevices) + "/" + *n;
            int isPointer = 0;
            double accel = 0;
            if (sd_bus_get_property_trivial(b.bus, kKwin, path.c_str(), kKwinDevice, "pointer",
                                            &b.error, 'b', &isPointer) >= 0 &&
                isPointer != 0 &&
                sd_bus_get_property_trivial(b.bus, kKwin, path.c_str(), kKwinDevice,
                                            "pointerAcceleration", &b.error, 'd', &accel) >= 0) {
                out.emplace_back(path, accel);
            }
            // A device that is no pointer or cannot be read is left out; the error is cleared so
            // that the next device starts without it.
            sd_bus_error_free(&b.error);
            b.error = SD_BUS_ERROR_NULL;
            std::free(*n);
        }
        std::free(static_cast<void*>(names));
        return out;
    }

    static bool setAccel(Bus& b, const std::string& path, double v) {
        const int r = sd_bus_set_property(b.bus, kKwin, path.c_str(), kKwinDevice,
                                          "pointerAcceleration", &b.error, "d", v);
        if (r < 0) {
            std::fprintf(stderr, "rivelo: KWin refused the pointer speed of %s (%s)\n",
                         path.c_str(), b.failure(r).c_str());
            return false;
        }
        return true;
    }
};

KwinPointerSpeed::KwinPointerSpeed() : d_(std::make_unique<Impl>()) {}
KwinPointerSpeed::~KwinPointerSpeed() = default;

std::optional<int> KwinPointerSpeed::get() {
    std::lock_guard lock(d_->mu);
    std::string why;
    Bus b;
    if (!b.open(false, &why)) {
        return std::nullopt;
    }
    const auto devices = d_->pointers(b, &why);
    if (!devices || devices->empty()) {
        d_->sayNoDevice(devices.has_value(), why);
        return std::nullopt;
    }
    // The first pointer speaks for all of them, though each may have its own acceleration.
    return speedForAccelSpeed(devices->front().second);
}

bool KwinPointerSpeed::set(int speed) {
    if (speed < 1 || speed > 20) {
        return false;
    }
    std::lock_guard lock(d_->mu);
    std::string why;
    Bus b;
    const auto devices = b.open(false, &why) ? d_->pointers(b, &why) : std::nullopt;
    if (!devices || devices->empty()) {
        d_->sayNoDevice(devices.has_value(), why);
        return false;
    }
    // Saved at the first set() alone; a later one would record the speeds set here as if they were
    // the desktop's.
    if (!d_->saved) {
        d_->saved = true;
        d_->savedAccel = *devices;
    }
    bool any = false;
    for (const auto& [path, old] : *devices) {
        // setAccel() stands left of the || so that it runs for every device even after one has
        // succeeded. One accepted device is enough for true.
        any = Impl::setAccel(b, path, accelSpeedForSpeed(speed)) || any;
    }
    return any;
}

void KwinPointerSpeed::restore() {
    std::lock_guard lock(d_->mu);
    if (!d_->saved) {
        return;
    }
    std::string why;
    Bus b;
    if (b.open(false, &why)) {
        for (const auto& [path, v] : d_->savedAccel) {
            Impl::setAccel(b, path, v);
        }
    }
    d_->saved = false;
    d_->savedAccel.clear();
}

bool NoPointerSpeed::set(int) {
    if (!told_.exchange(true)) {
        std::fprintf(stderr, "rivelo: the pointer speed cannot be set on this desktop; it is left "
                             "as it is\n");
    }
    return false;
}

BackgroundPointerSpeed::BackgroundPointerSpeed(std::unique_ptr<PointerSpeedControl> inner)
    : inner_(std::move(inner)) {}

BackgroundPointerSpeed::~BackgroundPointerSpeed() {
    stopWorker();
}

std::optional<int> BackgroundPointerSpeed::get() {
    std::unique_lock lock(mu_);
    // Marked before unlocking, so a second caller does not ask as well; until the first has its
    // answer that caller gets known_ as it stands, possibly empty.
    if (!asked_) {
        asked_ = true;
        lock.unlock();
        const std::optional<int> now = inner_->get(); // once, at the start (read ahead)
        lock.lock();
        // A set() that came in during the unlocked query is newer than its result and stays.
        if (!known_) {
            known_ = now;
        }
    }
    return known_;
}

bool BackgroundPointerSpeed::set(int speed) {
    if (speed < 1 || speed > 20) {
        return false;
    }
    {
        std::lock_guard lock(mu_);
        // get() reports the asked speed from now on, before the worker has applied it.
        known_ = speed;
        if (!quit_) {
            // One slot, not a queue: if 8 and then 12 arrive while the worker is busy with 5, it
            // goes on to 12 and 8 is skipped.
            pending_ = speed;
            if (!worker_.joinable()) {
                worker_ = std::thread([this] { run(); });
            }
        }
    }
    // quit_ stays set after restore(), so no worker is started again and later calls go through on
    // the caller's thread with the inner control's own result.
    if (quitting()) {
        return inner_->set(speed); // after restore(): the program ends, nothing is left to keep
    }
    cv_.notify_one();
    return true;
}

bool BackgroundPointerSpeed::quitting() {
    std::lock_guard lock(mu_);
    return quit_;
}

void BackgroundPointerSpeed::run() {
    std::unique_lock lock(mu_);
    for (;;) {
        cv_.wait(lock, [this] { return quit_ || pending_.has_value(); });
        // Looked at before quit_, so a speed still waiting is applied before the thread ends.
        if (!pending_) {
            return; // quit with nothing left to set
        }
        const int speed = *std::exchange(pending_, std::nullopt);
        // The inner call can take seconds, and holding mu_ through it would block get() and set().
        lock.unlock();
        inner_->set(speed);
        lock.lock();
    }
}

void BackgroundPointerSpeed::stopWorker() {
    {
        std::lock_guard lock(mu_);
        quit_ = true;
    }
    cv_.notify_one();
    // False when no worker was ever started and on a second stop, as in restore() followed by the
    // destructor. Once quit_ is set no new thread is started, so worker_ can be read without the
    // lock.
    if (worker_.joinable()) {
        worker_.join(); // the last speed asked for is set first
    }
}

void BackgroundPointerSpeed::restore() {
    // The worker goes first, or a speed still pending could land after the desktop's value was put
    // back.
    stopWorker();
    inner_->restore();
    // What the desktop has now is asked again, where the caller wants to know.
    std::lock_guard lock(mu_);
    asked_ = false;
    known_.reset();
}

std::unique_ptr<PointerSpeedControl> makePointerSpeed(PointerDesktop desktop, std::string display) {
    switch (desktop) {
    case PointerDesktop::X11:
        return std::make_unique<X11PointerSpeed>(std::move(display));
    case PointerDesktop::Gnome:
        return std::make_unique<BackgroundPointerSpeed>(std::make_unique<GnomePointerSpeed>());
    case PointerDesktop::Kde:
        return std::make_unique<BackgroundPointerSpeed>(std::make_unique<KwinPointerSpeed>());
    case PointerDesktop::None:
        break;
    }
    // Any desktop gets an object, so callers need no null test.
    return std::make_unique<NoPointerSpeed>();
}

} // namespace rivelo::platform
