// The device link on the simulated mouse: how soon a blocked read returns after a press or release
// (the first stretch of press-to-action), and what a whole send costs with its config.ini writes.
#include "device/device_link.h"
#include "base/console_ui_host.h"
#include "base/system_clock.h"
#include "device/driver_state.h"
#include "device/send_settings.h"
#include "device/simulated_mouse.h"
#include "platform/fs/durable_file_store.h"
#include "platform/text/text_support.h"
#include "ports/host_shell.h"
#include "ports/ui_host.h"
#include "services/session.h"
#include "settings/ini_file.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using namespace rivelo;
using Clock = std::chrono::steady_clock;

// Works on its own copy, so the caller's samples keep their order. The rank p * (size - 1) is cut
// down to a whole index without interpolation: 10000 samples at 0.99 give 9899.01, so v[9899]. The
// vector must hold at least one sample, since size() - 1 wraps round on an empty one.
double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// Main thread and reader run in lockstep with one event under way at a time, which is what lets a
// single sentAt serve all samples.
void pressToRead() {
    SimulatedMouse mouse;
    DeviceLink link(mouse);
    link.open();
    for (int i = 1; i <= kButtonCount; ++i) {
        const auto r = *encodeButton(i, i == 7 ? 41 : 1).report;
        link.writeFeature(std::vector<std::uint8_t>(r.begin(), r.end()));
    }
    mouse.press(7); // the confirmation
    mouse.release(7);
    std::vector<std::uint8_t> buffer(link.inputLength());
    // Read before the reader thread starts, so this report is not among the timed samples.
    link.readInput(buffer);

    constexpr int kPresses = 5000;
    std::atomic<long long> sentAt{0};
    std::atomic<int> received{0};
    std::vector<double> latencyUs;
    latencyUs.reserve(2 * kPresses);
    std::thread reader([&] {
        std::vector<std::uint8_t> b(link.inputLength());
        while (link.readInput(b)) {
            // The time is taken before anything else, and received is raised last: once the main
            // thread sees the new count, the sample is stored and sentAt may be overwritten.
            // Dividing by 1000 takes the clock's ticks as nanoseconds.
            const auto now = Clock::now().time_since_epoch().count();
            latencyUs.push_back(static_cast<double>(now - sentAt.load()) / 1000.0);
            received.fetch_add(1);
        }
    });
    for (int i = 0; i < 2 * kPresses; ++i) {
        sentAt.store(Clock::now().time_since_epoch().count());
        if (i % 2 == 0) {
            mouse.press(7);
        } else {
            mouse.release(7);
        }
        // Event i is done when received reaches i + 1. Going on earlier would replace sentAt while
        // the reader still needs it.
        while (received.load() <= i) {
            std::this_thread::yield();
        }
    }
    // Closing has to come before the join, because the reader leaves its loop only when readInput
    // returns false. The join in turn makes latencyUs readable here without a lock.
    link.close();
    reader.join();
    std::printf("sim_press_to_read_us_p50 %.2f\n", percentile(latencyUs, 0.50));
    std::printf("sim_press_to_read_us_p99 %.2f\n", percentile(latencyUs, 0.99));
}

void sendCost() {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("rivelo-bench-" + std::to_string(Clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(dir);
    const std::string config = (dir / "config.ini").string();
    ini::writeString(config, "Init", "CurConfig", "1");

    // Declared ahead of the session that is given them, so they are destroyed after it.
    SimulatedMouse mouse;
    NullInputSink input;
    NullHostShell shell;
    ConsoleUiHost ui;
    Session session({mouse, input, shell, SystemClock::instance(), ui}, config);
    session.openDevice();
    SettingsState& settings = session.settings;
    settings.currentProfile = 1;
    settings.applyFactoryProfile();
    DeviceSender& sender = session.sender();

    constexpr int kSends = 50;
    std::vector<double> ms;
    // With 50 samples the printed p99 is v[48], the second slowest send.
    for (int i = 0; i < kSends; ++i) {
        const auto t0 = Clock::now();
        sender.send();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::vector<double> reportsUs;
    for (int i = 0; i < 2000; ++i) {
        const auto t0 = Clock::now();
        sender.sendDpiLevel();
        reportsUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::printf("send_settings_ms_p50 %.3f\n", percentile(ms, 0.50));
    std::printf("send_settings_ms_p99 %.3f\n", percentile(ms, 0.99));
    std::printf("send_dpi_level_us_p50 %.2f\n", percentile(reportsUs, 0.50));
    std::filesystem::remove_all(dir);
}

} // namespace

int main() {
    rivelo::platform::installTextSupport();
    rivelo::platform::installFileStore(); // durable writes, as the program does them
    pressToRead();
    sendCost();
}
