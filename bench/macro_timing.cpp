// Macro timing: how far each step's event lands from the ideal schedule (start + the sum of the
// pauses before it) over a 200-step macro with pauses of 5 to 50 ms, played by the executor's
// playback (absolute deadlines) and by plain relative sleeps after each step; beside the floor of
// this machine's timers (a bare loop sleeping until the same deadlines), on an idle machine and
// while every core is kept busy at normal priority (the _loaded figures).
//
// With --session, the same macro is also played into the input path this session gets (the sink
// the program would make: XTest, the uinput device, a wlroots compositor's virtual keyboard, KWin's
// fake input), each event stamped once the sink has sent it: the figures are named after the path
// (macro_timing_error_<path>_ms_*, send_<path>_us_*: how long one event takes to send).
#include "base/console_ui_host.h"
#include "base/desktop_session.h"
#include "base/system_clock.h"
#include "bench/background_load.h"
#include "macro/playback.h"
#include "platform/input/sinks.h"
#include "platform/shell/thread_priority.h"
#include "services/action_executor.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace rivelo;
using Steady = std::chrono::steady_clock;

class StampingSink final : public InputSink {
public:
    void key(std::uint8_t, bool) override { times.push_back(Steady::now()); }
    void mouseButton(MouseButton, bool) override { times.push_back(Steady::now()); }
    std::vector<Steady::time_point> times;
};

// The real sink of a path, each event stamped once the sink has sent it, with how long it took.
class SendingSink final : public InputSink {
public:
    explicit SendingSink(InputSink& real) : real_(real) {}
    void key(std::uint8_t vk, bool down) override {
        const auto start = Steady::now();
        real_.key(vk, down);
        real_.flush();
        note(start);
    }
    void mouseButton(MouseButton button, bool down) override {
        const auto start = Steady::now();
        real_.mouseButton(button, down);
        real_.flush();
        note(start);
    }
    std::vector<Steady::time_point> times;
    std::vector<double> sendUs;

private:
    void note(Steady::time_point start) {
        const auto end = Steady::now();
        times.push_back(end);
        sendUs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    InputSink& real_;
};

std::vector<MacroStep> makeSteps() {
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<int> pause(5, 50);
    std::vector<MacroStep> steps;
    for (int i = 0; i < 200; ++i) {
        const auto key = static_cast<std::uint8_t>('A' + (i / 2) % 26);
        steps.push_back({key, static_cast<std::uint8_t>(i % 2 == 0 ? 1 : 2),
                         static_cast<std::uint16_t>(pause(rng))});
    }
    return steps;
}

// Deviation of each event from start + the pauses before it, in ms.
std::vector<double> errors(const std::vector<Steady::time_point>& times,
                           const std::vector<MacroStep>& steps) {
    std::vector<double> out;
    auto ideal = times.front();
    for (std::size_t k = 0; k < times.size(); ++k) {
        out.push_back(
            std::abs(std::chrono::duration<double, std::milli>(times[k] - ideal).count()));
        ideal += std::chrono::milliseconds(steps[k].delayMs);
    }
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The floor: a loop that only sleeps until each deadline of the schedule, with the clock the
// playback uses, and notes when it woke.
std::vector<double> sleepFloor(const std::vector<MacroStep>& steps) {
    std::vector<Steady::time_point> times;
    times.reserve(steps.size());
    auto& clock = SystemClock::instance();
    auto deadline = clock.now();
    for (const auto& s : steps) {
        times.push_back(Steady::now());
        deadline += std::chrono::milliseconds(s.delayMs);
        clock.sleepUntil(deadline);
    }
    return errors(times, steps);
}

void print(const char* name, const char* suffix, const std::vector<double>& errors) {
    std::printf("%s_ms_max%s %.3f\n", name, suffix,
                *std::max_element(errors.begin(), errors.end()));
    std::printf("%s_ms_median%s %.3f\n", name, suffix, median(errors));
}

} // namespace

int main(int argc, char** argv) {
    const bool session = argc > 1 && std::string_view(argv[1]) == "--session";
    // Playback runs here as it does on the executor thread.
    platform::raiseThreadPriority();
    const auto steps = makeSteps();

    SettingsState settings;
    DriverState driver;
    MacroTable macros;
    ButtonEvent event;
    StampingSink sink;
    NullHostShell shell;
    ConsoleUiHost ui;
    NullDeviceCommands device;
    macros.addMacro(u"timing");
    macros.modify(0, [&](MacroRecord& r) { r.setSteps(steps); });
    ActionContext ctx{settings, driver, macros, event, sink, shell, SystemClock::instance(),
                      ui,       device, ""};
    const auto play = [&] {
        sink.times.clear();
        sink.times.reserve(steps.size());
        playMacro(ctx, 0);
        return errors(sink.times, steps);
    };
    if (session) {
        // The program's own choice of path for this session.
        std::string kind;
        auto real = platform::makeInputSink(desktopSessionOf(environmentDesktopFacts()), &kind);
        SendingSink sending(*real);
        ActionContext realCtx{
            settings, driver, macros, event, sending, shell, SystemClock::instance(),
            ui,       device, ""};
        sending.times.reserve(steps.size());
        playMacro(realCtx, 0);
        std::replace(kind.begin(), kind.end(), '-', '_');
        const auto name = "macro_timing_error_" + kind;
        print(name.c_str(), "", errors(sending.times, steps));
        std::printf("send_%s_us_median %.1f\n", kind.c_str(), median(sending.sendUs));
        std::printf("send_%s_us_max %.1f\n", kind.c_str(),
                    *std::max_element(sending.sendUs.begin(), sending.sendUs.end()));
        print("sleep_floor", ("_" + kind).c_str(), sleepFloor(steps));
        return 0;
    }
    const auto absolute = play();
    const auto floor = sleepFloor(steps);

    // The same steps with one relative sleep of each pause after its step.
    StampingSink relative;
    relative.times.reserve(steps.size());
    for (const auto& s : steps) {
        performStep(relative, s.code, s.action);
        std::this_thread::sleep_for(std::chrono::milliseconds(s.delayMs));
    }
    const auto drift = errors(relative.times, steps);

    print("macro_timing_error", "", absolute);
    print("sleep_floor", "", floor);
    print("macro_timing_error_relative", "", drift);
    std::fflush(stdout);

    std::vector<double> absoluteLoaded, floorLoaded;
    {
        const bench::BackgroundLoad load(std::chrono::seconds(60));
        absoluteLoaded = play();
        floorLoaded = sleepFloor(steps);
    }
    print("macro_timing_error", "_loaded", absoluteLoaded);
    print("sleep_floor", "_loaded", floorLoaded);
    return 0;
}
