// Sleep and resume: the settings are sent again after a resume; a removal of the mouse around a
// sleep waits for it (rediscovered at an arrival, sent its settings) and ends the program only
// when the wait runs out; logind's signal reaches the program from the bus and only from logind.
#include "base/system_clock.h"
#include "desktop/power_watch.h"
#include "platform/power/logind_power_events.h"

#include "tests/ui/wait_until.h"
#include "tests/unit/test_support.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace rivelo {
namespace {

using namespace std::chrono_literals;
using test::ScriptedPowerEvents;
using test::waitUntil;

// The window's side: counts what the watch asks for; the mouse is back when mouseThere says so.
struct WindowSide {
    int sends = 0;
    int discoveries = 0;
    int ends = 0;
    bool mouseThere = false;
    bool sentOnUiThread = true;
    PowerWatch::Actions actions() {
        return {[this] {
                    ++sends;
                    sentOnUiThread = sentOnUiThread && QThread::currentThread() == qApp->thread();
                },
                [this] {
                    ++discoveries;
                    return mouseThere;
                },
                [this] { ++ends; }};
    }
};

// Short limits so that a wait runs out within the test; the rules' own figures are tested with
// a manual clock in the unit tests.
constexpr auto kSettle = 2s;
constexpr auto kWait = 300ms;

class PowerWatchTest : public ::testing::Test {
protected:
    ScriptedPowerEvents events;
    WindowSide window;
    PowerWatch watch{&events, window.actions(), SystemClock::instance(),
                     ResumeGuard(kSettle, kWait)};
};

TEST_F(PowerWatchTest, ResumeSendsTheSettingsAgain) {
    ASSERT_TRUE(watch.start());
    events.fire(PowerEvent::Suspending);
    EXPECT_EQ(window.sends, 0);
    events.fire(PowerEvent::Resumed);
    EXPECT_EQ(window.sends, 1);
    watch.stop();
    EXPECT_FALSE(events.started());
}

TEST_F(PowerWatchTest, EventsFromAnotherThreadArriveOnTheUiThread) {
    ASSERT_TRUE(watch.start());
    std::thread([this] { events.fire(PowerEvent::Resumed); }).join();
    ASSERT_TRUE(waitUntil([&] { return window.sends == 1; }));
    EXPECT_TRUE(window.sentOnUiThread);
}

TEST_F(PowerWatchTest, RemovalWithoutSleepEndsTheProgram) {
    ASSERT_TRUE(watch.start());
    EXPECT_FALSE(watch.waitInsteadOfEnding());
    EXPECT_FALSE(watch.waiting());
    EXPECT_FALSE(watch.deviceArrived()); // an arrival outside a wait is the link's
    EXPECT_EQ(window.discoveries, 0);
}

TEST_F(PowerWatchTest, NoPowerEventsNoWait) {
    events.available = false;
    EXPECT_FALSE(watch.start());
    PowerWatch none(nullptr, window.actions());
    EXPECT_FALSE(none.start());
    EXPECT_FALSE(none.waitInsteadOfEnding());
}

TEST_F(PowerWatchTest, MouseBackAfterResumeIsSentItsSettings) {
    ASSERT_TRUE(watch.start());
    events.fire(PowerEvent::Suspending);
    ASSERT_TRUE(watch.waitInsteadOfEnding()); // removed while asleep
    events.fire(PowerEvent::Resumed);
    EXPECT_EQ(window.sends, 0);         // no mouse to send to yet
    EXPECT_TRUE(watch.deviceArrived()); // some other device, or only one of the mouse's nodes
    EXPECT_EQ(window.discoveries, 1);
    EXPECT_TRUE(watch.waiting());
    window.mouseThere = true;
    EXPECT_TRUE(watch.deviceArrived());
    EXPECT_EQ(window.sends, 1);
    EXPECT_FALSE(watch.waiting());
    // The deadline of the finished wait never ends the program.
    waitUntil([] { return false; }, static_cast<int>(3 * kWait / 1ms));
    EXPECT_EQ(window.ends, 0);
    EXPECT_EQ(window.sends, 1);
}

TEST_F(PowerWatchTest, WaitRunsOutAndTheProgramEnds) {
    ASSERT_TRUE(watch.start());
    events.fire(PowerEvent::Resumed);
    ASSERT_EQ(window.sends, 1);
    ASSERT_TRUE(watch.waitInsteadOfEnding()); // just after the resume
    EXPECT_TRUE(watch.waitInsteadOfEnding()); // the second node of the mouse going too
    ASSERT_TRUE(waitUntil([&] { return window.ends > 0; }));
    EXPECT_EQ(window.ends, 1);
    EXPECT_EQ(window.discoveries, 1); // one last look at the deadline
    EXPECT_EQ(window.sends, 1);
}

TEST_F(PowerWatchTest, MouseFoundAtTheDeadlineIsKept) {
    ASSERT_TRUE(watch.start());
    events.fire(PowerEvent::Resumed);
    ASSERT_TRUE(watch.waitInsteadOfEnding());
    window.mouseThere = true; // back without an arrival being reported
    ASSERT_TRUE(waitUntil([&] { return window.sends == 2; }));
    EXPECT_EQ(window.ends, 0);
    EXPECT_FALSE(watch.waiting());
}

// ---- logind on a bus

// A message bus of the test's own (a session bus, where anyone may own any name, so the test
// can stand in for logind).
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !dir_.isValid()) {
            return;
        }
        daemon_.start(daemon, {QStringLiteral("--session"),
                               QStringLiteral("--address=unix:dir=") + dir_.path(),
                               QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted() && waitUntil([&] { return daemon_.canReadLine(); })) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~PrivateBus() {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QString address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

QDBusMessage prepareForSleep(bool start) {
    QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                QStringLiteral("org.freedesktop.login1.Manager"),
                                                QStringLiteral("PrepareForSleep"));
    m << start;
    return m;
}

TEST(LogindPowerEvents, PrepareForSleepFromLogindOnly) {
    PrivateBus bus;
    if (bus.address().isEmpty()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    QDBusConnection listener =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("rivelo-test-listener"));
    QDBusConnection logind =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("rivelo-test-logind"));
    QDBusConnection stranger =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("rivelo-test-stranger"));
    ASSERT_TRUE(listener.isConnected() && logind.isConnected() && stranger.isConnected());
    ASSERT_TRUE(logind.registerService(QStringLiteral("org.freedesktop.login1")));

    std::vector<PowerEvent> seen;
    {
        LogindPowerEvents power(listener);
        ASSERT_TRUE(power.start([&](PowerEvent e) { seen.push_back(e); }));
        // Match rules reach the bus asynchronously: the first event is sent until it is heard.
        ASSERT_TRUE(waitUntil([&] {
            logind.send(prepareForSleep(true));
            return waitUntil([&] { return !seen.empty(); }, 100);
        }));
        seen.clear();
        stranger.send(prepareForSleep(true)); // not logind: ignored
        logind.send(prepareForSleep(false));
        ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(seen, std::vector<PowerEvent>{PowerEvent::Resumed});

        power.stop();
        seen.clear();
        logind.send(prepareForSleep(true));
        logind.send(prepareForSleep(false));
        // A round trip to the bus after the signals: they have been routed by then.
        logind.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")));
        waitUntil([] { return false; }, 200);
        EXPECT_TRUE(seen.empty());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("rivelo-test-listener"));
    QDBusConnection::disconnectFromBus(QStringLiteral("rivelo-test-logind"));
    QDBusConnection::disconnectFromBus(QStringLiteral("rivelo-test-stranger"));
}

std::vector<QString> g_messages;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& text) {
    g_messages.push_back(text);
}

// The program's own path: the system bus, here at an address where nothing listens.
TEST(LogindPowerEvents, NoSystemBusNoEventsNothingPrinted) {
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
    {
        LogindPowerEvents power;
        EXPECT_FALSE(power.start([](PowerEvent) {}));
    }
    qInstallMessageHandler(previous);
    qunsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_TRUE(g_messages.empty()) << g_messages.front().toStdString();
}

} // namespace
} // namespace rivelo
