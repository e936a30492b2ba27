// The remote-desktop portal over a bus of the test's own, against a stand-in portal that owns
// the portal's name: the calls and options of the asking (keyboard and pointer, persist_mode 2,
// the restore token offered), the answers through the Request objects' Response signals, the
// events into the session, a session the desktop closes.
#include "platform/portal/remote_desktop_dbus.h"
#include "tests/ui/wait_until.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace rivelo {
namespace {

using test::waitUntil;

// Runs a RemoteDesktopDBus client and a StandInPortal object against each other in one process,
// over two named connections to a dbus-daemon child. SetUp opens the connections and builds the
// portal object, serve() puts it on the bus, and ask() starts the client and waits for its answer.
// Each portal method records its call and returns a request path, while the result follows as a
// signal from a zero timer, so nothing moves on without an event loop. Tests set the portal's
// public fields before asking and read its recorded calls, options and events afterwards.
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A session bus of the test's own, where the test may own the portal's name.
class PrivateBus {
public:
    // Leaves address_ empty when the daemon is not found, does not start or prints nothing; SetUp
    // takes the empty address as its cue to skip.
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !dir_.isValid()) {
            return;
        }
        // With unix:dir= the daemon picks the socket's name inside the folder itself, so the real
        // address is known only once it is printed to standard output. --nofork keeps the daemon
        // the direct child, so the kill in the destructor reaches it.
        daemon_.start(daemon, {QStringLiteral("--session"),
                               QStringLiteral("--address=unix:dir=") + dir_.path(),
                               QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (daemon_.waitForStarted() && waitUntil([&] { return daemon_.canReadLine(); })) {
            address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        }
    }
    ~PrivateBus() {
        // Waiting after the kill means the daemon is gone before dir_ is removed: members are
        // destroyed after this body, in reverse order, so dir_ goes last.
        daemon_.kill();
        daemon_.waitForFinished();
    }
    QString address() const { return address_; }

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// The portal's side: answers each call with its Request object's path, then the Response.
class StandInPortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.RemoteDesktop")
    Q_PROPERTY(uint version READ version)
public:
    // QDBusConnection is a handle, so this copy sends on the same connection that serve()
    // registers the object on.
    explicit StandInPortal(const QDBusConnection& bus) : bus_(bus) {}

    // Read through the version property at each request, so a test can change it between two
    // askings.
    uint interfaceVersion = 2;
    uint version() const { return interfaceVersion; }

    uint startResponse = 0;  // 0 granted, 1 refused, 2 ended otherwise
    // A set of bits, 1 for the keyboard and 2 for the pointer: 3 is both, 2 the pointer alone.
    uint devicesGranted = 3; // keyboard and pointer
    bool createSessionFails = false;
    // An empty string leaves restore_token out of Start's results altogether.
    QString newToken = QStringLiteral("token-2");
    // Replaced by each SelectDevices call, so after an asking it holds that asking's options
    // alone; calls and events only grow until a test clears them.
    QVariantMap selectOptions;
    QStringList calls;
    QStringList events;
    QString session;

    // Needs an earlier CreateSession, because the session's path is the object path the signal is
    // sent from.
    void closeSession() {
        bus_.send(QDBusMessage::createSignal(session,
                                             QStringLiteral("org.freedesktop.portal.Session"),
                                             QStringLiteral("Closed"))
                  << QVariantMap{});
    }

public slots:
    // The trailing QDBusMessage is not an argument of the D-Bus method: Qt fills it with the
    // incoming call, which gives the sender's name and lets the slot answer by itself.
    QDBusObjectPath CreateSession(const QVariantMap& options, const QDBusMessage& msg) {
        calls << QStringLiteral("CreateSession");
        if (createSessionFails) {
            // Stops Qt from replying with the return value, so the caller gets the error as its
            // one reply and the empty path below is not sent.
            msg.setDelayedReply(true);
            bus_.send(msg.createErrorReply(QDBusError::AccessDenied, QStringLiteral("no way")));
            return {};
        }
        // A caller named :1.5 that passes the token abc gets
        // /org/freedesktop/portal/desktop/session/1_5/abc.
        session = kPortalPath + QStringLiteral("/session/") + senderPart(msg) + QLatin1Char('/') +
                  options.value(QStringLiteral("session_handle_token")).toString();
        return respond(msg, options, 0, {{QStringLiteral("session_handle"), session}});
    }
    QDBusObjectPath SelectDevices(const QDBusObjectPath& s, const QVariantMap& options,
                                  const QDBusMessage& msg) {
        calls << QStringLiteral("SelectDevices");
        selectOptions = options;
        // The slot runs in the test's own process, so a wrong session path fails the test that is
        // running.
        EXPECT_EQ(s.path(), session);
        return respond(msg, options, 0, {});
    }
    QDBusObjectPath Start(const QDBusObjectPath& s, const QString& parentWindow,
                          const QVariantMap& options, const QDBusMessage& msg) {
        calls << QStringLiteral("Start");
        EXPECT_EQ(s.path(), session);
        EXPECT_EQ(parentWindow, QString());
        QVariantMap results{{QStringLiteral("devices"), devicesGranted}};
        if (!newToken.isEmpty()) {
            results.insert(QStringLiteral("restore_token"), newToken);
        }
        // Devices and token go out with response 0 only; a refusal or other ending carries an
        // empty map.
        return respond(msg, options, startResponse, startResponse == 0 ? results : QVariantMap{});
    }
    void NotifyKeyboardKeycode(const QDBusObjectPath& s, const QVariantMap&, int keycode,
                               uint state) {
        // The last number is 1 when the event names the current session and 0 when it does not, so
        // "key 30 1 1" is key 30 pressed in the right session.
        events << QStringLiteral("key %1 %2 %3").arg(keycode).arg(state).arg(s.path() == session);
    }
    void NotifyPointerButton(const QDBusObjectPath& s, const QVariantMap&, int button, uint state) {
        events << QStringLiteral("button %1 %2 %3").arg(button).arg(state).arg(s.path() == session);
    }

private:
    static QString senderPart(const QDBusMessage& msg) {
        // Drops the leading colon and turns dots into underscores: :1.42 becomes 1_42.
        return msg.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
    }
    // The Request object's path for the caller's handle token, answered once the reply is out.
    QDBusObjectPath respond(const QDBusMessage& msg, const QVariantMap& options, uint code,
                            const QVariantMap& results) {
        const QString request = kPortalPath + QStringLiteral("/request/") + senderPart(msg) +
                                QLatin1Char('/') +
                                options.value(QStringLiteral("handle_token")).toString();
        // The timer fires only after this slot has returned and Qt has sent its reply, so the
        // caller learns the request's path before the Response. The values are captured by copy
        // because the arguments are gone by then, and the context object cancels the timer if the
        // portal is destroyed first.
        QTimer::singleShot(0, this, [this, request, code, results] {
            bus_.send(QDBusMessage::createSignal(request,
                                                 QStringLiteral("org.freedesktop.portal.Request"),
                                                 QStringLiteral("Response"))
                      << code << results);
        });
        return QDBusObjectPath(request);
    }

    QDBusConnection bus_;
};

class RemoteDesktopOverDBus : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address().isEmpty()) {
            // A skip in SetUp also keeps the test's body from running.
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
        client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal-client"));
        desktop = QDBusConnection::connectToBus(bus.address(), QStringLiteral("portal-desktop"));
        ASSERT_TRUE(client.isConnected() && desktop.isConnected());
        portal.emplace(desktop);
    }
    void TearDown() override {
        // Connection names are global to the process, and connectToBus returns the existing
        // connection for a name in use. Without this the next test would get the connection to
        // this test's dead bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("portal-desktop"));
    }
    // Kept apart from SetUp so that a test can build its client before the portal is on the bus,
    // or set the portal up first.
    void serve() {
        ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        ASSERT_TRUE(desktop.registerObject(kPortalPath, &*portal,
                                           QDBusConnection::ExportAllSlots |
                                               QDBusConnection::ExportAllProperties));
    }
    // Starts and waits for the answer.
    std::optional<RemoteDesktopPortal::Answer> ask(RemoteDesktopDBus& rd,
                                                   const std::string& token) {
        std::optional<RemoteDesktopPortal::Answer> answer;
        rd.start(token, [&answer](const RemoteDesktopPortal::Answer& a) { answer = a; });
        // After ten seconds without an answer the optional comes back empty, so callers assert
        // has_value() before they read it.
        waitUntil([&] { return answer.has_value(); }, 10000);
        return answer;
    }

    // Declared first and so destroyed last: the daemon outlives the portal object and both
    // connection handles.
    PrivateBus bus;
    // QDBusConnection has no default constructor, so both members start unconnected until SetUp
    // assigns the real ones.
    QDBusConnection client{QString()};
    QDBusConnection desktop{QString()};
    std::optional<StandInPortal> portal;
};

TEST_F(RemoteDesktopOverDBus, AsksForKeyboardAndPointerWithTheTokenAndPlaysIntoTheSession) {
    // Built before serve(), so available() has to notice a portal that came onto the bus after the
    // client was made.
    RemoteDesktopDBus rd(client);
    serve();
    EXPECT_TRUE(rd.available());
    // Had this gone out, it would stand first in events and break the exact list compared below.
    rd.keyboardKeycode(30, true); // no session yet: nothing goes out

    const auto answer = ask(rd, "token-1");
    ASSERT_TRUE(answer.has_value()) << "no answer";
    EXPECT_EQ(answer->outcome, RemoteDesktopPortal::Outcome::Granted) << answer->error;
    EXPECT_EQ(answer->restoreToken, "token-2");
    EXPECT_EQ(portal->calls,
              (QStringList{QStringLiteral("CreateSession"), QStringLiteral("SelectDevices"),
                           QStringLiteral("Start")}));
    EXPECT_EQ(portal->selectOptions.value(QStringLiteral("types")).toUInt(), 3u);
    EXPECT_EQ(portal->selectOptions.value(QStringLiteral("persist_mode")).toUInt(), 2u);
    EXPECT_EQ(portal->selectOptions.value(QStringLiteral("restore_token")).toString(),
              QStringLiteral("token-1"));

    rd.keyboardKeycode(30, true);
    rd.keyboardKeycode(30, false);
    // 0x110 is 272 in decimal, the number in the expected texts.
    rd.pointerButton(0x110, true);
    rd.pointerButton(0x110, false);
    ASSERT_TRUE(waitUntil([&] { return portal->events.size() == 4; }, 10000))
        << portal->events.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(portal->events,
              (QStringList{QStringLiteral("key 30 1 1"), QStringLiteral("key 30 0 1"),
                           QStringLiteral("button 272 1 1"), QStringLiteral("button 272 0 1")}));

    // The desktop ends the session: told, and nothing goes out any more.
    bool closed = false;
    rd.onClosed([&closed] { closed = true; });
    portal->closeSession();
    ASSERT_TRUE(waitUntil([&] { return closed; }, 10000));
    rd.keyboardKeycode(31, true);
    // The condition never holds, so this simply gives a stray key 200 ms to arrive before the
    // count is taken.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(portal->events.size(), 4);
}

TEST_F(RemoteDesktopOverDBus, PersistenceIsAskedOfPortalsThatHaveIt) {
    // persist and offered say whether the persist_mode and restore_token options must be present:
    // version 2 with an empty token expects the first without the second.
    struct Case {
        uint version;
        const char* token;
        bool persist;
        bool offered;
    };
    serve();
    // Version 1 knows neither persistence nor tokens; no token: none offered.
    for (const Case c :
         {Case{1, "t", false, false}, Case{2, "", true, false}, Case{2, "t", true, true}}) {
        SCOPED_TRACE(c.version);
        // Set before the client is built, so the case holds whether the client reads the version
        // on construction or on start.
        portal->interfaceVersion = c.version;
        RemoteDesktopDBus rd(client);
        const auto answer = ask(rd, c.token);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->outcome, RemoteDesktopPortal::Outcome::Granted);
        EXPECT_EQ(portal->selectOptions.contains(QStringLiteral("persist_mode")), c.persist);
        EXPECT_EQ(portal->selectOptions.contains(QStringLiteral("restore_token")), c.offered);
        EXPECT_EQ(portal->selectOptions.value(QStringLiteral("types")).toUInt(), 3u);
    }
}

TEST_F(RemoteDesktopOverDBus, RefusalsAndFailuresAreToldApart) {
    using O = RemoteDesktopPortal::Outcome;
    struct Case {
        uint response;
        uint devices;
        bool createFails;
        O outcome;
    };
    const Case cases[] = {
        {1, 3, false, O::Refused}, // the user said no
        {2, 3, false, O::Failed},  // ended otherwise
        {0, 2, false, O::Refused}, // allowed the pointer only: no keys to play
        {0, 3, true, O::Failed},   // the portal's call itself failed
    };
    serve();
    for (const Case& c : cases) {
        // Gives each case its own number in a failure message: 13, 23, 2 and 103.
        SCOPED_TRACE(c.response * 10 + c.devices + (c.createFails ? 100 : 0));
        portal->startResponse = c.response;
        portal->devicesGranted = c.devices;
        portal->createSessionFails = c.createFails;
        // The portal object is shared by all cases, so events of an earlier one would otherwise
        // count against this one.
        portal->events.clear();
        RemoteDesktopDBus rd(client);
        const auto answer = ask(rd, "t");
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->outcome, c.outcome);
        // In the pointer-only case the portal does send token-2, so the client has to withhold it
        // when it reports a refusal.
        EXPECT_TRUE(answer->restoreToken.empty());
        if (c.createFails) {
            EXPECT_NE(answer->error.find("no way"), std::string::npos) << answer->error;
        }
        // In the first three cases a session was created before the asking failed, so its mere
        // existence must not let keys through.
        rd.keyboardKeycode(30, true);
        waitUntil([] { return false; }, 100);
        EXPECT_TRUE(portal->events.isEmpty());
    }
}

} // namespace
} // namespace rivelo

#include "remote_desktop_dbus_test.moc"
