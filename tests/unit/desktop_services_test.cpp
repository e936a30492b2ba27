// The desktop's own services: which desktop keeps the pointer speed, GNOME's speed text, and the
// D-Bus paths (logind's LockSession, KWin's pointer devices) against services of the test's own
// on a private bus.
#include "platform/shell/desktop_services.h"
#include "platform/shell/linux_host_shell.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace rivelo {
namespace {

using platform::PointerDesktop;

// The session type decides first, and the Wayland display counts only when the type is empty. The
// desktop's name is then compared as whole entries of a colon-separated list, in either case:
// "ubuntu:GNOME" and "gnome" match, "GNOMEish" does not.
TEST(DesktopServices, WhichDesktopKeepsThePointerSpeed) {
    struct Case {
        const char* type;
        const char* wayland;
        const char* desktop;
        PointerDesktop expected;
    };
    const Case cases[] = {
        {"x11", "", "GNOME", PointerDesktop::X11},
        {"x11", "wayland-0", "KDE", PointerDesktop::X11}, // the session type decides
        {"", "", "", PointerDesktop::X11},
        {"wayland", "wayland-0", "GNOME", PointerDesktop::Gnome},
        {"wayland", "wayland-0", "ubuntu:GNOME", PointerDesktop::Gnome},
        {"wayland", "", "gnome", PointerDesktop::Gnome},
        {"", "wayland-1", "Budgie:GNOME", PointerDesktop::Gnome},
        {"wayland", "wayland-0", "KDE", PointerDesktop::Kde},
        {"wayland", "wayland-0", "sway", PointerDesktop::None},
        {"wayland", "wayland-0", "", PointerDesktop::None},
        {"wayland", "wayland-0", "GNOMEish", PointerDesktop::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::pointerDesktopFor(c.type, c.wayland, c.desktop), c.expected)
            << c.type << " " << c.wayland << " " << c.desktop;
    }
}

TEST(DesktopServices, GnomeSpeedText) {
    // The text is (speed - 10) / 10, so 5 gives -0.5 and 11 gives 0.1. Speeds outside 1 to 20 are
    // first brought to the nearer end: 0 reads as 1 and 25 as 20.
    const std::pair<int, const char*> rows[] = {{1, "-0.9"}, {5, "-0.5"}, {10, "0.0"}, {11, "0.1"},
                                                {20, "1.0"}, {0, "-0.9"}, {25, "1.0"}};
    for (const auto& [speed, text] : rows) {
        EXPECT_EQ(platform::gnomeSpeedText(speed), text) << speed;
    }
    // Each valid speed must survive the way to text and back, or reading the setting after writing
    // it would show another speed.
    for (int s = 1; s <= 20; ++s) {
        EXPECT_EQ(platform::speedFromGnomeText(platform::gnomeSpeedText(s)), s);
    }
    // Reading is 10 + 10 * value, rounded and kept within 1 to 20: 0.25 gives 12.5 and so 13,
    // -0.33 gives 6.7 and so 7, and 3.5 ends at 20. A leading "double " is accepted; trailing text
    // and nan are refused.
    const std::pair<const char*, std::optional<int>> read[] = {
        {"0.0\n", 10},         {"-1.0\n", 1},
        {"1\n", 20},           {"double 0.25\n", 13},
        {"-0.33\n", 7},        {"3.5\n", 20},
        {"", std::nullopt},    {"nan\n", std::nullopt},
        {"x\n", std::nullopt}, {"0.5 extra", std::nullopt},
    };
    for (const auto& [text, speed] : read) {
        EXPECT_EQ(platform::speedFromGnomeText(text), speed) << text;
    }
}

// A message bus of the test's own: a dbus-daemon with the session configuration (where anyone
// may own any name, so the test stands in for logind and KWin).
class PrivateBus {
public:
    // Starts the daemon as a child and learns its address through a pipe. If the pipe or the
    // program is not to be had, address() stays empty, which the tests take as the sign to skip.
    PrivateBus() : dir_() {
        int out[2];
        if (::pipe(out) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            // With unix:dir= the daemon makes its socket inside the temporary folder under a name
            // of its own choice, so the real address is known only once it has been printed.
            const std::string address = "--address=unix:dir=" + dir_.path().string();
            ::execlp("dbus-daemon", "dbus-daemon", "--session", address.c_str(), "--nofork",
                     "--print-address=1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char buf[512];
        std::string line;
        ssize_t n = 0;
        // One read may bring part of the line, so it goes on until the newline. If the daemon
        // cannot be started, the child's exit closes the last write end, read returns 0 and the
        // loop ends.
        while (line.find('\n') == std::string::npos && (n = ::read(out[0], buf, sizeof buf)) > 0) {
            line.append(buf, static_cast<std::size_t>(n));
        }
        ::close(out[0]);
        address_ = line.substr(0, line.find('\n'));
    }
    // Waiting for the child leaves no zombie, and it happens before dir_ is removed, since members
    // are destroyed after this body.
    ~PrivateBus() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    test::TempDir dir_;
    // Stays at -1 when the pipe fails and becomes -1 when fork fails. The destructor tests for > 0
    // because kill(-1, ...) would signal every process the user may signal.
    pid_t pid_ = -1;
    std::string address_;
};

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // The old value is copied into a string, since the pointer from getenv need not stay valid
        // after setenv.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    // Objects for the same variable must end in reverse order of their making, which local scopes
    // ensure; each puts back the value it found.
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name has to outlive the object; the tests pass literals.
    const char* name_;
    // Empty when the variable was not set at all, which is different from set to "": the
    // destructor then unsets it.
    std::optional<std::string> old_;
};

// A service on the private bus, run by a thread of its own until the object goes.
class FakeService {
public:
    // Connects and claims the name on the test's thread, before run() starts. Without
    // set_bus_client the connection would skip the Hello call that a message bus demands before it
    // accepts names. A failure shows in ok().
    FakeService(const std::string& address, const char* name) {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        ok_ = sd_bus_start(bus_) >= 0 && sd_bus_request_name(bus_, name, 0) >= 0;
    }
    // The thread is joined first because an sd-bus connection must not be used by two threads at
    // once; after that the slots and the bus can be released here.
    ~FakeService() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        for (auto* s : slots_) {
            sd_bus_slot_unref(s);
        }
        sd_bus_flush_close_unref(bus_);
    }
    bool ok() const { return ok_; }
    // To be called before run(), while the test's thread still has the connection to itself. A
    // failure sticks in ok_, so one check after several calls is enough. The data is not copied
    // and must outlive the service.
    void add(const char* path, const char* interface, const sd_bus_vtable* vtable, void* data) {
        sd_bus_slot* slot = nullptr;
        ok_ = ok_ && sd_bus_add_object_vtable(bus_, &slot, path, interface, vtable, data) >= 0;
        slots_.push_back(slot);
    }
    void run() {
        thread_ = std::thread([this] {
            while (!stop_) {
                // A positive result means that something was handled and more may be queued, so
                // the wait comes only when nothing is left to do.
                if (sd_bus_process(bus_, nullptr) > 0) {
                    continue;
                }
                // The limit is in microseconds: at most 50 ms pass before the loop looks at stop_
                // again, which bounds the wait in the destructor.
                sd_bus_wait(bus_, 50'000);
            }
        });
    }

private:
    sd_bus* bus_ = nullptr;
    bool ok_ = false;
    std::vector<sd_bus_slot*> slots_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Filled by the service's thread and read by the test's, so both take mu around locked.
struct Logind {
    std::mutex mu;
    std::vector<std::string> locked;
};

// Runs on the service's thread. A negative return makes sd-bus answer the caller with an error.
// The id belongs to the message, so it is copied into the list.
int onLockSession(sd_bus_message* m, void* data, sd_bus_error*) {
    const char* id = nullptr;
    if (sd_bus_message_read(m, "s", &id) < 0) {
        return -EINVAL;
    }
    auto* logind = static_cast<Logind*>(data);
    std::lock_guard lock(logind->mu);
    logind->locked.emplace_back(id);
    return sd_bus_reply_method_return(m, "");
}

// The signatures say one string in and nothing out, which the handler's read and its empty reply
// have to match. The unprivileged flag lets an ordinary caller through.
const sd_bus_vtable kLogindVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("LockSession", "s", "", onLockSession, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

TEST(DesktopServices, LockSessionThroughLogind) {
    PrivateBus bus;
    if (bus.address().empty()) {
        GTEST_SKIP() << "dbus-daemon cannot run here";
    }
    // Leads libsystemd's system bus to the private one, so the computer's real logind is not asked
    // and the screen running the test is not locked.
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    ScopedEnv session("XDG_SESSION_ID", "c7");
    std::string error;
    // No logind on the bus: refused, with the reason.
    EXPECT_FALSE(platform::lockSessionThroughLogind(&error));
    EXPECT_NE(error.find("LockSession"), std::string::npos) << error;

    Logind logind;
    // Made only now, after the refusal has been checked. logind is declared before it and so
    // outlives the thread that writes to it.
    FakeService service(bus.address(), "org.freedesktop.login1");
    service.add("/org/freedesktop/login1", "org.freedesktop.login1.Manager", kLogindVtable,
                &logind);
    ASSERT_TRUE(service.ok());
    service.run();
    ASSERT_TRUE(platform::lockSessionThroughLogind(&error)) << error;
    {
        std::lock_guard lock(logind.mu);
        EXPECT_EQ(logind.locked, std::vector<std::string>{"c7"});
    }

    // The shell asks logind first; the desktop's tools only when logind cannot.
    test::TempDir dir;
    platform::ShellTools tools;
    // The fallback tool is a touch, so the presence of its file tells whether it ran.
    // logindLockFirst puts the D-Bus call ahead of it.
    tools.roles = {{.role = "lock",
                    .purpose = "lock the session",
                    .tried = {{"touch", dir.file("tool-locked")}},
                    .launchers = true,
                    .logindLockFirst = true}};
    platform::LinuxHostShell shell(tools, ":0");
    shell.startProgram("lock");
    EXPECT_FALSE(std::filesystem::exists(dir.file("tool-locked")));
    {
        std::lock_guard lock(logind.mu);
        // Two requests in all: the direct call above and the one made by the shell.
        EXPECT_EQ(logind.locked.size(), 2U);
    }
    // Covers the same variable a second time with a socket path nobody listens on. logind is then
    // out of reach, and the shell has to turn to the tool.
    ScopedEnv elsewhere("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.file("no-bus"));
    shell.startProgram("lock");
    EXPECT_TRUE(std::filesystem::exists(dir.file("tool-locked")));
}

// A desktop's screen saver: GetActive answers whether the screen is locked.
int onGetActive(sd_bus_message* m, void* data, sd_bus_error*) {
    // A "b" is passed to sd-bus as an int, so the atomic flag is loaded and converted before it
    // goes into the variable arguments.
    return sd_bus_reply_method_return(
        m, "b", static_cast<int>(static_cast<std::atomic<bool>*>(data)->load()));
}
const sd_bus_vtable kScreenSaverVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetActive", "", "b", onGetActive, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

TEST(DesktopServices, ALockToolThatFailsOnALockedScreenStillLocked) {
    PrivateBus bus;
    if (bus.address().empty()) {
        GTEST_SKIP() << "dbus-daemon cannot run here";
    }
    test::TempDir dir;
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.address());
    // With the system bus out of reach logind cannot take the lock, so the role comes to its tool,
    // "false", which exits with an error.
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + dir.file("no-bus"));
    platform::ShellTools tools;
    // A tool that locks the screen and ends with an error, as some do.
    tools.roles = {{.role = "lock",
                    .purpose = "lock the session",
                    .tried = {{"false"}},
                    .launchers = true,
                    .logindLockFirst = true,
                    .doneWhenLocked = true}};
    platform::LinuxHostShell shell(tools, ":0");

    // No screen saver tells: the failure is said.
    EXPECT_FALSE(platform::sessionLocked());
    // Stderr is captured around this one call, so the text belongs to the failed lock and not to
    // what ran before.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(shell.startProgram("lock"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot lock the session"),
              std::string::npos);

    // Each name is tried alone, since the service of one round is gone before the next begins. An
    // answer from either one must do.
    const std::pair<const char*, const char*> savers[] = {
        {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
        {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"}};
    for (const auto& [name, path] : savers) {
        SCOPED_TRACE(name);
        // Declared before the service and therefore destroyed after its thread has ended.
        std::atomic<bool> locked{false}; // read by the service's thread
        FakeService saver(bus.address(), name);
        saver.add(path, name, kScreenSaverVtable, &locked);
        ASSERT_TRUE(saver.ok());
        saver.run();
        // A screen saver that answers "not locked" must not count as a lock; its mere presence on
        // the bus proves nothing.
        EXPECT_FALSE(platform::sessionLocked());
        locked = true;
        EXPECT_TRUE(platform::sessionLocked());
        testing::internal::CaptureStderr();
        // The same failing tool now counts as success, because the screen is locked when it ends,
        // and nothing may be printed.
        EXPECT_TRUE(shell.startProgram("lock"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// KWin's input devices: a manager listing them, and each device's pointer flag and acceleration.
// The service's thread reads and writes the acceleration while the test reads it.
struct KwinDevice {
    int pointer = 0; // sd-bus booleans are ints
    std::atomic<double> accel{0};
};
struct Kwin {
    // A map's elements do not move, so the addresses handed to the service stay valid while kwin
    // lives.
    std::map<std::string, KwinDevice> devices;
    std::vector<std::string> names;
};

int getNames(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* data,
             sd_bus_error*) {
    auto* kwin = static_cast<Kwin*>(data);
    // Writes an array of strings piece by piece. r carries the first error through the loop, so
    // later appends are skipped and the error is returned.
    int r = sd_bus_message_open_container(reply, 'a', "s");
    for (const auto& n : kwin->names) {
        r = r < 0 ? r : sd_bus_message_append(reply, "s", n.c_str());
    }
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

int getAccel(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* data,
             sd_bus_error*) {
    return sd_bus_message_append(reply, "d", static_cast<KwinDevice*>(data)->accel.load());
}

int setAccel(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* data,
             sd_bus_error*) {
    double v = 0;
    const int r = sd_bus_message_read(value, "d", &v);
    static_cast<KwinDevice*>(data)->accel = v;
    return r;
}

const sd_bus_vtable kManagerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("devicesSysNames", "as", getNames, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_VTABLE_END};
// Without a getter, sd-bus reads the pointer flag itself as an int at the given offset of the
// KwinDevice. The acceleration has offset 0, so its two handlers receive the device itself.
const sd_bus_vtable kDeviceVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("pointer", "b", nullptr, offsetof(KwinDevice, pointer),
                    SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_WRITABLE_PROPERTY("pointerAcceleration", "d", getAccel, setAccel, 0,
                             SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END};

TEST(DesktopServices, KwinPointerSpeedSetAndPutBack) {
    PrivateBus bus;
    if (bus.address().empty()) {
        GTEST_SKIP() << "dbus-daemon cannot run here";
    }
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.address());
    platform::KwinPointerSpeed speed;
    EXPECT_EQ(speed.get(), std::nullopt); // no KWin yet
    EXPECT_FALSE(speed.set(12));

    Kwin kwin;
    // The order matters: event3 comes first and is the device whose speed get() reports.
    kwin.names = {"event3", "event4", "event5"};
    for (const auto& [name, pointer, accel] :
         {std::tuple{"event3", 1, -0.5}, {"event4", 0, 0.7}, {"event5", 1, 0.2}}) {
        kwin.devices[name].pointer = pointer; // event4, a keyboard, is left alone
        kwin.devices[name].accel = accel;
    }
    FakeService service(bus.address(), "org.kde.KWin");
    service.add("/org/kde/KWin/InputDevice", "org.kde.KWin.InputDeviceManager", kManagerVtable,
                &kwin);
    for (auto& [name, device] : kwin.devices) {
        service.add(("/org/kde/KWin/InputDevice/" + name).c_str(), "org.kde.KWin.InputDevice",
                    kDeviceVtable, &device);
    }
    ASSERT_TRUE(service.ok());
    service.run();

    // The reading is 10 + 10 * -0.5 = 5. event5, at 0.2, would have given 12.
    EXPECT_EQ(speed.get(), 5); // the first pointer's -0.5
    // 0 lies outside 1 to 20 and is refused rather than brought to the nearest speed, unlike in
    // gnomeSpeedText.
    EXPECT_FALSE(speed.set(0));
    ASSERT_TRUE(speed.set(15));
    // 15 becomes (15 - 10) / 10 = 0.5 on both pointers.
    EXPECT_DOUBLE_EQ(kwin.devices["event3"].accel, 0.5);
    EXPECT_DOUBLE_EQ(kwin.devices["event5"].accel, 0.5);
    EXPECT_DOUBLE_EQ(kwin.devices["event4"].accel, 0.7);
    // A second set, so that restore() has to go back past 0.5 to each pointer's own first value,
    // not to the value before the last set.
    ASSERT_TRUE(speed.set(20));
    EXPECT_EQ(speed.get(), 20);
    speed.restore(); // what the desktop had before the first set
    EXPECT_DOUBLE_EQ(kwin.devices["event3"].accel, -0.5);
    EXPECT_DOUBLE_EQ(kwin.devices["event5"].accel, 0.2);
}

TEST(DesktopServices, KwinWithNoPointerDeviceSaysSoOnce) {
    PrivateBus bus;
    if (bus.address().empty()) {
        GTEST_SKIP() << "dbus-daemon cannot run here";
    }
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", bus.address());
    Kwin kwin;
    // KWin answers here, but its one device is no pointer; this differs from the case with no KWin
    // on the bus.
    kwin.names = {"event4"};
    kwin.devices["event4"].pointer = 0; // a keyboard only
    kwin.devices["event4"].accel = 0.7;
    FakeService service(bus.address(), "org.kde.KWin");
    service.add("/org/kde/KWin/InputDevice", "org.kde.KWin.InputDeviceManager", kManagerVtable,
                &kwin);
    service.add("/org/kde/KWin/InputDevice/event4", "org.kde.KWin.InputDevice", kDeviceVtable,
                &kwin.devices["event4"]);
    ASSERT_TRUE(service.ok());
    service.run();

    platform::KwinPointerSpeed speed;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(speed.set(12));
    EXPECT_FALSE(speed.set(15));
    // The whole output is compared, so a second message from the second call would fail the test.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "rivelo: KWin offers no pointer device; the pointer speed is left as it is\n");
    EXPECT_EQ(speed.get(), std::nullopt);
    EXPECT_DOUBLE_EQ(kwin.devices["event4"].accel, 0.7);
}

TEST(DesktopServices, GnomePointerSpeedThroughGsettings) {
    // A gsettings of the test's own that keeps the one key in a file.
    test::TempDir dir;
    const std::string value = dir.file("speed");
    test::writeFile(value, "-0.25\n");
    // The script refuses any other schema or key, so a wrong argument shows up as a failed call.
    // get prints the file and set overwrites it with the fourth argument.
    test::writeFile(dir.file("gsettings"),
                    "#!/bin/sh\n"
                    "[ \"$2 $3\" = \"org.gnome.desktop.peripherals.mouse speed\" ] || exit 1\n"
                    "case \"$1\" in\n"
                    "get) cat '" +
                        value +
                        "' ;;\n"
                        "set) echo \"$4\" >'" +
                        value +
                        "' ;;\n"
                        "*) exit 1 ;;\n"
                        "esac\n");
    // The script needs its execute bit, or the search through PATH would not run it.
    std::filesystem::permissions(dir.file("gsettings"), std::filesystem::perms::owner_all);
    // The test's folder comes first and hides a real gsettings; the system folders stay because
    // the script needs cat.
    ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");

    platform::GnomePointerSpeed speed;
    EXPECT_EQ(speed.get(), 8); // -0.25
    // 21 is refused without a write; the next check would not show it, but the return value does.
    EXPECT_FALSE(speed.set(21));
    ASSERT_TRUE(speed.set(15));
    EXPECT_EQ(test::readFile(value), "0.5\n");
    ASSERT_TRUE(speed.set(1));
    EXPECT_EQ(test::readFile(value), "-0.9\n");
    speed.restore(); // the text gsettings printed before the first set
    EXPECT_EQ(test::readFile(value), "-0.25\n");

    // Without the tool nothing is set.
    ScopedEnv none("PATH", dir.file("nothing-here"));
    // A new object, so nothing remembered from the working tool can answer for the missing one.
    platform::GnomePointerSpeed absent;
    EXPECT_EQ(absent.get(), std::nullopt);
    EXPECT_FALSE(absent.set(10));
}

// A desktop whose tool takes its time: the caller never waits for a set, the latest speed asked
// for is the one set, and restore() puts back what the desktop had after the last set.
TEST(DesktopServices, BackgroundPointerSpeedNeverMakesTheCallerWait) {
    struct SlowControl final : platform::PointerSpeedControl {
        std::mutex mu;
        std::condition_variable cv;
        bool open = false; // the desktop answers once the test opens it
        std::vector<std::string> calls;
        std::optional<int> get() override {
            std::lock_guard lock(mu);
            calls.push_back("get");
            return 10;
        }
        bool set(int speed) override {
            std::unique_lock lock(mu);
            // The wait gives mu up while it sleeps, so the test can take it to set open. Until
            // then a set hangs, as with a desktop that does not answer.
            cv.wait(lock, [this] { return open; });
            calls.push_back("set " + std::to_string(speed));
            return true;
        }
        void restore() override {
            std::lock_guard lock(mu);
            calls.push_back("restore");
        }
    };
    auto owned = std::make_unique<SlowControl>();
    // speed takes over the object, and this reference keeps it in reach; it is valid as long as
    // speed lives.
    SlowControl& slow = *owned;
    platform::BackgroundPointerSpeed speed(std::move(owned));
    EXPECT_EQ(speed.get(), 10);
    EXPECT_EQ(speed.get(), 10); // asked once
    EXPECT_TRUE(speed.set(5));  // the desktop does not answer: the call returns all the same
    EXPECT_TRUE(speed.set(7));
    EXPECT_TRUE(speed.set(9));
    // The range is checked in the call itself, so a bad speed is refused at once and does not
    // displace the waiting 9.
    EXPECT_FALSE(speed.set(0));
    // Gives the speed last asked for, although the desktop has not taken it yet; going to the
    // desktop would return 10.
    EXPECT_EQ(speed.get(), 9);
    {
        std::lock_guard lock(slow.mu);
        slow.open = true;
    }
    slow.cv.notify_all();
    // Has to return only after the waiting set and the restore are done, since the list of calls
    // is checked right away.
    speed.restore();
    // Declared after speed and so released before speed is destroyed; work still to be finished
    // there could take mu.
    std::lock_guard lock(slow.mu);
    // Three calls if the worker first wakes to the 9: get, set 9, restore. Four if it had already
    // taken 5 or 7 and was held in that set. The check also guards the size() - 2 index below.
    ASSERT_GE(slow.calls.size(), 3u);
    EXPECT_EQ(slow.calls.front(), "get");
    EXPECT_EQ(slow.calls[slow.calls.size() - 2], "set 9") << "the latest speed is the one set";
    EXPECT_EQ(slow.calls.back(), "restore");
    EXPECT_LE(slow.calls.size(), 4u) << "a set not yet done is replaced by a newer one";
}

// The two calls ask for different speeds, yet the exact comparison allows the message once. Both
// still return false, so the caller learns of each failure.
TEST(DesktopServices, NoPointerSpeedSaysSoOnce) {
    platform::NoPointerSpeed none;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(none.set(10));
    EXPECT_FALSE(none.set(12));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "rivelo: the pointer speed cannot be set on this desktop; it is left as it "
                    "is\n");
    EXPECT_EQ(none.get(), std::nullopt);
}

} // namespace
} // namespace rivelo
