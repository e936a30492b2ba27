#include "app/desktop_focus.h"

#include "app/bus_service.h"
#include "rivelo_app_id.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

#include <cstdio>

namespace rivelo {
namespace {

// How long a call into the desktop's shell may take at start and at the end.
constexpr int kShellCallMs = 5000;

const QString kKWinService = QStringLiteral("org.kde.KWin");
const QString kGnomeShellService = QStringLiteral("org.gnome.Shell");

constexpr const char* kNoticeGnomeExtension = "按窗口切换需启用 GNOME 扩展";

QDBusMessage callShell(const QString& service, const QString& path, const QString& interface,
                       const QString& method, const QList<QVariant>& args = {}) {
    QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
    m.setArguments(args);
    m.setAutoStartService(false);
    return QDBusConnection::sessionBus().call(m, QDBus::Block, kShellCallMs);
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

bool BusFocusSource::start(Handler handler) {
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
    handler_(window);
}

// ---- KWin

KWinFocusSource::KWinFocusSource(BusService& bus, ExeOf exeOf, std::string scriptPath)
    : BusFocusSource(bus, std::move(exeOf)), scriptPath_(std::move(scriptPath)) {}

QString KWinFocusSource::reporterName() const {
    return kKWinService;
}

bool KWinFocusSource::prepare() {
    const QString scripting = QStringLiteral("org.kde.kwin.Scripting");
    const QString name = QString::fromLatin1(kKWinScriptName);
    // A copy that ended without its close sequence left its script loaded: loadScript would
    // refuse the name.
    const QDBusMessage loaded = callShell(kKWinService, QStringLiteral("/Scripting"), scripting,
                                          QStringLiteral("isScriptLoaded"), {name});
    if (loaded.type() == QDBusMessage::ReplyMessage && loaded.arguments().value(0).toBool()) {
        callShell(kKWinService, QStringLiteral("/Scripting"), scripting,
                  QStringLiteral("unloadScript"), {name});
    }
    const QDBusMessage load =
        callShell(kKWinService, QStringLiteral("/Scripting"), scripting,
                  QStringLiteral("loadScript"), {QString::fromStdString(scriptPath_), name});
    if (failed(load, "KWin did not load the focus script")) {
        return false;
    }
    const int id = load.arguments().value(0).toInt();
    if (id < 0) {
        std::fprintf(stderr, "rivelo: KWin did not load the focus script %s\n",
                     scriptPath_.c_str());
        return false;
    }
    loaded_ = true;
    // The script's object: /Scripting/Script<id> since Plasma 6, /<id> before.
    const QString script = QStringLiteral("org.kde.kwin.Script");
    QDBusMessage run = callShell(kKWinService, QStringLiteral("/Scripting/Script%1").arg(id),
                                 script, QStringLiteral("run"));
    if (run.type() == QDBusMessage::ErrorMessage) {
        run = callShell(kKWinService, QStringLiteral("/%1").arg(id), script, QStringLiteral("run"));
    }
    if (failed(run, "KWin did not run the focus script")) {
        release();
        return false;
    }
    std::fprintf(stderr, "rivelo: focus reported by KWin (script %s)\n", scriptPath_.c_str());
    return true;
}

void KWinFocusSource::release() {
    if (!loaded_) {
        return;
    }
    loaded_ = false;
    callShell(kKWinService, QStringLiteral("/Scripting"), QStringLiteral("org.kde.kwin.Scripting"),
              QStringLiteral("unloadScript"), {QString::fromLatin1(kKWinScriptName)});
}

// ---- GNOME Shell

GnomeFocusSource::GnomeFocusSource(BusService& bus, ExeOf exeOf, Tell tell,
                                   std::string systemFolder)
    : BusFocusSource(bus, std::move(exeOf)), tell_(std::move(tell)),
      systemFolder_(std::move(systemFolder)) {}

QString GnomeFocusSource::reporterName() const {
    return kGnomeShellService;
}

GnomeFocusSource::ExtensionState GnomeFocusSource::extensionState() {
    const QDBusMessage info =
        callShell(kGnomeShellService, QStringLiteral("/org/gnome/Shell"),
                  QStringLiteral("org.gnome.Shell.Extensions"), QStringLiteral("GetExtensionInfo"),
                  {QString::fromLatin1(kGnomeExtensionUuid)});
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

std::string gnomeExtensionAdvice(GnomeFocusSource::ExtensionState state,
                                 const std::string& packagedFolder) {
    const std::string uuid = kGnomeExtensionUuid;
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
    const ExtensionState state = extensionState();
    if (state != ExtensionState::Enabled) {
        // Said once; reports count from whenever the user enables it.
        tell_({kNoticeGnomeExtension, gnomeExtensionAdvice(state, systemFolder_)});
    } else {
        std::fprintf(stderr, "rivelo: focus reported by the GNOME Shell extension %s\n",
                     kGnomeExtensionUuid);
    }
    return true;
}

} // namespace rivelo
