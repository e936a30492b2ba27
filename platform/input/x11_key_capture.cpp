#include "platform/input/x11_key_capture.h"

#include "macro/recorder.h"
#include "platform/input/x11_layout_cache.h"
#include "platform/input/xlib_threads.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace rivelo::platform {

namespace {

// A grab can fail for a moment while another client holds the keyboard (a menu being closed);
// it is tried again for this long.
constexpr int kGrabAttempts = 25;
constexpr auto kGrabRetry = std::chrono::milliseconds(20);
// X keycodes of evdev keyboards are the kernel key codes plus 8.
constexpr int kEvdevOffset = 8;

const char* grabFailure(int status) {
    switch (status) {
    case AlreadyGrabbed:
        return "another program holds the keyboard";
    case GrabFrozen:
        return "the keyboard is frozen by another program's grab";
    case GrabNotViewable:
        return "the grab window is not viewable";
    case GrabInvalidTime:
        return "the grab time is invalid";
    default:
        return "the keyboard grab failed";
    }
}

} // namespace

struct X11KeyCapture::Impl {
    Post post;
    std::string displayName;
    bool hasDisplayName = false;

    Display* dpy = nullptr;
    std::thread reader;
    int wake[2] = {-1, -1};
    // Cleared at stop: events already queued for the UI thread then deliver nothing.
    std::shared_ptr<std::atomic<bool>> live;

    void read(Sink sink, std::shared_ptr<std::atomic<bool>> alive) {
        KeyKindTracker kinds;
        X11LayoutCache layouts(dpy);
        const int fd = ConnectionNumber(dpy);
        for (;;) {
            while (XPending(dpy) > 0) {
                XEvent ev;
                XNextEvent(dpy, &ev);
                layouts.note(ev);
                if (ev.type != KeyPress && ev.type != KeyRelease) {
                    continue;
                }
                // The key's code under the layout of the group it was typed in.
                const int group = XkbGroupForCoreState(ev.xkey.state);
                const auto code =
                    layouts.layout(group).code(static_cast<int>(ev.xkey.keycode) - kEvdevOffset);
                if (!code) {
                    continue; // a key no virtual-key code names
                }
                const std::uint32_t message = kinds.message(*code, ev.type == KeyPress);
                const std::uint8_t vkCode = *code;
                post([sink, alive, message, vkCode] {
                    if (alive->load()) {
                        sink(message, vkCode);
                    }
                });
            }
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                continue; // interrupted
            }
            if ((fds[1].revents & POLLIN) != 0 || (fds[0].revents & (POLLERR | POLLHUP)) != 0) {
                return;
            }
        }
    }
};

X11KeyCapture::X11KeyCapture(Post post, const char* display) : d_(std::make_unique<Impl>()) {
    d_->post = std::move(post);
    if (display != nullptr) {
        d_->displayName = display;
        d_->hasDisplayName = true;
    }
}

X11KeyCapture::~X11KeyCapture() {
    stop();
}

bool X11KeyCapture::active() const {
    return d_->dpy != nullptr;
}

bool X11KeyCapture::start(Sink sink, std::string* error) {
    if (active()) {
        return true;
    }
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    initXlibThreads();
    Display* dpy = XOpenDisplay(d_->hasDisplayName ? d_->displayName.c_str() : nullptr);
    if (dpy == nullptr) {
        return fail("no X11 display");
    }
    // A held key repeats its press alone, without a release before each repeat.
    XkbSetDetectableAutoRepeat(dpy, True, nullptr);
    int status = GrabSuccess + 1;
    for (int i = 0; i < kGrabAttempts; ++i) {
        status = XGrabKeyboard(dpy, DefaultRootWindow(dpy), False, GrabModeAsync, GrabModeAsync,
                               CurrentTime);
        if (status == GrabSuccess) {
            break;
        }
        std::this_thread::sleep_for(kGrabRetry);
    }
    if (status != GrabSuccess) {
        XCloseDisplay(dpy);
        return fail(grabFailure(status));
    }
    if (::pipe2(d_->wake, O_CLOEXEC) != 0) {
        XUngrabKeyboard(dpy, CurrentTime);
        XCloseDisplay(dpy);
        return fail("no pipe");
    }
    XSync(dpy, False);
    d_->dpy = dpy;
    d_->live = std::make_shared<std::atomic<bool>>(true);
    d_->reader = std::thread([this, s = std::move(sink), alive = d_->live]() mutable {
        d_->read(std::move(s), std::move(alive));
    });
    return true;
}

void X11KeyCapture::stop() {
    if (!active()) {
        return;
    }
    d_->live->store(false);
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(d_->wake[1], &byte, 1);
    if (d_->reader.joinable()) {
        d_->reader.join();
    }
    XUngrabKeyboard(d_->dpy, CurrentTime);
    XSync(d_->dpy, False);
    XCloseDisplay(d_->dpy);
    d_->dpy = nullptr;
    ::close(d_->wake[0]);
    ::close(d_->wake[1]);
    d_->wake[0] = d_->wake[1] = -1;
}

} // namespace rivelo::platform
