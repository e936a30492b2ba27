// Under a private Xvfb: the XTest sink types a macro into a real X client, follows a change of
// keyboard layout, the recorder's keyboard grab keeps the keys typed just before its stop, the
// pointer speed set through the host shell is read back from the server, and the two work at once
// on two threads while pointer devices come and go. Google Test first: the X11 headers define None
// as a macro.
#include <gtest/gtest.h>

#include "base/console_ui_host.h"
#include "base/system_clock.h"
#include "platform/input/sinks.h"
#include "platform/input/x11_key_capture.h"
#include "platform/input/xlib_threads.h"
#include "platform/shell/linux_host_shell.h"
#include "platform/shell/pointer_speed.h"
#include "services/action_executor.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace rivelo {
namespace {

using namespace std::chrono_literals;

// A private X server for the test: Xvfb picks a free display number and reports it on a pipe.
class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "no pipe";
            return;
        }
        fcntl(fds[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(fds[1]);
        const char* argv[] = {"Xvfb",       "-displayfd", fd.c_str(), "-screen",  "0",
                              "640x480x24", "-nolisten",  "tcp",      "-noreset", nullptr};
        const int rc =
            posix_spawnp(&pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv), environ);
        close(fds[1]);
        if (rc != 0) {
            pid_ = -1;
            error_ = std::string("Xvfb: ") + std::strerror(rc);
            close(fds[0]);
            return;
        }
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
            if (poll(&p, 1, 100) > 0) {
                char buf[16];
                const auto n = read(fds[0], buf, sizeof buf);
                if (n <= 0) {
                    break;
                }
                number.append(buf, static_cast<std::size_t>(n));
            }
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            error_ = "Xvfb did not start";
            return;
        }
        display_ = ":" + number.substr(0, number.find('\n'));
    }
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    bool ok() const { return !display_.empty(); }
    const std::string& display() const { return display_; }
    const std::string& error() const { return error_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
};

// A window that takes the keyboard focus and the pointer, and writes down what it receives:
// typed characters, "<Bn>" for button presses.
class Client {
public:
    explicit Client(const std::string& display) {
        platform::initXlibThreads();
        dpy_ = XOpenDisplay(display.c_str());
        if (dpy_ == nullptr) {
            return;
        }
        const int screen = DefaultScreen(dpy_);
        win_ = XCreateSimpleWindow(dpy_, RootWindow(dpy_, screen), 0, 0, 300, 200, 0,
                                   BlackPixel(dpy_, screen), WhitePixel(dpy_, screen));
        XSelectInput(dpy_, win_, KeyPressMask | ButtonPressMask | StructureNotifyMask);
        XMapWindow(dpy_, win_);
        for (XEvent ev;;) {
            XNextEvent(dpy_, &ev);
            if (ev.type == MapNotify) {
                break;
            }
        }
        XSetInputFocus(dpy_, win_, RevertToParent, CurrentTime);
        XWarpPointer(dpy_, None, win_, 0, 0, 0, 0, 100, 100);
        XSync(dpy_, False);
    }
    ~Client() {
        if (dpy_ != nullptr) {
            XCloseDisplay(dpy_);
        }
    }
    Display* dpy() const { return dpy_; }

    // What arrived until `expected` characters were seen or 5 s passed.
    std::string received(std::size_t expected) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (text_.size() < expected && std::chrono::steady_clock::now() < end) {
            while (XPending(dpy_) > 0) {
                XEvent ev;
                XNextEvent(dpy_, &ev);
                if (ev.type == MappingNotify) {
                    XRefreshKeyboardMapping(&ev.xmapping);
                } else if (ev.type == KeyPress) {
                    char buf[8];
                    KeySym sym = NoSymbol;
                    const int n = XLookupString(&ev.xkey, buf, sizeof buf, &sym, nullptr);
                    text_.append(buf, static_cast<std::size_t>(n));
                } else if (ev.type == ButtonPress) {
                    text_ += "<B" + std::to_string(ev.xbutton.button) + ">";
                }
            }
            usleep(2000);
        }
        return text_;
    }

private:
    Display* dpy_ = nullptr;
    Window win_ = 0;
    std::string text_;
};

// Plays a macro of these steps through the real executor code into the sink.
void play(InputSink& sink, const std::vector<MacroStep>& steps) {
    SettingsState settings;
    DriverState driver;
    MacroTable macros;
    ButtonEvent event;
    ConsoleUiHost ui;
    NullDeviceCommands device;
    platform::LinuxHostShell shell;
    macros.addMacro(u"typing");
    macros.modify(0, [&](MacroRecord& r) { r.setSteps(steps); });
    ActionContext ctx{settings, driver, macros, event, sink, shell, SystemClock::instance(),
                      ui,       device, ""};
    playMacro(ctx, 0);
}

std::vector<MacroStep> tap(std::uint8_t vk) {
    return {{vk, 1, 2}, {vk, 2, 2}};
}

class XvfbTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!server_.ok()) {
            GTEST_SKIP() << "no Xvfb: " << server_.error();
        }
    }
    Xvfb server_;
};

TEST_F(XvfbTest, XTestSinkTypesAMacroIntoAnXClient) {
    Client client(server_.display());
    ASSERT_NE(client.dpy(), nullptr);
    auto sink = platform::XTestSink::open(server_.display().c_str());
    ASSERT_NE(sink, nullptr);

    std::vector<MacroStep> steps = {{0x10, 1, 2}, {'H', 1, 2}, {'H', 2, 2}, {0x10, 2, 2}};
    for (const std::uint8_t vk : {std::uint8_t{'I'}, std::uint8_t{'1'}, std::uint8_t{0xBA},
                                  std::uint8_t{0x20}, std::uint8_t{0xBF}}) {
        const auto t = tap(vk);
        steps.insert(steps.end(), t.begin(), t.end());
    }
    steps.push_back({0xF0, 1, 2}); // left button
    steps.push_back({0xF0, 2, 2});
    steps.push_back({0xF1, 1, 2}); // right button
    steps.push_back({0xF1, 2, 2});
    steps.push_back({0xF2, 1, 2}); // middle button
    steps.push_back({0xF2, 2, 2});
    steps.push_back({0x0D, 1, 2});
    steps.push_back({0x0D, 2, 0});
    play(*sink, steps);
    const std::string expected = "Hi1; /<B1><B3><B2>\r";
    EXPECT_EQ(client.received(expected.size()), expected);
}

// The click that ends a recording can reach the window before the grab's thread has read the
// last keys typed (a loaded machine): those keys are still recorded, in order, and only once.
TEST_F(XvfbTest, KeysTypedJustBeforeTheCaptureStopsAreKept) {
    std::mutex mutex;
    std::vector<std::function<void()>> posted; // run by hand: the UI thread is busy meanwhile
    platform::X11KeyCapture capture(
        [&](std::function<void()> fn) {
            const std::lock_guard lock(mutex);
            posted.push_back(std::move(fn));
        },
        server_.display().c_str());
    std::string got;
    std::string why;
    ASSERT_TRUE(capture.start(
        [&](std::uint32_t message, std::uint8_t vk) {
            got += isKeyDownMessage(message) ? '+' : '-';
            got += static_cast<char>(vk);
        },
        &why))
        << why;

    Client typist(server_.display());
    ASSERT_NE(typist.dpy(), nullptr);
    Display* d = typist.dpy();
    std::string expected;
    for (const char c : std::string("rivelo")) {
        const KeyCode k = XKeysymToKeycode(d, static_cast<KeySym>(c));
        ASSERT_NE(k, 0);
        XTestFakeKeyEvent(d, k, True, CurrentTime);
        XTestFakeKeyEvent(d, k, False, CurrentTime);
        const char vk = static_cast<char>(c - 'a' + 'A');
        expected += std::string{'+', vk, '-', vk};
    }
    XSync(d, False); // the server has sent every key to the grab's connection

    capture.stop();
    EXPECT_EQ(got, expected);
    std::vector<std::function<void()>> late;
    {
        const std::lock_guard lock(mutex);
        late.swap(posted);
    }
    for (auto& fn : late) {
        fn();
    }
    EXPECT_EQ(got, expected) << "a key was delivered after the stop";
}

TEST_F(XvfbTest, TheSinkFollowsAChangeOfKeyboardLayout) {
    Client client(server_.display());
    ASSERT_NE(client.dpy(), nullptr);
    auto sink = platform::XTestSink::open(server_.display().c_str());
    ASSERT_NE(sink, nullptr);
    play(*sink, tap('Q')); // the sink reads the keymap before the change
    ASSERT_EQ(client.received(1), "q");

    // Swap the letters a and q, as a French layout does.
    Display* d = client.dpy();
    const KeyCode a = XKeysymToKeycode(d, XK_a);
    const KeyCode q = XKeysymToKeycode(d, XK_q);
    ASSERT_NE(a, 0);
    ASSERT_NE(q, 0);
    KeySym asQ[2] = {XK_q, XK_Q};
    KeySym asA[2] = {XK_a, XK_A};
    XChangeKeyboardMapping(d, a, 2, asQ, 1);
    XChangeKeyboardMapping(d, q, 2, asA, 1);
    XSync(d, False);
    usleep(100000);

    // The virtual key A types an "a" under the new layout: keys follow the layout, not the
    // physical position.
    play(*sink, tap('A'));
    play(*sink, tap('Q'));
    EXPECT_EQ(client.received(3), "qaq");
}

TEST_F(XvfbTest, PointerSpeedIsSetReadBackAndRestored) {
    Client client(server_.display());
    ASSERT_NE(client.dpy(), nullptr);
    Display* d = client.dpy();
    int num0 = 0, den0 = 0, thr0 = 0;
    XGetPointerControl(d, &num0, &den0, &thr0);

    platform::LinuxHostShell shell(platform::ShellTools::defaults(), server_.display());
    ASSERT_TRUE(shell.pointerSpeed().has_value());
    for (const int speed : {15, 3, 7}) {
        SCOPED_TRACE(speed);
        ASSERT_TRUE(shell.setPointerSpeed(speed));
        int num = 0, den = 0, thr = 0;
        XGetPointerControl(d, &num, &den, &thr);
        const auto want = platform::coreAccelerationForSpeed(speed);
        EXPECT_EQ(num, want.numerator);
        EXPECT_EQ(den, want.denominator);
        EXPECT_EQ(thr, want.threshold);
        EXPECT_EQ(shell.pointerSpeed(), speed);
    }
    EXPECT_FALSE(shell.setPointerSpeed(0)); // outside 1..20: left alone
    EXPECT_EQ(shell.pointerSpeed(), 7);

    shell.restorePointerSpeed(); // what the server had before the first change
    int num = 0, den = 0, thr = 0;
    XGetPointerControl(d, &num, &den, &thr);
    EXPECT_EQ(num, num0);
    EXPECT_EQ(den, den0);
    EXPECT_EQ(thr, thr0);
}

// --- the pointer devices' accel speed, as a libinput-driven server carries it -------------------

constexpr const char* kAccelSpeed = "libinput Accel Speed";

std::vector<int> slavePointers(Display* d) {
    std::vector<int> ids;
    int n = 0;
    XIDeviceInfo* info = XIQueryDevice(d, XIAllDevices, &n);
    for (int i = 0; i < n; ++i) {
        if (info[i].use == XISlavePointer) {
            ids.push_back(info[i].deviceid);
        }
    }
    XIFreeDeviceInfo(info);
    return ids;
}

void setAccelSpeed(Display* d, int device, float v) {
    unsigned char bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    XIChangeProperty(d, device, XInternAtom(d, kAccelSpeed, False), XInternAtom(d, "FLOAT", False),
                     32, XIPropModeReplace, bytes, 1);
    XSync(d, False);
}

// The device's accel speed; NaN when it has none.
float accelSpeed(Display* d, int device) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    float v = std::nanf("");
    if (XIGetProperty(d, device, XInternAtom(d, kAccelSpeed, False), 0, 1, False,
                      XInternAtom(d, "FLOAT", False), &type, &format, &items, &after,
                      &data) == Success &&
        format == 32 && items == 1) {
        std::memcpy(&v, data, sizeof v);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return v;
}

TEST_F(XvfbTest, PointerSpeedSetsTheAccelSpeedOfEveryPointerDevice) {
    Client client(server_.display());
    ASSERT_NE(client.dpy(), nullptr);
    Display* d = client.dpy();
    const auto pointers = slavePointers(d);
    ASSERT_FALSE(pointers.empty());
    for (const int id : pointers) {
        setAccelSpeed(d, id, 0.25f);
    }

    platform::LinuxHostShell shell(platform::ShellTools::defaults(), server_.display());
    EXPECT_EQ(shell.pointerSpeed(), platform::speedForAccelSpeed(0.25));
    ASSERT_TRUE(shell.setPointerSpeed(4));
    for (const int id : pointers) {
        EXPECT_FLOAT_EQ(accelSpeed(d, id), static_cast<float>(platform::accelSpeedForSpeed(4)));
    }
    EXPECT_EQ(shell.pointerSpeed(), 4);
    shell.restorePointerSpeed();
    for (const int id : pointers) {
        EXPECT_FLOAT_EQ(accelSpeed(d, id), 0.25f);
    }
}

// The executor's input sink and the pointer speed (sent from another thread) each have their own
// connection; meanwhile a third client adds and removes pointer devices that carry the accel
// speed, so some of the pointer speed's changes hit a device that is already gone. Every key
// arrives, the program survives the failed changes and the last speed holds.
TEST_F(XvfbTest, TheSinkAndThePointerSpeedWorkAtOnceWhileDevicesComeAndGo) {
    Client client(server_.display());
    ASSERT_NE(client.dpy(), nullptr);
    for (const int id : slavePointers(client.dpy())) {
        setAccelSpeed(client.dpy(), id, 0.0f);
    }
    auto sink = platform::XTestSink::open(server_.display().c_str());
    ASSERT_NE(sink, nullptr);
    platform::LinuxHostShell shell(platform::ShellTools::defaults(), server_.display());

    std::vector<MacroStep> steps; // 240 of the 255 steps a macro holds
    std::string expected;
    for (int i = 0; i < 120; ++i) {
        const auto letter = static_cast<std::uint8_t>('A' + i % 26);
        steps.push_back({letter, 1, 0});
        steps.push_back({letter, 2, 0});
        expected += static_cast<char>('a' + i % 26);
    }

    std::atomic<bool> done{false};
    std::thread churn([&] {
        Display* d = XOpenDisplay(server_.display().c_str());
        ASSERT_NE(d, nullptr);
        while (!done.load()) {
            XIAddMasterInfo add{};
            add.type = XIAddMaster;
            add.name = const_cast<char*>("rivelo churn");
            add.send_core = True;
            add.enable = True;
            XIChangeHierarchy(d, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1);
            XSync(d, False);
            int n = 0;
            int master = -1;
            XIDeviceInfo* info = XIQueryDevice(d, XIAllDevices, &n);
            for (int i = 0; i < n; ++i) {
                const std::string name = info[i].name;
                if (name == "rivelo churn pointer") {
                    master = info[i].deviceid;
                } else if (name == "rivelo churn XTEST pointer") {
                    setAccelSpeed(d, info[i].deviceid, 0.5f);
                }
            }
            XIFreeDeviceInfo(info);
            if (master >= 0) {
                XIRemoveMasterInfo remove{};
                remove.type = XIRemoveMaster;
                remove.deviceid = master;
                remove.return_mode = XIFloating;
                XIChangeHierarchy(d, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&remove), 1);
                XSync(d, False);
            }
        }
        XCloseDisplay(d);
    });
    std::thread speeds([&] {
        for (int i = 0; !done.load() || i < 400; ++i) {
            EXPECT_TRUE(shell.setPointerSpeed(1 + i % 20));
            EXPECT_TRUE(shell.pointerSpeed().has_value());
        }
    });
    for (int pass = 0; pass < 3; ++pass) {
        play(*sink, steps);
    }
    expected += expected + expected;
    const std::string typed = client.received(expected.size());
    done.store(true);
    speeds.join();
    churn.join();
    EXPECT_EQ(typed, expected);

    ASSERT_TRUE(shell.setPointerSpeed(6));
    EXPECT_EQ(shell.pointerSpeed(), 6);
    int num = 0, den = 0, thr = 0;
    XGetPointerControl(client.dpy(), &num, &den, &thr);
    EXPECT_EQ(num, platform::coreAccelerationForSpeed(6).numerator);
    EXPECT_EQ(den, platform::coreAccelerationForSpeed(6).denominator);
}

} // namespace
} // namespace rivelo
