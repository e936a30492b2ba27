#include "desktop/desktop_notifier.h"
#include "base/system_clock.h"

#include "rivelo_app_id.h"
#include "settings/ini_file.h"
#include "skin/skin_frame.h"
#include "window/main_window.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QEvent>
#include <QVariantMap>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>

namespace rivelo {
namespace {

constexpr const char* kSection = "Notices";
constexpr const char* kEnabledKey = "Enabled";
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// The icon's name in the icon theme, as the desktop entry gives it.
const QString kIconName = QStringLiteral("rivelo");

NoticeState stateOf(MainWindow& window) {
    Session& s = window.session();
    NoticeState n;
    n.connected = s.mousePresent();
    // What the mouse has, never the profile the window merely shows.
    n.activeProfile = s.live().activeProfile();
    const int level = s.live().dpiLevel();
    n.dpiLevel = level + 1;
    n.dpiValue = dpiValueForStop(s.settings.dpiApplied[static_cast<std::size_t>(level)].load());
    n.macroPlaying = s.event.macroPlaying.load();
    return n;
}

} // namespace

bool noticesEnabled(const std::string& settingsPath) {
    return ini::getString(settingsPath, kSection, kEnabledKey) != "0";
}

DesktopNotifier::DesktopNotifier(QObject* parent)
    : QObject(parent), bus_(QDBusConnection::sessionBus()), notices_(SystemClock::instance()) {
    nextLook_.setSingleShot(true);
    connect(&nextLook_, &QTimer::timeout, this, &DesktopNotifier::look);
}

void DesktopNotifier::attach(MainWindow& window, std::string settingsPath) {
    window_ = &window;
    settingsPath_ = std::move(settingsPath);
    notices_.setEnabled(noticesEnabled(settingsPath_));
    look(); // the first look only remembers
    // A notification the server closed (expired, dismissed) is not replaced: replacing it would
    // only update the server's history, and the next notice would never pop up.
    bus_.connect(kService, kPath, kService, QStringLiteral("NotificationClosed"), this,
                 SLOT(onClosed(uint, uint)));
    // Workers' changes come with a repaint request, the window's own with a paint.
    connect(&window.ui(), &QtUiHost::repaintRequested, this, &DesktopNotifier::look);
    window.installEventFilter(this);
}

void DesktopNotifier::onClosed(uint id, uint /*reason*/) {
    if (id != 0 && id == id_) {
        id_ = 0;
    }
}

bool DesktopNotifier::setEnabled(bool on) {
    notices_.setEnabled(on);
    const WriteResult written =
        ini::Batch(settingsPath_).set(kSection, kEnabledKey, on ? "1" : "0").commit();
    if (!written) {
        std::fprintf(stderr, "rivelo: %s\n", written.error.c_str());
    }
    return static_cast<bool>(written);
}

void DesktopNotifier::look() {
    if (window_ == nullptr || window_->ended()) {
        return;
    }
    const bool inFront = window_->isVisible() && window_->isActiveWindow();
    if (const std::optional<Notice> n = notices_.update(stateOf(*window_), inFront)) {
        send(*n);
    }
    if (const auto at = notices_.nextLook()) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            *at - SystemClock::instance().now());
        nextLook_.start(static_cast<int>(std::max<long long>(ms.count(), 0)) + 1);
    } else {
        nextLook_.stop();
    }
}

void DesktopNotifier::send(const Notice& notice) {
    if (!bus_.isConnected()) {
        return;
    }
    if (calling_) {
        // The id of the notification to replace comes with the answer.
        waiting_ = notice;
        return;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kAppId));
    if (notice.value >= 0) {
        hints.insert(QStringLiteral("value"), notice.value);
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call << QStringLiteral("Rivelo") << id_ << kIconName << QString::fromStdString(notice.summary)
         << QString::fromStdString(notice.body) << QStringList() << hints << kNoticeExpiryMs;
    calling_ = true;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        calling_ = false;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isValid()) {
            id_ = reply.value();
        } // no service: nothing is shown, and nothing is said
        if (std::optional<Notice> next = std::exchange(waiting_, std::nullopt)) {
            send(*next);
        }
    });
}

bool DesktopNotifier::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Paint:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Hide:
    case QEvent::Show:
        look();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace rivelo
