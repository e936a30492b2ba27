#include "platform/common/reader_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace rivelo::platform {

bool ReaderThread::start(ReaderLoop loop) {
    if (running() || ::pipe2(wake_, O_CLOEXEC) != 0) {
        return false;
    }
    thread_ = std::thread([this, l = std::move(loop)] { run(l); });
    return true;
}

void ReaderThread::run(const ReaderLoop& loop) {
    const auto cancel = [&] {
        if (loop.cancelWait) {
            loop.cancelWait();
        }
    };
    if (loop.atStart) {
        loop.atStart();
    }
    for (;;) {
        if (loop.beforeWait && !loop.beforeWait()) {
            return;
        }
        pollfd fds[2] = {{loop.fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno != EINTR) {
            cancel();
            return;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            cancel();
            if (loop.atStop) {
                loop.atStop();
            }
            return;
        }
        if (n < 0 || fds[0].revents == 0) {
            cancel();
            continue;
        }
        if (!loop.ready(fds[0].revents)) {
            return;
        }
    }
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
