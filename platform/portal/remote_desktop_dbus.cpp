/*
 * Asks the desktop portal for a remote-desktop session and sends key and button events into it.
 * The outer class forwards to a Runner, which walks CreateSession, SelectDevices and Start in
 * turn: ask() makes the call, the Response signal lands in response(), and that slot takes in the
 * result and asks for the next step. step_ names the answer awaited, and finish() ends the walk
 * and hands the outcome to the caller's callback. Event senders may be on other threads, so the
 * session path and its running flag are shared under mu_; events are dropped until Start has been
 * granted.
 */
#include "platform/portal/remote_desktop_dbus.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <mutex>
#include <utility>

namespace rivelo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kRemoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");

// The device types and the persistence the portal is asked for.
constexpr uint kKeyboard = 1;
constexpr uint kPointer = 2;
constexpr uint kPersistUntilRevoked = 2;

// Names the request whose answer is awaited; Idle means that no asking is under way.
enum class Step { Idle, CreateSession, SelectDevices, Start };

} // namespace

// Lives on the thread that made the portal; every step of the asking runs there.
class RemoteDesktopDBus::Runner final : public QObject {
    Q_OBJECT
public:
    explicit Runner(const QDBusConnection& bus) : bus_(bus) {}

    bool available() {
        if (!bus_.isConnected()) {
            return false;
        }
        QDBusConnectionInterface* iface = bus_.interface();
        // A portal that is not running yet counts too, as long as the bus can start it on the
        // first call.
        return iface != nullptr && (iface->isServiceRegistered(kService).value() ||
                                    iface->activatableServiceNames().value().contains(kService));
    }

    void start(const std::string& token, Done done) {
        if (step_ != Step::Idle) {
            finish({Outcome::Failed, {}, "the portal is already being asked"});
        }
        done_ = std::move(done);
        restoreToken_ = QString::fromStdString(token);
        step_ = Step::CreateSession;
        // The interface's version first: persistence and restore tokens came with version 2.
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        get.setArguments({kRemoteDesktop, QStringLiteral("version")});
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, watcher](QDBusPendingCallWatcher*) {
                    watcher->deleteLater();
                    const QDBusPendingReply<QDBusVariant> reply = *watcher;
                    // A portal that cannot tell its version is treated as version 1, so neither
                    // persist_mode nor a restore token is sent to it.
                    version_ = reply.isError() ? 1u : reply.value().variant().toUInt();
                    if (step_ != Step::CreateSession) {
                        return;
                    }
                    ask(QStringLiteral("CreateSession"), {},
                        {{QStringLiteral("session_handle_token"), nextToken()}});
                });
    }

    void sendKey(int code, bool down) {
        notify(QStringLiteral("NotifyKeyboardKeycode"), code, down);
    }
    void sendButton(int code, bool down) {
        notify(QStringLiteral("NotifyPointerButton"), code, down);
    }

    // Taking the session out first makes a repeated close find nothing and return. The Closed
    // subscription goes before the Close call, so an end asked for here is not reported through
    // closed.
    void closeSession() {
        const QString session = takeSession();
        if (!session.isEmpty()) {
            bus_.disconnect(kService, session, kSession, QStringLiteral("Closed"), this,
                            SLOT(sessionClosed(QVariantMap)));
            bus_.send(QDBusMessage::createMethodCall(kService, session, kSession,
                                                     QStringLiteral("Close")));
        }
    }

    // Runs on the runner's thread when the portal ends a session after the asking is over. mu_
    // does not cover it, so set it before a session can end.
    std::function<void()> closed;

public slots:
    // Code 0 is success, 1 means the user cancelled, and other values are failures. The watch is
    // dropped first because request_ holds one path and the next step needs it.
    void response(uint code, const QVariantMap& results) {
        unwatch();
        if (code == 1) {
            closeSession();
            finish({Outcome::Refused, {}, {}});
            return;
        }
        if (code != 0) {
            closeSession();
            finish({Outcome::Failed,
                    {},
                    "the portal ended the request (response " + std::to_string(code) + ")"});
            return;
        }
        switch (step_) {
        case Step::CreateSession: {
            // The handle is accepted as an object path or as plain text. A path is unpacked by its
            // type, since QVariant's toString() gives an empty string for it.
            const QVariant handle = results.value(QStringLiteral("session_handle"));
            const QString session = handle.canConvert<QDBusObjectPath>() &&
                                            handle.userType() == qMetaTypeId<QDBusObjectPath>()
                                        ? handle.value<QDBusObjectPath>().path()
                                        : handle.toString();
            if (session.isEmpty()) {
                finish({Outcome::Failed, {}, "the portal gave no session"});
                return;
            }
            {
                std::lock_guard lock(mu_);
                session_ = session;
                sessionRunning_ = false;
            }
            bus_.connect(kService, session, kSession, QStringLiteral("Closed"), this,
                         SLOT(sessionClosed(QVariantMap)));
            step_ = Step::SelectDevices;
            QVariantMap options{{QStringLiteral("types"), kKeyboard | kPointer}};
            if (version_ >= 2) {
                options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
                if (!restoreToken_.isEmpty()) {
                    options.insert(QStringLiteral("restore_token"), restoreToken_);
                }
            }
            ask(QStringLiteral("SelectDevices"), QVariant::fromValue(QDBusObjectPath(session)),
                options);
            break;
        }
        case Step::SelectDevices:
            step_ = Step::Start;
            // Start takes a parent window between the session and the options; the empty string
            // stands for none, whereas leaving it out would change the call's signature.
            ask(QStringLiteral("Start"), QVariant::fromValue(QDBusObjectPath(currentSession())), {},
                QString());
            break;
        case Step::Start: {
            const uint devices = results.value(QStringLiteral("devices")).toUInt();
            // devices is a bit mask of what the user allowed: 3 is keyboard and pointer, 1 is
            // keyboard alone and still passes, 2 is pointer alone and counts as a refusal.
            if ((devices & kKeyboard) == 0) {
                closeSession();
                finish({Outcome::Refused, {}, {}});
                return;
            }
            {
                std::lock_guard lock(mu_);
                sessionRunning_ = true;
            }
            finish({Outcome::Granted,
                    results.value(QStringLiteral("restore_token")).toString().toStdString(),
                    {}});
            break;
        }
        case Step::Idle:
            break;
        }
    }

    // The portal ended the session by itself. During the asking this is a failure for the
    // callback; later it is told through closed, and only if a session was still held.
    void sessionClosed(const QVariantMap&) {
        const bool wasRunning = !takeSession().isEmpty();
        if (step_ != Step::Idle) {
            unwatch();
            finish({Outcome::Failed, {}, "the portal closed the session while asking"});
        } else if (wasRunning && closed) {
            closed();
        }
    }

private:
    using Outcome = RemoteDesktopPortal::Outcome;

    QString nextToken() { return QStringLiteral("rivelo%1").arg(++tokens_); }

    // The path of the Request object the portal makes for a call with this handle token.
    QString requestPath(const QString& token) const {
        // A unique bus name such as :1.42 loses its colon and has its dots replaced, so token
        // rivelo2 gives /org/freedesktop/portal/desktop/request/1_42/rivelo2.
        QString sender = bus_.baseService();
        sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
        return kPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    }

    // request_ remembers one path, so unwatch() has to come before another path goes in, or the
    // old subscription could no longer be removed.
    void watch(const QString& path) {
        request_ = path;
        bus_.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                     SLOT(response(uint, QVariantMap)));
    }
    void unwatch() {
        if (!request_.isEmpty()) {
            bus_.disconnect(kService, request_, kRequest, QStringLiteral("Response"), this,
                            SLOT(response(uint, QVariantMap)));
            request_.clear();
        }
    }

    // Calls one method of the portal whose answer comes as a Response: subscribed before the
    // call, so that no answer is missed.
    void ask(const QString& method, const QVariant& session, QVariantMap options,
             const std::optional<QString>& parentWindow = std::nullopt) {
        const QString token = nextToken();
        options.insert(QStringLiteral("handle_token"), token);
        watch(requestPath(token));
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop, method);
        QVariantList args;
        if (session.isValid()) {
            args << session;
        }
        if (parentWindow) {
            args << *parentWindow;
        }
        args << options;
        call.setArguments(args);
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
        // The Response can arrive before the method's own reply and move step_ on. The reply is
        // then stale, and comparing its path below would replace the watch on the newer Request.
        const Step step = step_;
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, watcher, step](QDBusPendingCallWatcher*) {
                    watcher->deleteLater();
                    const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                    if (step != step_) {
                        return;
                    }
                    // A call that fails gets no Response, so the asking has to end here. The
                    // error's name stands in where it has no message.
                    if (reply.isError()) {
                        unwatch();
                        closeSession();
                        finish({Outcome::Failed,
                                {},
                                reply.error().message().toStdString().empty()
                                    ? reply.error().name().toStdString()
                                    : reply.error().message().toStdString()});
                        return;
                    }
                    // An older portal may name its Request object otherwise.
                    if (const QString path = reply.value().path(); path != request_) {
                        unwatch();
                        watch(path);
                    }
                });
    }

    void notify(const QString& method, int code, bool down) {
        QString session;
        {
            std::lock_guard lock(mu_);
            if (!sessionRunning_) {
                return;
            }
            session = session_;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kRemoteDesktop, method);
        // The portal expects session, options, a signed code and an unsigned state, 1 for pressed
        // and 0 for released; the C++ types here decide the D-Bus signature.
        call.setArguments({QVariant::fromValue(QDBusObjectPath(session)), QVariantMap{}, code,
                           uint{down ? 1u : 0u}});
        // A portal started afresh would not know this session, so an event must not launch one.
        call.setAutoStartService(false);
        bus_.send(call);
    }

    QString currentSession() {
        std::lock_guard lock(mu_);
        return session_;
    }
    // Clears path and flag in one locked step, so of two threads closing at once just one gets the
    // path and the other an empty string.
    QString takeSession() {
        std::lock_guard lock(mu_);
        sessionRunning_ = false;
        return std::exchange(session_, QString());
    }

    void finish(const RemoteDesktopPortal::Answer& answer) {
        // The step and the callback are reset before the call, so the callback runs once and may
        // begin a new asking.
        step_ = Step::Idle;
        if (Done done = std::exchange(done_, {})) {
            done(answer);
        }
    }

    QDBusConnection bus_;
    Step step_ = Step::Idle;
    Done done_;
    QString restoreToken_;
    uint version_ = 1; // the portal's RemoteDesktop version
    QString request_;
    unsigned tokens_ = 0;
    // The session, read by the threads that send events.
    std::mutex mu_;
    QString session_;
    // True between a granted Start and the end of the session.
    bool sessionRunning_ = false;
};

RemoteDesktopDBus::RemoteDesktopDBus(const QDBusConnection& bus)
    : runner_(std::make_unique<Runner>(bus)) {}

RemoteDesktopDBus::~RemoteDesktopDBus() {
    runner_->closeSession();
}

bool RemoteDesktopDBus::available() {
    return runner_->available();
}

void RemoteDesktopDBus::start(const std::string& restoreToken, Done done) {
    // Queued even when called on the runner's own thread, so there done cannot run before start()
    // returns. The QPointer drops the asking if the runner is gone by then.
    QMetaObject::invokeMethod(
        runner_.get(),
        [r = QPointer<Runner>(runner_.get()), restoreToken, done = std::move(done)]() mutable {
            if (r) {
                r->start(restoreToken, std::move(done));
            }
        },
        Qt::QueuedConnection);
}

void RemoteDesktopDBus::onClosed(std::function<void()> closed) {
    runner_->closed = std::move(closed);
}

void RemoteDesktopDBus::keyboardKeycode(int evdevKey, bool down) {
    runner_->sendKey(evdevKey, down);
}

void RemoteDesktopDBus::pointerButton(int evdevButton, bool down) {
    runner_->sendButton(evdevButton, down);
}

void RemoteDesktopDBus::close() {
    runner_->closeSession();
}

} // namespace rivelo

#include "remote_desktop_dbus.moc"
