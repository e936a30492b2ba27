// The composition root: a start-up send, a press through the mouse reaching the executor, and a
// close that stops a worker waiting for a message box without waiting for the UI thread.
#include "base/system_clock.h"
#include "device/report_encoder.h"
#include "device/simulated_mouse.h"
#include "services/session.h"
#include "settings/function_table.h"
#include "settings/profile_file.h"
#include "tests/unit/action_support.h"
#include "tests/unit/test_support.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace rivelo {
namespace {

using namespace test;
using namespace std::chrono_literals;

// A UI thread that runs queued work only when the test says so, as an event loop blocked in a
// close would.
class QueuedUi final : public UiHost {
public:
    void messageBox(const std::string& text) override {
        std::lock_guard lock(mu_);
        boxes_.push_back(text);
    }
    void invalidate() override {}
    void runOnUi(std::function<void()> fn) override {
        std::lock_guard lock(mu_);
        queue_.push_back(std::move(fn));
    }
    std::size_t queued() {
        std::lock_guard lock(mu_);
        return queue_.size();
    }
    void runQueued() {
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(mu_);
            work.swap(queue_);
        }
        for (auto& fn : work) {
            fn();
        }
    }
    std::vector<std::string> boxes() {
        std::lock_guard lock(mu_);
        return boxes_;
    }

private:
    std::mutex mu_;
    std::vector<std::function<void()>> queue_;
    std::vector<std::string> boxes_;
};

template <class Pred> bool eventually(Pred pred) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

class SessionTest : public ::testing::Test {
protected:
    // Profile 1: button 5 switches to the next profile. Profile 2 still holds the colour-picker
    // code on button 2, so its send asks for a message box from the executor thread.
    void SetUp() override {
        writeFile(dir.file("config.ini"), "[Init]\r\nCurConfig=1\r\n"
                                          "[Config1]\r\nK1=1\r\nK5=40\r\n"
                                          "[Config2]\r\nK1=1\r\nK2=19\r\n");
        session = std::make_unique<Session>(
            SessionPorts{mouse, sink, shell, SystemClock::instance(), ui}, dir.file("config.ini"));
        ASSERT_TRUE(session->openDevice());
        loadStartupProfile(session->settings, dir.file("config.ini"));
        session->sender().sendSettings();
        session->start();
        // The first press confirms the send, the second one is the button's function.
        mouse.press(5);
        ASSERT_TRUE(eventually([&] { return session->driver.settingsConfirmed.load(); }));
        mouse.release(5);
        mouse.press(5);
        ASSERT_TRUE(eventually([&] { return ui.queued() == 1; }));
    }

    TempDir dir;
    SimulatedMouse mouse;
    RecordingSink sink;
    RecordingShell shell;
    QueuedUi ui;
    std::unique_ptr<Session> session;
};

TEST_F(SessionTest, AWorkersMessageBoxIsShownOnTheUiThreadAndTheSendGoesOn) {
    EXPECT_TRUE(ui.boxes().empty()); // the executor waits for the UI thread
    ui.runQueued();
    EXPECT_EQ(ui.boxes(), std::vector<std::string>{kMsgColorKeyInvalid});
    ASSERT_TRUE(eventually([&] { return !session->event.eventPending.load(); }));
    EXPECT_EQ(session->settings.currentProfile, 2);
    EXPECT_EQ(session->settings.profile.buttonFunction[1], kFnTripleClick);
    session->stop();
}

TEST_F(SessionTest, ACloseStopsAWorkerThatWaitsForTheUiThread) {
    // The UI thread closes while the executor waits for its message box: the close must not wait
    // for the box, and the box must not appear afterwards.
    auto closed = std::async(std::launch::async, [&] { session->stop(); });
    ASSERT_EQ(closed.wait_for(10s), std::future_status::ready) << "the close waits for the UI";
    EXPECT_FALSE(session->executor().running());
    EXPECT_FALSE(session->listener().running());
    ui.runQueued(); // the event loop runs on after the close
    EXPECT_TRUE(ui.boxes().empty());
}

} // namespace
} // namespace rivelo
