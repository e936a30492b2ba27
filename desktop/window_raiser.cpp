#include "desktop/window_raiser.h"

#include "desktop/bus_service.h"
#include "desktop/single_instance.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileDevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace rivelo {
namespace {

constexpr const char* kRaiseScriptName = "rivelo-raise";

void sendToKWinScripting(const QString& method, const QList<QVariant>& args) {
    QDBusMessage m =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                       QStringLiteral("org.kde.kwin.Scripting"), method);
    m.setArguments(args);
    m.setAutoStartService(false);
    QDBusConnection::sessionBus().send(m);
}

// The one-off script that raises the window of process PID titled TITLE.
QString kwinRaiseScript(qint64 pid, const QString& title) {
    // The title as a JavaScript string: a JSON array's one element, brackets taken off.
    const QString quoted = QString::fromUtf8(
        QJsonDocument(QJsonArray{title}).toJson(QJsonDocument::Compact).chopped(1).mid(1));
    return QStringLiteral(
               "// Raises Rivelo's own window: the normal window of its process with its title.\n"
               "\"use strict\";\n"
               "(function () {\n"
               "    var pid = %1;\n"
               "    var title = %2;\n"
               "    var all = workspace.windowList ? workspace.windowList() "
               ": workspace.clientList();\n"
               "    for (var i = 0; i < all.length; ++i) {\n"
               "        var w = all[i];\n"
               "        if (Number(w.pid) !== pid || !w.normalWindow || w.caption !== title) {\n"
               "            continue;\n"
               "        }\n"
               "        w.minimized = false;\n"
               "        if (workspace.windowList) {\n"
               "            workspace.activeWindow = w;\n"
               "        } else {\n"
               "            workspace.activeClient = w;\n"
               "        }\n"
               "    }\n"
               "})();\n")
        .arg(QString::number(pid), quoted);
}

} // namespace

void raiseThroughKWin(const QString& title) {
    const QString folder = SingleInstance::privateFolder();
    if (folder.isEmpty()) {
        return;
    }
    const QString path = folder + QStringLiteral("/rivelo-raise-kwin.js");
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        return;
    }
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(kwinRaiseScript(QCoreApplication::applicationPid(), title).toUtf8());
    if (!out.commit()) {
        return;
    }
    // In order on one connection: KWin takes them one after the other. The script of the raise
    // before goes first; this one stays loaded until then, as KWin may read its file only after
    // start() has answered.
    const QString name = QString::fromLatin1(kRaiseScriptName);
    sendToKWinScripting(QStringLiteral("unloadScript"), {name});
    sendToKWinScripting(QStringLiteral("loadScript"), {path, name});
    sendToKWinScripting(QStringLiteral("start"), {});
}

WindowRaiser windowRaiserFor(const DesktopSession& session, BusService& bus) {
    if (!session.wayland) {
        return {};
    }
    if (session.kde()) {
        return raiseThroughKWin;
    }
    if (session.gnome() && bus.available()) {
        return [&bus](const QString& title) { bus.requestRaise(title); };
    }
    return {};
}

} // namespace rivelo
