#include "platform/power/logind_power_events.h"

#include <QObject>
#include <QString>

#include <utility>

namespace rivelo {
namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kInterface = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");

// Receives the signal on the thread it lives in. Only the owner of logind's bus name is heard:
// the match names the service, so the same signal from another client is not delivered.
class SleepReceiver final : public QObject {
    Q_OBJECT
public:
    explicit SleepReceiver(PowerEvents::Handler h) : handler_(std::move(h)) {}

public slots:
    void prepareForSleep(bool start) {
        if (handler_) {
            handler_(start ? PowerEvent::Suspending : PowerEvent::Resumed);
        }
    }

private:
    PowerEvents::Handler handler_;
};

} // namespace

LogindPowerEvents::LogindPowerEvents() = default;

LogindPowerEvents::LogindPowerEvents(const QDBusConnection& bus) : bus_(bus) {}

LogindPowerEvents::~LogindPowerEvents() {
    stop();
}

bool LogindPowerEvents::start(Handler h) {
    stop();
    if (!bus_) {
        bus_ = QDBusConnection::systemBus();
    }
    if (!bus_->isConnected()) {
        return false;
    }
    auto receiver = std::make_unique<SleepReceiver>(std::move(h));
    if (!bus_->connect(kService, kPath, kInterface, kSignal, receiver.get(),
                       SLOT(prepareForSleep(bool)))) {
        return false;
    }
    receiver_ = std::move(receiver);
    return true;
}

void LogindPowerEvents::stop() {
    if (receiver_) {
        bus_->disconnect(kService, kPath, kInterface, kSignal, receiver_.get(),
                         SLOT(prepareForSleep(bool)));
        receiver_.reset();
    }
}

} // namespace rivelo

#include "logind_power_events.moc"
