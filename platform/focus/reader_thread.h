#pragma once
// The thread a focus source reads its display connection on: it polls the connection and a pipe,
// and stop() writes to the pipe, so the thread ends at once whatever the display is doing.
#include <functional>
#include <thread>

namespace rivelo::platform {

class ReaderThread {
public:
    ReaderThread() = default;
    ~ReaderThread() { stop(); }
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

    // Makes the pipe; false when it runs already or no pipe can be made.
    bool prepare();
    // Runs read on the thread; read polls wakeFd() beside its connection and returns once
    // wakeFd() is readable.
    void start(std::function<void()> read);
    bool running() const { return thread_.joinable(); }
    int wakeFd() const { return wake_[0]; }
    // Wakes the thread, waits for its end and closes the pipe; nothing when it does not run.
    void stop();

private:
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace rivelo::platform
