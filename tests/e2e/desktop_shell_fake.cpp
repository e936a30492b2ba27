// The bus side of a desktop's shell, for the focus reporters' tests: owns org.kde.KWin (KWin's
// scripting interface) or org.gnome.Shell (its Extensions interface) on the session bus and, in
// place of the script or extension running inside the shell, calls ReportFocusedWindow on the
// program from the shell's own connection, as the real reporter does.
//
// Usage: rivelo_desktop_shell_fake MODE LOG FOCUS BUSNAME
//   MODE   kwin, or gnome:STATE with STATE enabled, disabled, error or missing (what
//   GetExtensionInfo says) LOG    one line per call the fake receives and per report it makes:
//            loadScript PATH NAME -> ID | isScriptLoaded NAME | unloadScript NAME | start
//            GetExtensionInfo UUID | report CLASS|TITLE|PID -> ok or the error's name
//          (kwin: the reports go where the loaded script's riveloDestination says, as the
//          script's own do)
//   FOCUS  a file the test appends "CLASS|TITLE|PID" lines to: each is one focus change, reported
//          once the reporter runs (kwin: from start() to unloadScript; gnome: while BUSNAME has an
//          owner, as the extension does), in order
//   BUSNAME the program's bus name (its object path and interface follow from it)
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QFile>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>

namespace {

class Shell final : public QDBusVirtualObject {
public:
    Shell(QString mode, std::FILE* log, QString focusFile, QString busName)
        : mode_(std::move(mode)), log_(log), focusFile_(std::move(focusFile)),
          busName_(std::move(busName)) {
        busPath_ = "/" + QString(busName_).replace('.', '/');
        connect(&poll_, &QTimer::timeout, this, [this] { pump(); });
        poll_.start(20);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& m, const QDBusConnection& bus) override {
        if (m.type() != QDBusMessage::MethodCallMessage) {
            return false;
        }
        const QList<QVariant> a = m.arguments();
        const QString member = m.member();
        if (member == "loadScript" && a.size() == 2) {
            ++lastId_;
            line(QString("loadScript %1 %2 -> %3")
                     .arg(a[0].toString(), a[1].toString())
                     .arg(lastId_));
            loaded_ = a[1].toString();
            destination_ = destinationIn(a[0].toString());
            bus.send(m.createReply(QVariant(lastId_)));
            return true;
        }
        if (member == "isScriptLoaded" && a.size() == 1) {
            line("isScriptLoaded " + a[0].toString());
            bus.send(m.createReply(QVariant(!loaded_.isEmpty() && loaded_ == a[0].toString())));
            return true;
        }
        if (member == "unloadScript" && a.size() == 1) {
            line("unloadScript " + a[0].toString());
            const bool was = loaded_ == a[0].toString();
            if (was) {
                loaded_.clear();
                running_ = false;
            }
            bus.send(m.createReply(QVariant(was)));
            return true;
        }
        if (member == "start" && m.path() == "/Scripting" && a.isEmpty()) {
            line("start");
            running_ = !loaded_.isEmpty();
            bus.send(m.createReply());
            return true;
        }
        if (member == "GetExtensionInfo" && a.size() == 1) {
            line("GetExtensionInfo " + a[0].toString());
            const QString state = mode_.section(':', 1);
            QVariantMap info;
            if (state != "missing") {
                info["uuid"] = a[0].toString();
                info["name"] = QString("Rivelo focus reporter");
                info["state"] = state == "enabled" ? 1.0 : state == "error" ? 3.0 : 2.0;
            }
            bus.send(m.createReply(QVariant(info)));
            return true;
        }
        return false;
    }

private:
    void line(const QString& text) {
        std::fprintf(log_, "%s\n", qPrintable(text));
        std::fflush(log_);
    }

    // Where a KWin script's reports go: its riveloDestination ("" when the file names none).
    static QString destinationIn(const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QString text = QString::fromUtf8(f.readAll());
        const QString key = "var riveloDestination = \"";
        const qsizetype at = text.indexOf(key);
        return at < 0 ? QString() : text.mid(at + key.size()).section('"', 0, 0);
    }

    bool reporting() const {
        if (mode_.startsWith("gnome")) {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(busName_);
        }
        return running_;
    }

    // The focus changes written since the last look, reported in order while the reporter runs.
    void pump() {
        QFile f(focusFile_);
        if (f.open(QIODevice::ReadOnly)) {
            f.seek(read_);
            // Whole lines only: the rest is read when its end has been written.
            while (!f.atEnd()) {
                const QByteArray l = f.readLine();
                if (!l.endsWith('\n')) {
                    break;
                }
                read_ += l.size();
                pending_.append(QString::fromUtf8(l.chopped(1)));
            }
        }
        if (busy_ || pending_.isEmpty() || !reporting()) {
            return;
        }
        const QString l = pending_.takeFirst();
        QDBusMessage call =
            QDBusMessage::createMethodCall(mode_.startsWith("gnome") ? busName_ : destination_,
                                           busPath_, busName_, "ReportFocusedWindow");
        call.setArguments({l.section('|', 0, 0), l.section('|', 1, 1), l.section('|', 2, 2)});
        call.setAutoStartService(false);
        busy_ = true;
        auto* w = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
        connect(w, &QDBusPendingCallWatcher::finished, this, [this, w, l] {
            w->deleteLater();
            busy_ = false;
            line("report " + l + " -> " + (w->isError() ? w->error().name() : QString("ok")));
        });
    }

    QString mode_;
    std::FILE* log_;
    QString focusFile_;
    QString busName_;
    QString busPath_;
    QTimer poll_;
    qint64 read_ = 0;
    QStringList pending_;
    bool busy_ = false;
    int lastId_ = 0;
    QString loaded_;
    QString destination_;
    bool running_ = false;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: rivelo_desktop_shell_fake MODE LOG FOCUS BUSNAME\n");
        return 2;
    }
    std::FILE* log = std::fopen(argv[2], "a");
    if (log == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", argv[2]);
        return 1;
    }
    const QString mode = QString::fromLocal8Bit(argv[1]);
    Shell shell(mode, log, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject("/", &shell, QDBusConnection::SubPath)) {
        std::fprintf(stderr, "cannot register the objects\n");
        return 1;
    }
    const QString name = mode.startsWith("gnome") ? "org.gnome.Shell" : "org.kde.KWin";
    if (!bus.registerService(name)) {
        std::fprintf(stderr, "cannot own %s\n", qPrintable(name));
        return 1;
    }
    return QCoreApplication::exec();
}
