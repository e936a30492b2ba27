#include "desktop/desktop_focus.h"

#include "desktop/bus_service.h"
#include "desktop/single_instance.h"
#include "rivelo_app_id.h"
#include "services/focus_desktop.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QSaveFile>
#include <QVariantMap>

#include <cstdio>

namespace rivelo {
namespace {

// How long a call into the desktop's shell may take; the window never waits for one, except
// for the script's unloading at the end, which waits briefly.
constexpr int kShellCallMs = 5000;
constexpr int kShellEndCallMs = 300;

const QString kKWinService = QStringLiteral("org.kde.KWin");
const QString kKWinScripting = QStringLiteral("org.kde.kwin.Scripting");
const QString kGnomeShellService = QStringLiteral("org.gnome.Shell");

constexpr const char* kNoticeGnomeExtension = "按窗口切换需启用 GNOME 扩展";

QDBusMessage shellCall(const QString& service, const QString& path, const QString& interface,
                       const QString& method, const QList<QVariant>& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    m.setAutoStartService(false);
    return m;
}

QDBusMessage callShell(const QString& service, const QString& path, const QString& interface,
                       const QString& method, const QList<QVariant>& args = {},
                       int timeoutMs = kShellCallMs) {
    return QDBusConnection::sessionBus().call(shellCall(service, path, interface, method, args),
                                              QDBus::Block, timeoutMs);
}

// A call into the shell that nothing waits for: done runs on the context's thread with the
// answer, told whether the run it belongs to is still the current one.
void callShellLater(QObject* context, const std::weak_ptr<int>& run, const QString& service,
                    const QString& path, const QString& interface, const QString& method,
                    const QList<QVariant>& args,
                    std::function<void(const QDBusMessage&, bool current)> done) {
    auto* watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(shellCall(service, path, interface, method, args),
                                                kShellCallMs),
        context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, run, done = std::move(done)] {
                         watcher->deleteLater();
                         done(watcher->reply(), !run.expired());
                     });
}

bool failed(const QDBusMessage& answer, const char* what) {
    if (answer.type() != QDBusMessage::ErrorMessage) {
        return false;
    }
    std::fprintf(stderr, "rivelo: %s: %s\n", what, qPrintable(answer.errorMessage()));
    return true;
}

} // namespace

// ---- Reports over the bus

BusFocusSource::~BusFocusSource() = default;

void BusFocusSource::watchReporter() {
    if (ownerWatch_) {
        return;
    }
    QDBusConnection session = QDBusConnection::sessionBus();
    ownerWatch_ = std::make_unique<QDBusServiceWatcher>(reporterName(), session,
                                                        QDBusServiceWatcher::WatchForOwnerChange);
    QObject::connect(ownerWatch_.get(), &QDBusServiceWatcher::serviceOwnerChanged,
                     ownerWatch_.get(),
                     [this](const QString&, const QString&, const QString& now) { owner_ = now; });
    // Parented to the watch, which goes with this source: no answer arrives after it.
    auto* watcher = new QDBusPendingCallWatcher(
        session.interface()->asyncCall(QStringLiteral("GetNameOwner"), reporterName()),
        ownerWatch_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, ownerWatch_.get(),
                     [this, watcher] {
                         watcher->deleteLater();
                         const QDBusPendingReply<QString> reply = *watcher;
                         if (reply.isValid() && owner_.isEmpty()) {
                             owner_ = reply.value();
                         }
                     });
}

bool BusFocusSource::start(Handler handler) {
    watchReporter();
    handler_ = std::move(handler);
    // Reports are taken from here on: the reporter's first one may come while it is set up.
    bus_.setFocusSource(this);
    started_ = prepare();
    if (!started_) {
        bus_.setFocusSource(nullptr);
        handler_ = nullptr;
    }
    return started_;
}

void BusFocusSource::stop() {
    if (!started_) {
        return;
    }
    started_ = false;
    bus_.setFocusSource(nullptr);
    handler_ = nullptr;
    release();
}

void BusFocusSource::deliver(const FocusReport& report) {
    if (!handler_) {
        return;
    }
    FocusedWindow window;
    window.windowClass = report.windowClass;
    window.title = report.title;
    window.exe = report.pid != 0 && exeOf_ ? exeOf_(report.pid) : std::string();
    if (!reported_) {
        reported_ = true;
        firstReport();
    }
    handler_(window);
}

// ---- KWin

KWinFocusSource::KWinFocusSource(BusService& bus, ExeOf exeOf, std::string scriptPath)
    : BusFocusSource(bus, std::move(exeOf)), scriptPath_(std::move(scriptPath)) {}

QString KWinFocusSource::reporterName() const {
    return kKWinService;
}

// The script is loaded through a chain of calls that nothing waits for: a KWin that does not
// answer leaves the window and the bus as they are, and reports simply do not come.
bool KWinFocusSource::prepare() {
    const auto run = std::make_shared<int>(0);
    run_ = run;
    const QString name = QString::fromLatin1(kKWinScriptName);
    const QString script = writeScriptCopy();
    // A copy that ended without its close sequence left its script loaded: loadScript would
    // refuse the name.
    callShellLater(&bus(), run, kKWinService, QStringLiteral("/Scripting"), kKWinScripting,
                   QStringLiteral("isScriptLoaded"), {name},
                   [this, run = std::weak_ptr<int>(run), name, script](const QDBusMessage& loaded,
                                                                       bool current) {
                       if (!current) {
                           return;
                       }
                       if (loaded.type() == QDBusMessage::ReplyMessage &&
                           loaded.arguments().value(0).toBool()) {
                           // Sent before loadScript on the same connection: KWin takes it first.
                           QDBusConnection::sessionBus().send(
                               shellCall(kKWinService, QStringLiteral("/Scripting"), kKWinScripting,
                                         QStringLiteral("unloadScript"), {name}));
                       }
                       loadScript(run, script);
                   });
    return true;
}

// The copy of the script whose reports go to this program's own connection, in the private
// runtime folder; the installed script where no copy can be written.
QString KWinFocusSource::writeScriptCopy() {
    const QString installed = QString::fromStdString(scriptPath_);
    QFile in(installed);
    const QString folder = SingleInstance::privateFolder();
    const QString owner = QDBusConnection::sessionBus().baseService();
    if (folder.isEmpty() || owner.isEmpty() || !in.open(QIODevice::ReadOnly)) {
        return installed;
    }
    const std::string text = in.readAll().toStdString();
    const QString copy = folder + QStringLiteral("/") + QString::fromLatin1(kKWinScriptName) +
                         QStringLiteral("-kwin.js");
    QSaveFile out(copy);
    if (!out.open(QIODevice::WriteOnly)) {
        return installed;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const std::string mine = kwinScriptFor(text, owner.toStdString());
    if (out.write(mine.data(), static_cast<qint64>(mine.size())) !=
            static_cast<qint64>(mine.size()) ||
        !out.commit()) {
        return installed;
    }
    scriptCopy_ = copy;
    return copy;
}

void KWinFocusSource::loadScript(const std::weak_ptr<int>& run, const QString& script) {
    callShellLater(&bus(), run, kKWinService, QStringLiteral("/Scripting"), kKWinScripting,
                   QStringLiteral("loadScript"), {script, QString::fromLatin1(kKWinScriptName)},
                   [this, run, script](const QDBusMessage& load, bool current) {
                       if (failed(load, "KWin did not load the focus script")) {
                           return;
                       }
                       if (load.arguments().value(0).toInt() < 0) {
                           std::fprintf(stderr, "rivelo: KWin did not load the focus script %s\n",
                                        qPrintable(script));
                           return;
                       }
                       loaded_ = true;
                       if (!current) {
                           release(); // stopped while KWin loaded it
                           return;
                       }
                       startScripts(run);
                   });
}

// KWin starts the scripts loaded and not yet running: this one. (The number loadScript answers
// does not name the script's object on every version, so the script is not run through it.)
void KWinFocusSource::startScripts(const std::weak_ptr<int>& run) {
    callShellLater(&bus(), run, kKWinService, QStringLiteral("/Scripting"), kKWinScripting,
                   QStringLiteral("start"), {}, [this](const QDBusMessage& answer, bool current) {
                       if (current && failed(answer, "KWin did not start the focus script")) {
                           release();
                       }
                   });
}

void KWinFocusSource::firstReport() {
    std::fprintf(stderr, "rivelo: focus reported by KWin (script %s)\n", scriptPath_.c_str());
}

void KWinFocusSource::release() {
    run_.reset(); // the calls still on their way find their run gone
    if (!loaded_) {
        removeScriptCopy();
        return;
    }
    loaded_ = false;
    // Waited for briefly: at the program's end nothing else would send it.
    callShell(kKWinService, QStringLiteral("/Scripting"), kKWinScripting,
              QStringLiteral("unloadScript"), {QString::fromLatin1(kKWinScriptName)},
              kShellEndCallMs);
    removeScriptCopy();
}

void KWinFocusSource::removeScriptCopy() {
    if (!scriptCopy_.isEmpty()) {
        QFile::remove(scriptCopy_);
        scriptCopy_.clear();
    }
}

// ---- GNOME Shell

namespace {

const QString kGnomeShellPath = QStringLiteral("/org/gnome/Shell");
const QString kGnomeExtensions = QStringLiteral("org.gnome.Shell.Extensions");

// The Shell's version from the answer to the Get of its ShellVersion property ("" when the
// Shell did not tell it).
std::string shellVersionOf(const QDBusMessage& answer) {
    if (failed(answer, "GNOME Shell did not tell its version")) {
        return {};
    }
    return answer.arguments().value(0).value<QDBusVariant>().variant().toString().toStdString();
}

} // namespace

GnomeFocusSource::GnomeFocusSource(BusService& bus, ExeOf exeOf, Tell tell,
                                   std::string extensionsFolder)
    : BusFocusSource(bus, std::move(exeOf)), tell_(std::move(tell)),
      extensionsFolder_(std::move(extensionsFolder)) {}

QString GnomeFocusSource::reporterName() const {
    return kGnomeShellService;
}

GnomeFocusSource::ExtensionState GnomeFocusSource::extensionState(const char* uuid) {
    return stateFromInfo(callShell(kGnomeShellService, kGnomeShellPath, kGnomeExtensions,
                                   QStringLiteral("GetExtensionInfo"),
                                   {QString::fromLatin1(uuid)}));
}

GnomeFocusSource::ExtensionState GnomeFocusSource::stateFromInfo(const QDBusMessage& info) {
    if (failed(info, "GNOME Shell did not tell the state of its extensions")) {
        return ExtensionState::Unknown;
    }
    QVariantMap map;
    const QVariant first = info.arguments().value(0);
    if (first.canConvert<QDBusArgument>()) {
        first.value<QDBusArgument>() >> map;
    } else {
        map = first.toMap();
    }
    if (map.isEmpty()) {
        return ExtensionState::Missing; // the Shell knows no extension of that UUID
    }
    // The Shell's ExtensionState: 1 enabled (named ACTIVE in later versions), 2 disabled,
    // 3 error, 4 out of date, 6 initialized (not enabled yet).
    switch (static_cast<int>(map.value(QStringLiteral("state")).toDouble())) {
    case 1:
        return ExtensionState::Enabled;
    case 3:
    case 4:
        return ExtensionState::Broken;
    default:
        return ExtensionState::Disabled;
    }
}

const char* gnomeExtensionUuid(GnomeExtensionBuild build) {
    return build == GnomeExtensionBuild::Modules ? kGnomeExtensionUuid45 : kGnomeExtensionUuid;
}

std::string gnomeExtensionAdvice(GnomeFocusSource::ExtensionState state, const std::string& uuid,
                                 const std::string& packagedFolder) {
    switch (state) {
    case GnomeFocusSource::ExtensionState::Enabled:
        return {};
    case GnomeFocusSource::ExtensionState::Disabled:
        return "the GNOME Shell extension " + uuid +
               " that reports the focused window is switched off: enable it with "
               "`gnome-extensions enable " +
               uuid + "`";
    case GnomeFocusSource::ExtensionState::Broken:
        return "GNOME Shell does not run the extension " + uuid +
               " (an error, or this GNOME version is not among those it is made for): "
               "`gnome-extensions info " +
               uuid + "` tells why";
    case GnomeFocusSource::ExtensionState::Missing:
    case GnomeFocusSource::ExtensionState::Unknown:
        break;
    }
    const std::string extension =
        "the GNOME Shell extension " + uuid + " that reports the focused window";
    const std::string enable = "log in again and run `gnome-extensions enable " + uuid + "`";
    // Installed by the package where the Shell looks for the system's extensions: the Shell
    // reads it at the next login.
    if (packagedFolder.find("/gnome-shell/extensions/") != std::string::npos) {
        return extension + " is not known to GNOME Shell yet (the package put it in " +
               packagedFolder + "): " + enable;
    }
    return extension + " is not installed: copy " + packagedFolder +
           " into ~/.local/share/gnome-shell/extensions/ (or install the package, which puts it "
           "in /usr/share/gnome-shell/extensions/), " +
           enable;
}

bool GnomeFocusSource::prepare() {
    // Asked without waiting: reports are taken from now on in any case. The Shell's version
    // first, which says which build's state to ask for.
    const auto run = std::make_shared<int>(0);
    run_ = run;
    callShellLater(&bus(), run, kGnomeShellService, kGnomeShellPath,
                   QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                   {QStringLiteral("org.gnome.Shell"), QStringLiteral("ShellVersion")},
                   [this, run = std::weak_ptr<int>(run)](const QDBusMessage& answer, bool current) {
                       if (!current) {
                           return;
                       }
                       const std::string version = shellVersionOf(answer);
                       askExtensionState(run, gnomeExtensionUuid(gnomeExtensionBuildFor(version)));
                   });
    return true;
}

void GnomeFocusSource::askExtensionState(const std::weak_ptr<int>& run, const char* uuid) {
    callShellLater(
        &bus(), run, kGnomeShellService, kGnomeShellPath, kGnomeExtensions,
        QStringLiteral("GetExtensionInfo"), {QString::fromLatin1(uuid)},
        [this, uuid](const QDBusMessage& info, bool current) {
            if (!current) {
                return;
            }
            const ExtensionState state = stateFromInfo(info);
            if (state != ExtensionState::Enabled) {
                // Said once; reports count from whenever the user enables it.
                if (!told_) {
                    told_ = true;
                    tell_({kNoticeGnomeExtension,
                           gnomeExtensionAdvice(state, uuid, extensionsFolder_ + "/" + uuid)});
                }
            } else {
                std::fprintf(stderr, "rivelo: focus reported by the GNOME Shell extension %s\n",
                             uuid);
            }
        });
}

void GnomeFocusSource::release() {
    run_.reset();
}

} // namespace rivelo
