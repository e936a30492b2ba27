#include "platform/focus/reader_thread.h"

#include <unistd.h>

namespace rivelo::platform {

bool ReaderThread::prepare() {
    if (running()) {
        return false;
    }
    if (wake_[0] >= 0) {
        return true; // made by an earlier prepare whose start did not follow
    }
    return ::pipe(wake_) == 0;
}

void ReaderThread::start(std::function<void()> read) {
    thread_ = std::thread(std::move(read));
}

void ReaderThread::stop() {
    if (thread_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const auto n = ::write(wake_[1], &byte, 1);
        thread_.join();
    }
    for (int& fd : wake_) {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
}

} // namespace rivelo::platform
