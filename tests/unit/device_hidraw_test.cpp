// The hidraw read channel, on a socket pair that keeps report boundaries as a hidraw node does.
#include "platform/hid/hidraw_read_channel.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace rivelo {
namespace {

struct Node {
    Node() {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds), 0);
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        reader = fds[0];
        device = fds[1];
    }
    ~Node() {
        if (device >= 0) {
            ::close(device);
        }
    }
    void send(std::vector<std::uint8_t> report) const {
        ASSERT_EQ(::write(device, report.data(), report.size()),
                  static_cast<ssize_t>(report.size()));
    }
    int reader = -1; // owned by the channel
    int device = -1;
};

TEST(HidrawReadChannel, KeepsTheCollectionReportsOfANumberedNode) {
    Node node;
    auto channel = makeHidrawReadChannel(node.reader, true, {5, 6});
    ASSERT_TRUE(channel);
    node.send({0x01, 0x00, 0x10, 0x00}); // the pointer collection's report: skipped
    node.send({0x05, 0xF6});
    node.send({0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    std::uint8_t buffer[9];
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    ASSERT_EQ(channel->readInput(buffer), 2u);
    EXPECT_EQ(buffer[0], 0x05);
    EXPECT_EQ(buffer[1], 0xF6);
    EXPECT_EQ(buffer[8], 0x00);                 // zero after the report
    ASSERT_EQ(channel->readInput(buffer), 11u); // longer than the buffer: cut
    EXPECT_EQ(buffer[0], 0x06);
}

TEST(HidrawReadChannel, UnnumberedReportsGetReportIdZero) {
    Node node;
    auto channel = makeHidrawReadChannel(node.reader, false, {0});
    node.send({0xF1, 0x22});
    std::uint8_t buffer[4];
    ASSERT_EQ(channel->readInput(buffer), 3u);
    EXPECT_EQ(buffer[0], 0x00);
    EXPECT_EQ(buffer[1], 0xF1);
    EXPECT_EQ(buffer[2], 0x22);
    EXPECT_EQ(buffer[3], 0x00);
}

TEST(HidrawReadChannel, CancelWakesABlockedRead) {
    Node node;
    auto channel = makeHidrawReadChannel(node.reader, true, {});
    std::optional<std::size_t> result = 1;
    std::thread reader([&] {
        std::uint8_t buffer[4];
        result = channel->readInput(buffer);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    channel->cancel();
    reader.join();
    EXPECT_FALSE(result);
    std::uint8_t buffer[4];
    node.send({0x05, 0xF1});
    EXPECT_FALSE(channel->readInput(buffer)); // cancelled for good
}

TEST(HidrawReadChannel, ADeviceThatGoesAwayFailsTheRead) {
    Node node;
    auto channel = makeHidrawReadChannel(node.reader, true, {});
    ::close(node.device);
    node.device = -1;
    std::uint8_t buffer[4];
    EXPECT_FALSE(channel->readInput(buffer));
    EXPECT_FALSE(channel->writeFeature(buffer));
}

} // namespace
} // namespace rivelo
