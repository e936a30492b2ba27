#pragma once
// The thread every backend reads a connection on (a display, a udev monitor, a FIFO, /dev/uhid):
// it waits on the connection's file descriptor and on a wake-up pipe, so that stop() ends it at
// once whatever the other end is doing. The loop is written here once; a backend says what to do
// around each wait.
#include <functional>
#include <thread>

namespace rivelo::platform {

struct ReaderLoop {
    int fd = -1;
    // Once, on the thread, before the first wait (optional).
    std::function<void()> atStart;
    // Before each wait: handles what the connection already holds (Xlib's and xcb's queues, a
    // Wayland display's prepare_read). False ends the thread: the connection broke. Optional.
    std::function<bool()> beforeWait;
    // The descriptor is readable or broken (its poll revents). False ends the thread.
    std::function<bool(short revents)> ready;
    // A wait that ended without the descriptor (stop, or a signal): undoes beforeWait's
    // preparation (wl_display_cancel_read). Optional.
    std::function<void()> cancelWait;
    // stop() woke the thread: the last of the connection's input before it ends (optional).
    std::function<void()> atStop;
};

class ReaderThread {
public:
    ReaderThread() = default;
    ~ReaderThread() { stop(); }
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

    // Starts the thread; false when it runs already or no pipe can be made.
    bool start(ReaderLoop loop);
    bool running() const { return thread_.joinable(); }
    // Wakes the thread, waits for its end and closes the pipe; nothing when it does not run.
    void stop();

private:
    void run(const ReaderLoop& loop);

    int wake_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace rivelo::platform
