#pragma once
// Test doubles of the host-action tests: a manual clock with timed hooks, recorders of the input
// sink and the device commands (the host shell's is tests/support/recording_shell.h), and the
// executor tests' fixture.
#include "platform/text/text_support.h"
#include "ports/clock.h"
#include "ports/input_sink.h"
#include "services/action_executor.h"
#include "tests/support/recording_shell.h"
#include "tests/unit/test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace rivelo::test {

using namespace std::chrono_literals;

// Time moves only when a sleeper asks for it (or advance() is called); sleepUntil returns at
// once with the time set to the deadline. Hooks run on the sleeping thread when the time reaches
// them, which is how a test makes things happen "during" a pause.
class ManualClock final : public Clock {
public:
    static constexpr TimePoint kStart = TimePoint{} + std::chrono::hours(1);

    TimePoint now() override {
        std::lock_guard lock(mu_);
        return now_;
    }
    void sleepUntil(TimePoint deadline) override {
        std::vector<std::function<void()>> due;
        {
            std::lock_guard lock(mu_);
            ++sleeps_;
            if (deadline > now_) {
                now_ = deadline;
            }
            for (auto it = hooks_.begin(); it != hooks_.end();) {
                if (it->first <= now_) {
                    due.push_back(std::move(it->second));
                    it = hooks_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& fn : due) {
            fn();
        }
    }
    std::uint32_t timeOfDayMs() override { return 0; }

    void advance(Duration d) {
        std::lock_guard lock(mu_);
        now_ += d;
    }
    // Runs fn when the time first reaches kStart + at during a sleep.
    void at(Duration at, std::function<void()> fn) {
        std::lock_guard lock(mu_);
        hooks_.emplace_back(kStart + at, std::move(fn));
    }
    // Milliseconds since kStart.
    long long elapsedMs() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(now() - kStart).count();
    }
    int sleeps() {
        std::lock_guard lock(mu_);
        return sleeps_;
    }

private:
    std::mutex mu_;
    TimePoint now_ = kStart;
    std::vector<std::pair<TimePoint, std::function<void()>>> hooks_;
    int sleeps_ = 0;
};

// Records every event as text: "VK+" / "VK-" with the code in hex ("2C+"), mouse buttons as "L+",
// "R-", "M+"; and when each was sent.
class RecordingSink final : public InputSink {
public:
    explicit RecordingSink(Clock* clock = nullptr) : clock_(clock) {}

    void key(std::uint8_t vk, bool down) override {
        char text[8];
        std::snprintf(text, sizeof text, "%02X%c", vk, down ? '+' : '-');
        add(text);
    }
    void mouseButton(MouseButton b, bool down) override {
        const char name = b == MouseButton::Left ? 'L' : b == MouseButton::Right ? 'R' : 'M';
        add(std::string(1, name) + (down ? "+" : "-"));
    }
    void flush() override {
        std::lock_guard lock(mu_);
        ++flushes;
    }
    // Called after each event is recorded, outside the lock (to let time pass in a test).
    std::function<void()> afterEvent;

    std::vector<std::string> events() {
        std::lock_guard lock(mu_);
        return events_;
    }
    std::vector<long long> timesMs() {
        std::lock_guard lock(mu_);
        return times_;
    }
    std::size_t size() {
        std::lock_guard lock(mu_);
        return events_.size();
    }
    int flushes = 0;

private:
    void add(std::string e) {
        {
            std::lock_guard lock(mu_);
            events_.push_back(std::move(e));
            if (clock_ != nullptr) {
                times_.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     clock_->now() - ManualClock::kStart)
                                     .count());
            }
        }
        if (afterEvent) {
            afterEvent();
        }
    }
    Clock* clock_;
    std::mutex mu_;
    std::vector<std::string> events_;
    std::vector<long long> times_;
};

// Records the sends with the DPI level they were made at.
class RecordingDevice final : public DeviceCommands {
public:
    explicit RecordingDevice(const SettingsState& s) : settings_(s) {}
    void sendDpiLevel() override { add("dpi " + std::to_string(settings_.profile.dpiLevel)); }
    void sendSettings() override { add("settings"); }
    std::vector<std::string> calls() {
        std::lock_guard lock(mu_);
        return calls_;
    }

private:
    void add(std::string c) {
        std::lock_guard lock(mu_);
        calls_.push_back(std::move(c));
    }
    const SettingsState& settings_;
    std::mutex mu_;
    std::vector<std::string> calls_;
};

// The executor's context over recorders: a manual clock, the factory profile 1 and config.ini in a
// temporary folder.
class ActionTest : public ::testing::Test {
protected:
    ActionTest() {
        platform::installTextSupport(); // as the program does at start
        settings.applyFactoryProfile();
        settings.currentProfile = 1;
    }

    // Adds a macro with these steps and returns its slot.
    int addMacro(const std::vector<MacroStep>& steps, std::uint8_t repeatMode = 0,
                 std::uint16_t repeatCount = 1) {
        const int slot = macros.count();
        macros.addMacro(u"macro" + std::u16string(1, static_cast<char16_t>(u'a' + slot)));
        macros.modify(slot, [&](MacroRecord& r) {
            r.setRepeatMode(repeatMode);
            r.setRepeatCount(repeatCount);
            r.setSteps(steps);
        });
        return slot;
    }
    // Button 1 holding a code, then its press.
    void press(std::int32_t code) {
        settings.profile.buttonFunction[0] = code;
        runButtonFunction(ctx, 1);
    }

    test::TempDir dir;
    SettingsState settings;
    DriverState driver;
    MacroTable macros;
    ButtonEvent event;
    test::ManualClock clock;
    test::RecordingSink sink{&clock};
    test::RecordingShell shell;
    test::RecordingUiHost ui;
    test::RecordingDevice device{settings};
    ActionContext ctx{settings, driver, macros, event,  sink,
                      shell,    clock,  ui,     device, dir.file("config.ini")};
};

} // namespace rivelo::test
