/*
 * Turns a hidraw descriptor into a blocking source of input reports that can be cancelled.
 * makeHidrawReadChannel pairs the descriptor with an eventfd and hands both to a ReadChannel,
 * which closes them in its destructor. readInput waits in poll on the two together, reads one
 * report into the channel's buffer, drops those of other collections and copies the rest to the
 * caller. cancel is meant for another thread: it sets a flag and signals the eventfd, and as
 * neither is reset, a cancelled channel stays cancelled.
 */
#include "platform/hid/hidraw_read_channel.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace rivelo {
namespace {

// The kernel never hands out a longer report through hidraw.
constexpr std::size_t kMaxReportSize = 16384;

class ReadChannel final : public HidChannel {
public:
    // The buffer is one byte longer than the longest report, so an unnumbered report of full
    // length still fits behind the ID byte at index 0.
    ReadChannel(int fd, int wakeFd, bool numbered, std::vector<std::uint8_t> ids)
        : fd_(fd), wakeFd_(wakeFd), numbered_(numbered), ids_(std::move(ids)),
          buffer_(kMaxReportSize + 1) {}
    ~ReadChannel() override {
        ::close(fd_);
        ::close(wakeFd_);
    }

    bool writeFeature(std::span<const std::uint8_t>) override { return false; }

    std::optional<std::size_t> readInput(std::span<std::uint8_t> out) override {
        for (;;) {
            if (cancelled_.load()) {
                return std::nullopt;
            }
            pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return std::nullopt;
            }
            // The wake-up is looked at before the node, so a cancel wins over a report that is
            // already waiting.
            if (fds[1].revents != 0 || cancelled_.load()) {
                return std::nullopt;
            }
            if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
                return std::nullopt; // the device went away
            }
            // Unnumbered reports get a report ID byte of 0 in front, so every report the program
            // reads starts with its ID.
            std::uint8_t* data = buffer_.data() + (numbered_ ? 0 : 1);
            const ssize_t n = ::read(fd_, data, kMaxReportSize);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) {
                    continue;
                }
                return std::nullopt;
            }
            if (n == 0) {
                continue;
            }
            buffer_[0] = numbered_ ? buffer_[0] : 0;
            // This is the full length with the ID byte, and it is returned even when out is
            // shorter and got only the start. An unnumbered report of 8 bytes gives 9; with an out
            // of 4 bytes, 4 are copied and 9 is still returned.
            const std::size_t length = static_cast<std::size_t>(n) + (numbered_ ? 0 : 1);
            // The node carries the reports of every collection on it; keep this collection's.
            if (numbered_ && !ids_.empty() &&
                std::find(ids_.begin(), ids_.end(), buffer_[0]) == ids_.end()) {
                continue;
            }
            const std::size_t copied = std::min(length, out.size());
            std::copy_n(buffer_.begin(), copied, out.begin());
            std::fill(out.begin() + static_cast<std::ptrdiff_t>(copied), out.end(), 0);
            return length;
        }
    }

    void cancel() override {
        cancelled_.store(true);
        const std::uint64_t one = 1;
        [[maybe_unused]] auto r = ::write(wakeFd_, &one, sizeof one);
    }

private:
    int fd_;
    int wakeFd_;
    bool numbered_;
    std::vector<std::uint8_t> ids_;
    std::vector<std::uint8_t> buffer_; // used by the one reading thread only
    std::atomic<bool> cancelled_{false};
};

} // namespace

std::unique_ptr<HidChannel> makeHidrawReadChannel(int fd, bool numbered,
                                                  std::vector<std::uint8_t> inputReportIds,
                                                  std::string* error) {
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        if (error) {
            *error = std::strerror(errno);
        }
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<ReadChannel>(fd, wakeFd, numbered, std::move(inputReportIds));
}

} // namespace rivelo
