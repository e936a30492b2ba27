// The simulated mouse: what it applies, the confirmation handshake, presses and releases, unplug
// and plug, and blocking reads that wake cleanly (these tests also run under ThreadSanitizer).
#include "device/device_link.h"
#include "device/report_encoder.h"
#include "device/simulated_mouse.h"
#include "device/simulated_mouse_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace rivelo {
namespace {

std::vector<std::uint8_t> bytes(const CommandReport& r) {
    return {r.begin(), r.end()};
}

// The mouse with a link opened on it.
struct Rig {
    explicit Rig(SimulatedMouse::Options o = {}) : mouse(std::move(o)), link(mouse) {
        EXPECT_TRUE(link.open());
    }
    void configure(const std::vector<std::int32_t>& functions) {
        for (int i = 0; i < kButtonCount; ++i) {
            if (auto r = encodeButton(i + 1, functions[i]).report) {
                link.writeFeature(bytes(*r));
            }
        }
    }
    // The next input report, as hex of its first two bytes.
    std::string next() {
        std::vector<std::uint8_t> buffer(link.inputLength());
        if (!link.readInput(buffer)) {
            return "failed";
        }
        return toHex(buffer.data(), 2);
    }
    std::size_t queued() const { return mouse.state().inputsQueued; }

    SimulatedMouse mouse;
    DeviceLink link;
};

TEST(SimulatedMouse, ListsItselfWithLengthsFromItsDescriptor) {
    SimulatedMouse::Options o;
    o.featurePayload = 64;
    o.inputPayload = 2;
    Rig rig(o);
    EXPECT_TRUE(rig.link.readChannelOpen());
    EXPECT_TRUE(rig.link.writeChannelOpen());
    EXPECT_EQ(rig.link.featureLength(), 65u);
    EXPECT_EQ(rig.link.inputLength(), 3u);

    o.sharedPath = false;
    Rig split(o);
    EXPECT_EQ(split.link.devicePath(), split.mouse.writePath());
    EXPECT_NE(split.mouse.readPath(), split.mouse.writePath());
}

TEST(SimulatedMouse, AppliesAndLogsEveryFeatureReport) {
    Rig rig;
    rig.configure({1, 2, 3, 5, 4, 13, 6});
    rig.link.writeFeature(bytes(encodeWheel(1)));
    rig.link.writeFeature(bytes(encodeDpi(2, 4, 3)));

    const auto st = rig.mouse.state();
    EXPECT_EQ(st.buttonCode[1], 1);
    EXPECT_EQ(st.buttonCode[5], 5); // button 4 is the mouse's 5
    EXPECT_EQ(st.buttonCode[9], 9); // button 6 (13) is the mouse's 9
    EXPECT_EQ(st.buttonCode[6], 0x1F);
    EXPECT_EQ(st.wheel, 1);
    EXPECT_EQ(st.dpiLevel, 2);
    EXPECT_EQ(st.dpiStop, 4);
    EXPECT_EQ(st.ledMode, 3);
    EXPECT_TRUE(st.awaitingConfirmation);

    const auto log = rig.mouse.featureLog();
    ASSERT_EQ(log.size(), 9u);
    for (std::size_t i = 0; i < log.size(); ++i) {
        EXPECT_EQ(log[i].bytes.size(), rig.mouse.featureReportLength());
        if (i > 0) {
            EXPECT_GE(log[i].time, log[i - 1].time);
        }
    }
    EXPECT_EQ(toHex(log.back().bytes.data(), 4), "07 09 02 C3");
}

// Reports the link never writes (it pads every report to the feature length): each is logged
// exactly, at the time given, and changes nothing else.
TEST(SimulatedMouseState, ReportsThatAreNoCommandChangeNothing) {
    const std::vector<std::vector<std::uint8_t>> reports = {
        {},
        {0x07},
        {0x07, 0x10, 0x06},       // SetButton cut short
        {0x06, 0x10, 0x06, 0x1F}, // another report ID
        {0x07, 0x55, 0x01, 0x01}, // no such command
        {0x07, 0x10, 0x00, 0x1F}, // no button 0
        {0x07, 0x10, 0x10, 0x1F}, // nor 16
        {0x07, 0x10, 0xFF, 0x1F},
    };
    SimulatedMouseState mouse;
    const SimulatedMouseState::Values before = mouse.values();
    Clock::TimePoint t{};
    for (const auto& r : reports) {
        t += std::chrono::microseconds(3);
        const auto entry = mouse.receiveFeature(r, t);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->bytes, r);
        EXPECT_EQ(entry->time, t);
    }
    const auto& after = mouse.values();
    EXPECT_EQ(after.reportsReceived, reports.size());
    EXPECT_EQ(after.buttonCode, before.buttonCode);
    EXPECT_FALSE(after.awaitingConfirmation);
    EXPECT_EQ(mouse.log().size(), reports.size());
    EXPECT_FALSE(mouse.press(7));
    EXPECT_FALSE(mouse.press(0));
    EXPECT_FALSE(mouse.release(8));
}

TEST(SimulatedMouse, ConfirmationHandshakeThenPressesAndReleases) {
    Rig rig;
    // Before any send nothing is host-handled: no report at all.
    rig.mouse.press(7);
    rig.mouse.release(7);
    EXPECT_EQ(rig.queued(), 0u);

    rig.configure({1, 2, 3, 5, 4, 13, 6}); // button 7 host-handled
    rig.mouse.press(1);                    // performed by the mouse itself
    rig.mouse.release(1);
    EXPECT_EQ(rig.queued(), 0u);

    rig.mouse.press(7);
    EXPECT_EQ(rig.next(), "06 00"); // the confirmation answers the first press
    rig.mouse.release(7);
    EXPECT_EQ(rig.queued(), 0u);

    rig.mouse.press(7);
    EXPECT_EQ(rig.next(), "05 F6"); // F0 + the mouse's number 6
    rig.mouse.release(7);
    EXPECT_EQ(rig.next(), "05 00");

    // A new send with a host-handled button asks for the confirmation again.
    rig.configure({41, 2, 3, 5, 4, 13, 6});
    rig.mouse.press(1);
    EXPECT_EQ(rig.next(), "06 00");
    rig.mouse.release(1);
    rig.mouse.press(1);
    EXPECT_EQ(rig.next(), "05 F1");
    rig.mouse.release(1);
    EXPECT_EQ(rig.next(), "05 00");
    EXPECT_EQ(rig.queued(), 0u);
}

TEST(SimulatedMouse, HostExitSilencesTheVendorCollection) {
    Rig rig;
    rig.configure({1, 2, 3, 5, 4, 13, 6});
    rig.mouse.press(7);
    ASSERT_EQ(rig.next(), "06 00");
    rig.mouse.release(7);
    rig.link.writeFeature(bytes(encodeExit()));
    EXPECT_TRUE(rig.mouse.state().hostExit);
    rig.mouse.press(7);
    rig.mouse.release(7);
    EXPECT_EQ(rig.queued(), 0u);
}

TEST(SimulatedMouse, InjectedReportsArePaddedToTheInputLength) {
    Rig rig;
    rig.mouse.injectInput({0x05, 0xF7});
    std::vector<std::uint8_t> buffer(rig.link.inputLength(), 0xEE);
    ASSERT_TRUE(rig.link.readInput(buffer));
    EXPECT_EQ(buffer[1], 0xF7);
    for (std::size_t i = 2; i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], 0) << i;
    }
}

TEST(SimulatedMouse, ReadBlocksUntilAPressArrives) {
    Rig rig;
    rig.configure({1, 2, 3, 5, 4, 13, 6});
    std::atomic<bool> got{false};
    std::string report;
    std::thread reader([&] {
        report = rig.next();
        got = true;
    });
    // The reader is blocked: nothing has been pressed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(got.load());
    rig.mouse.press(7);
    reader.join();
    EXPECT_EQ(report, "06 00");
}

TEST(SimulatedMouse, CloseWakesABlockedRead) {
    Rig rig;
    std::string result;
    std::thread reader([&] { result = rig.next(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    rig.link.close();
    reader.join();
    EXPECT_EQ(result, "failed");
}

TEST(SimulatedMouse, UnplugAndPlug) {
    SimulatedMouse::Options o;
    o.others = {HidInterfaceInfo{"/dev/hidraw0", 0x046D, 0xC077, 1, 2, 0, 5, 0, true}};
    Rig rig(o);
    std::vector<DeviceNotification> seen;
    std::mutex seenMu;
    rig.mouse.start([&](const DeviceNotification& n) {
        std::lock_guard lock(seenMu);
        seen.push_back(n);
    });
    rig.configure({1, 2, 3, 5, 4, 13, 6});

    std::string blocked;
    std::thread reader([&] { blocked = rig.next(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    rig.mouse.unplug();
    reader.join();
    EXPECT_EQ(blocked, "failed"); // the blocked read ended with the device

    {
        std::lock_guard lock(seenMu);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].event, DeviceEvent::Removed);
        EXPECT_EQ(rig.link.onDeviceNotification(seen[0]), LinkChange::Removed);
    }
    EXPECT_EQ(rig.mouse.enumerate().size(), 1u); // only the other device
    EXPECT_FALSE(rig.link.writeFeature(bytes(encodeExit())));

    rig.mouse.plug();
    rig.mouse.stop();
    ASSERT_EQ(seen.size(), 2u); // no handler runs any more
    EXPECT_EQ(seen[1].event, DeviceEvent::Added);
    EXPECT_EQ(rig.link.onDeviceNotification(seen[1]), LinkChange::Reconnected);
    EXPECT_TRUE(rig.link.connected());
    // A mouse plugged in again starts from its own defaults until it is configured.
    EXPECT_EQ(rig.mouse.state().buttonCode[6], -1);
    rig.configure({1, 2, 3, 5, 4, 13, 6});
    rig.mouse.press(7);
    EXPECT_EQ(rig.next(), "06 00");
}

TEST(SimulatedMouse, ConcurrentWritersPressesAndReaderStayConsistent) {
    Rig rig;
    rig.configure({1, 2, 3, 5, 4, 13, 6});
    rig.mouse.press(7); // confirm, so that presses are reported from now on
    rig.mouse.release(7);
    ASSERT_EQ(rig.next(), "06 00");
    rig.mouse.clearLog();

    std::atomic<int> reads{0};
    std::thread reader([&] {
        std::vector<std::uint8_t> buffer(rig.link.inputLength());
        while (rig.link.readInput(buffer)) {
            ++reads;
        }
    });
    constexpr int kRounds = 200;
    auto writer = [&](const CommandReport& r) {
        for (int i = 0; i < kRounds; ++i) {
            rig.link.writeFeature(bytes(r));
        }
    };
    std::thread a(writer, encodeDpi(1, 2, 3));
    std::thread b(writer, encodeWheel(1));
    std::thread presser([&] {
        for (int i = 0; i < kRounds; ++i) {
            while (rig.queued() > 32) { // stay below the node's queue limit
                std::this_thread::yield();
            }
            rig.mouse.press(6 + i % 2);
            rig.mouse.release(6 + i % 2);
        }
    });
    a.join();
    b.join();
    presser.join();
    // Button 7 stays host-handled (no SetButton was written meanwhile): 100 presses of it, each
    // with its release, all reported. Wait for the reader to drain them, then stop it.
    while (reads.load() < kRounds) {
        std::this_thread::yield();
    }
    rig.link.close();
    reader.join();
    EXPECT_EQ(reads.load(), kRounds);

    const auto log = rig.mouse.featureLog();
    ASSERT_EQ(log.size(), 2u * kRounds);
    for (const auto& entry : log) {
        const std::string hex = toHex(entry.bytes.data(), 4);
        EXPECT_TRUE(hex == "07 09 01 A3" || hex == "07 11 01 00") << hex;
    }
}

} // namespace
} // namespace rivelo
