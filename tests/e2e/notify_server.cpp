// A notification service of the test's own: owns org.freedesktop.Notifications on the session
// bus and writes one line per Notify call to the file given (flushed at once), then answers with
// the notification's id (a new one for replaces_id 0, else the same):
//   Notify replaces=ID id=ID icon=ICON summary=TEXT body=TEXT value=N desktop-entry=NAME expire=MS
// (value=- without the hint). GetServerInformation answers too, so a test can wait on it, and
// CloseNotification(ID) closes a notification as the server would on its expiry: the signal
// NotificationClosed(ID, 3) goes out.
// Usage: rivelo_notify_server LOG
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QVariantMap>

#include <cstdio>

namespace {

QVariantMap hintsOf(const QVariant& v) {
    if (v.canConvert<QDBusArgument>()) {
        QVariantMap m;
        v.value<QDBusArgument>() >> m;
        return m;
    }
    return v.toMap();
}

class Server final : public QDBusVirtualObject {
public:
    explicit Server(std::FILE* log) : log_(log) {}

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.type() != QDBusMessage::MethodCallMessage) {
            return false;
        }
        const QList<QVariant> a = m.arguments();
        if (m.member() == QLatin1String("Notify") && a.size() == 8) {
            const uint replaces = a[1].toUInt();
            const uint id = replaces != 0 ? replaces : ++last_;
            const QVariantMap hints = hintsOf(a[6]);
            const QString value =
                hints.contains("value") ? QString::number(hints["value"].toInt()) : "-";
            std::fprintf(log_,
                         "Notify replaces=%u id=%u icon=%s summary=%s body=%s value=%s "
                         "desktop-entry=%s expire=%d\n",
                         replaces, id, qPrintable(a[2].toString()), qPrintable(a[3].toString()),
                         qPrintable(a[4].toString()), qPrintable(value),
                         qPrintable(hints.value("desktop-entry").toString()), a[7].toInt());
            std::fflush(log_);
            bus.send(m.createReply(QVariant(id)));
            return true;
        }
        if (m.member() == QLatin1String("CloseNotification") && a.size() == 1) {
            QDBusMessage closed = QDBusMessage::createSignal(
                m.path(), QStringLiteral("org.freedesktop.Notifications"),
                QStringLiteral("NotificationClosed"));
            closed << a[0].toUInt() << 3u;
            bus.send(closed);
            bus.send(m.createReply());
            return true;
        }
        if (m.member() == QLatin1String("GetServerInformation")) {
            bus.send(m.createReply(QList<QVariant>{"test", "rivelo", "1", "1.2"}));
            return true;
        }
        if (m.member() == QLatin1String("GetCapabilities")) {
            bus.send(m.createReply(QVariant(QStringList{"body"})));
            return true;
        }
        return false;
    }

private:
    std::FILE* log_;
    uint last_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rivelo_notify_server LOG\n");
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "a");
    if (log == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    Server server(log);
    if (!bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "rivelo_notify_server: cannot serve on the session bus\n");
        return 1;
    }
    return QCoreApplication::exec();
}
