// Press to action: from the simulated mouse's input report to the first event reaching the input
// sink, through the real report listener and action executor, against a baseline executor that
// polls every 2 ms; and how often the two threads wake while nothing happens. Beside it the floor
// of two bare thread wake-ups, and where the time goes (the stages). The _loaded figures are the
// same while one busy thread per core at normal priority stands for a game. The pressing thread
// stands for the kernel delivering the report and runs in the listener's class.
#include "base/console_ui_host.h"
#include "base/system_clock.h"
#include "bench/background_load.h"
#include "device/device_link.h"
#include "device/report_encoder.h"
#include "device/report_listener.h"
#include "device/simulated_mouse.h"
#include "platform/shell/thread_priority.h"
#include "services/action_executor.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace rivelo;
using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

// Notes when the first event after arm() arrives.
class TimingSink final : public InputSink {
public:
    void key(std::uint8_t, bool) override { hit(); }
    void mouseButton(MouseButton, bool) override { hit(); }
    void arm() { seen_.store(0); }
    Steady::time_point wait() {
        seen_.wait(0);
        return at_;
    }

private:
    void hit() {
        if (seen_.load() == 0) {
            at_ = Steady::now();
            seen_.store(1);
            seen_.notify_all();
        }
    }
    std::atomic<int> seen_{1};
    Steady::time_point at_;
};

long contextSwitches(long tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/status");
    long total = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
            line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
            total += std::atol(line.c_str() + line.find(':') + 1);
        }
    }
    return total;
}

// The polling design this benchmark compares with: an executor that looks at the event every
// 2 ms.
class PollingExecutor {
public:
    explicit PollingExecutor(ActionContext ctx, std::function<void()> onStart)
        : ctx_(std::move(ctx)), thread_([this, onStart] {
              onStart();
              while (!quit_.load()) {
                  if (ctx_.event.eventPending.load(std::memory_order_acquire)) {
                      performPendingEvent(ctx_);
                  } else {
                      ctx_.event.stopRequested.store(false);
                  }
                  std::this_thread::sleep_for(2ms);
              }
          }) {}
    ~PollingExecutor() {
        quit_.store(true);
        thread_.join();
    }

private:
    ActionContext ctx_;
    std::atomic<bool> quit_{false};
    std::thread thread_;
};

struct Result {
    std::vector<double> latencyUs;
    double idleWakeupsPerSecond = 0;
    // With stages: the report's arrival in the listener, the event stored for the executor, and
    // the sink, each from the press.
    std::vector<double> arrivalUs, storeUs, sinkUs;
};

// The listener's loop with a stamp after each of its two stages (the stages run).
class StampedListener {
public:
    StampedListener(DeviceLink& link, ButtonEvent& event, DriverState& driver,
                    SettingsState& settings, UiHost& ui, std::function<void()> onStart)
        : link_(link), thread_([&, onStart] {
              onStart();
              std::vector<std::uint8_t> buffer;
              while (!quit_.load()) {
                  buffer.assign(std::max<std::size_t>(link.inputLength(), 2), 0);
                  if (!link.readInput(buffer)) {
                      std::this_thread::sleep_for(2ms);
                      continue;
                  }
                  const auto arrived = Steady::now();
                  const auto effect =
                      handleInputReport(buffer, event, driver, settings.profile, ui);
                  if (effect == ReportEffect::EventStored) {
                      stored_ = Steady::now();
                      arrival_ = arrived;
                      stamps_.fetch_add(1);
                      stamps_.notify_one();
                  }
              }
          }) {}
    ~StampedListener() {
        quit_.store(true);
        link_.close();
        thread_.join();
    }
    // The stamps of the n-th stored event (counted from 1), once the listener has taken them.
    std::pair<Steady::time_point, Steady::time_point> stamps(int n) {
        for (int seen = stamps_.load(); seen < n; seen = stamps_.load()) {
            stamps_.wait(seen);
        }
        return {arrival_, stored_};
    }

private:
    Steady::time_point arrival_, stored_;
    std::atomic<int> stamps_{0};
    std::atomic<bool> quit_{false};
    DeviceLink& link_;
    std::thread thread_; // last: it uses the members above
};

Result measure(bool polling, int presses, std::chrono::milliseconds idleFor, bool stages = false) {
    SimulatedMouse mouse;
    DeviceLink link(mouse);
    link.open();
    SettingsState settings;
    settings.applyFactoryProfile();
    settings.profile.buttonFunction[4] = kFnMute; // button 5: a host action without pauses
    DriverState driver;
    MacroTable macros;
    ButtonEvent event;
    TimingSink sink;
    NullHostShell shell;
    ConsoleUiHost ui;
    NullDeviceCommands device;
    std::atomic<long> listenerTid{0}, executorTid{0};
    const auto onStart = [](std::atomic<long>& tid) {
        return [&tid] {
            platform::raiseThreadPriority();
            tid.store(::syscall(SYS_gettid));
        };
    };

    // The mouse reports button 5 to the host once it has been told so and has confirmed.
    for (int i = 1; i <= kButtonCount; ++i) {
        const auto r = *encodeButton(i, settings.profile.buttonFunction[i - 1]).report;
        link.writeFeature(std::vector<std::uint8_t>(r.begin(), r.end()));
    }
    mouse.press(5);
    mouse.release(5);

    ActionContext ctx{settings, driver, macros, event, sink, shell, SystemClock::instance(),
                      ui,       device, ""};
    std::unique_ptr<ReportListener> listener;
    std::unique_ptr<StampedListener> stamped;
    if (stages) {
        stamped = std::make_unique<StampedListener>(link, event, driver, settings, ui,
                                                    onStart(listenerTid));
    } else {
        listener = std::make_unique<ReportListener>(link, event, driver, settings, ui,
                                                    onStart(listenerTid));
    }
    std::unique_ptr<ActionExecutor> executor;
    std::unique_ptr<PollingExecutor> poller;
    if (polling) {
        poller = std::make_unique<PollingExecutor>(ctx, onStart(executorTid));
    } else {
        executor = std::make_unique<ActionExecutor>(ctx, onStart(executorTid));
        executor->start();
    }
    if (listener) {
        listener->start();
    }
    while (listenerTid.load() == 0 || executorTid.load() == 0) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(50ms); // the confirmation has been read

    Result result;
    result.latencyUs.reserve(static_cast<std::size_t>(presses));
    for (int i = 0; i < presses; ++i) {
        sink.arm();
        const auto t0 = Steady::now();
        mouse.press(5);
        const auto t1 = sink.wait();
        const auto us = [t0](Steady::time_point t) {
            return std::chrono::duration<double, std::micro>(t - t0).count();
        };
        result.latencyUs.push_back(us(t1));
        if (stamped) {
            const auto [arrival, stored] = stamped->stamps(i + 1);
            result.arrivalUs.push_back(us(arrival));
            result.storeUs.push_back(us(stored));
            result.sinkUs.push_back(us(t1));
        }
        mouse.release(5);
        while (event.eventPending.load()) {
            event.eventPending.wait(true);
        }
        // Presses of a hand come at no particular moment: rests of 0.5 to 4.5 ms, spread over
        // more than one polling period so that the baseline is not measured in step with it.
        std::this_thread::sleep_for(std::chrono::microseconds(500 + (i * 7919) % 4000));
    }

    if (idleFor.count() == 0) {
        return result;
    }
    std::this_thread::sleep_for(100ms);
    const long before = contextSwitches(listenerTid) + contextSwitches(executorTid);
    std::this_thread::sleep_for(idleFor);
    const long after = contextSwitches(listenerTid) + contextSwitches(executorTid);
    result.idleWakeupsPerSecond =
        static_cast<double>(after - before) / std::chrono::duration<double>(idleFor).count();

    return result;
}

// The floor under press-to-action on this machine: the same two thread wake-ups (one through a
// condition variable, one through an atomic wait) with no Rivelo code in between.
std::vector<double> wakeupChain(int presses) {
    std::mutex mu;
    std::condition_variable cv;
    bool reported = false, quit = false;
    std::atomic<bool> pending{false}, stop{false};
    std::atomic<int> done{0};
    Steady::time_point acted;
    std::thread executor([&] {
        platform::raiseThreadPriority();
        for (;;) {
            pending.wait(false);
            if (stop.load()) {
                return;
            }
            acted = Steady::now();
            pending.store(false);
            done.store(1);
            done.notify_one();
        }
    });
    std::thread listener([&] {
        platform::raiseThreadPriority();
        for (;;) {
            std::unique_lock lock(mu);
            cv.wait(lock, [&] { return reported || quit; });
            if (quit) {
                return;
            }
            reported = false;
            pending.store(true);
            pending.notify_one();
        }
    });
    std::vector<double> us;
    for (int i = 0; i < presses; ++i) {
        const auto t0 = Steady::now();
        {
            std::lock_guard lock(mu);
            reported = true;
        }
        cv.notify_one();
        done.wait(0);
        done.store(0);
        us.push_back(std::chrono::duration<double, std::micro>(acted - t0).count());
        std::this_thread::sleep_for(std::chrono::microseconds(500 + (i * 7919) % 4000));
    }
    {
        std::lock_guard lock(mu);
        quit = true;
    }
    cv.notify_one();
    stop.store(true);
    pending.store(true);
    pending.notify_one();
    listener.join();
    executor.join();
    return us;
}

} // namespace

void printStages(const Result& r, const char* suffix) {
    // Each stage's own share: from the press to the arrival, from the arrival to the store, from
    // the store to the sink.
    std::vector<double> store, sink;
    for (std::size_t i = 0; i < r.sinkUs.size(); ++i) {
        store.push_back(r.storeUs[i] - r.arrivalUs[i]);
        sink.push_back(r.sinkUs[i] - r.storeUs[i]);
    }
    for (const auto& [name, v] : {std::pair{"stage_report_arrival", &r.arrivalUs},
                                  std::pair{"stage_listener_store", &std::as_const(store)},
                                  std::pair{"stage_executor_to_sink", &std::as_const(sink)}}) {
        std::printf("%s_us_p50%s %.1f\n", name, suffix, percentile(*v, 0.50));
        std::printf("%s_us_p99%s %.1f\n", name, suffix, percentile(*v, 0.99));
    }
}

int main(int argc, char** argv) {
    const int presses = argc > 1 ? std::max(100, std::atoi(argv[1])) : 10000;
    const bool realtime = platform::raiseThreadPriority() == platform::ThreadPriority::Realtime;
    std::printf("realtime_priority_granted %d\n", realtime ? 1 : 0);
    const auto waiting = measure(false, presses, 3000ms);
    std::printf("press_to_action_us_p50 %.1f\n", percentile(waiting.latencyUs, 0.50));
    std::printf("press_to_action_us_p99 %.1f\n", percentile(waiting.latencyUs, 0.99));
    std::printf("idle_wakeups_per_s %.2f\n", waiting.idleWakeupsPerSecond);
    std::fflush(stdout);
    const auto polled = measure(true, presses, 1000ms);
    std::printf("press_to_action_polling_us_p50 %.1f\n", percentile(polled.latencyUs, 0.50));
    std::printf("press_to_action_polling_us_p99 %.1f\n", percentile(polled.latencyUs, 0.99));
    std::printf("idle_wakeups_polling_per_s %.2f\n", polled.idleWakeupsPerSecond);
    const auto floor = wakeupChain(presses);
    std::printf("wakeup_chain_baseline_us_p50 %.1f\n", percentile(floor, 0.50));
    std::printf("wakeup_chain_baseline_us_p99 %.1f\n", percentile(floor, 0.99));
    printStages(measure(false, presses / 2, 0ms, true), "");
    std::fflush(stdout);

    const bench::BackgroundLoad load(std::chrono::seconds(120));
    const auto loaded = measure(false, presses, 0ms);
    std::printf("press_to_action_us_p50_loaded %.1f\n", percentile(loaded.latencyUs, 0.50));
    std::printf("press_to_action_us_p99_loaded %.1f\n", percentile(loaded.latencyUs, 0.99));
    const auto floorLoaded = wakeupChain(presses);
    std::printf("wakeup_chain_baseline_us_p50_loaded %.1f\n", percentile(floorLoaded, 0.50));
    std::printf("wakeup_chain_baseline_us_p99_loaded %.1f\n", percentile(floorLoaded, 0.99));
    printStages(measure(false, presses / 2, 0ms, true), "_loaded");
    return 0;
}
