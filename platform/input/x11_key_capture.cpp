#include "platform/input/x11_key_capture.h"

#include "macro/recorder.h"
#include "platform/common/reader_thread.h"
#include "platform/input/x11_layout_cache.h"
#include "platform/input/xlib_threads.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// The keys read from the server and not yet given to the sink, in the order they were typed.
// The reader thread adds to it; the UI thread empties it, through a posted call or at stop.
struct KeyQueue {
    std::mutex mutex;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> keys;
    bool live = true; // cleared at stop: calls still queued for the UI thread then do nothing
    KeyCapture::Sink sink;

    // Returns whether the UI thread has to be told (the queue was empty).
    bool add(std::uint32_t message, std::uint8_t vk) {
        const std::lock_guard lock(mutex);
        keys.emplace_back(message, vk);
        return keys.size() == 1;
    }
    // On the UI thread: gives every queued key to the sink.
    void deliver() {
        std::vector<std::pair<std::uint32_t, std::uint8_t>> now;
        {
            const std::lock_guard lock(mutex);
            if (!live) {
                return;
            }
            now.swap(keys);
        }
        for (const auto& [message, vk] : now) {
            sink(message, vk);
        }
    }
    void close() {
        const std::lock_guard lock(mutex);
        live = false;
        keys.clear();
        sink = nullptr;
    }
};

} // namespace

struct X11KeyCapture::Impl {
    Post post;
    std::string displayName;
    bool hasDisplayName = false;

    Display* dpy = nullptr;
    ReaderThread reader;
    std::shared_ptr<KeyQueue> queue;
    std::unique_ptr<KeyKindTracker> kinds;
    std::unique_ptr<X11LayoutCache> layouts;

    // Queues the keys the connection holds for the UI thread.
    void take() {
        while (XPending(dpy) > 0) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            layouts->note(ev);
            if (ev.type != KeyPress && ev.type != KeyRelease) {
                continue;
            }
            // The key's code under the layout of the group it was typed in.
            const int group = XkbGroupForCoreState(ev.xkey.state);
            const auto code =
                layouts->layout(group).code(static_cast<int>(ev.xkey.keycode) - kEvdevOffset);
            if (!code) {
                continue; // a key no virtual-key code names
            }
            if (queue->add(kinds->message(*code, ev.type == KeyPress), *code)) {
                post([q = queue] { q->deliver(); });
            }
        }
    }

    ReaderLoop loop() {
        ReaderLoop l;
        l.fd = ConnectionNumber(dpy);
        l.atStart = [this] {
            kinds = std::make_unique<KeyKindTracker>();
            layouts = std::make_unique<X11LayoutCache>(dpy);
        };
        l.beforeWait = [this] {
            take();
            return true;
        };
        l.ready = [](short revents) { return (revents & (POLLERR | POLLHUP)) == 0; };
        // Asked to stop: a round trip brings in every key the server sent before the request
        // that ended the recording (the click on the record button), even when this thread had
        // not yet been scheduled to read them.
        l.atStop = [this] {
            XSync(dpy, False);
            take();
        };
        return l;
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
    XSync(dpy, False);
    d_->dpy = dpy;
    d_->queue = std::make_shared<KeyQueue>();
    d_->queue->sink = std::move(sink);
    if (!d_->reader.start(d_->loop())) {
        XUngrabKeyboard(dpy, CurrentTime);
        XCloseDisplay(dpy);
        d_->dpy = nullptr;
        return fail("no thread to read the keyboard");
    }
    return true;
}

void X11KeyCapture::stop() {
    if (!active()) {
        return;
    }
    d_->reader.stop();
    // The keys typed before the stop reach the sink now, in order; none after.
    d_->queue->deliver();
    d_->queue->close();
    XUngrabKeyboard(d_->dpy, CurrentTime);
    XSync(d_->dpy, False);
    XCloseDisplay(d_->dpy);
    d_->dpy = nullptr;
}

} // namespace rivelo::platform
