#pragma once
// The desktop notices (presentation/desktop_notices.h decides what to tell) sent to the desktop's
// notification service, org.freedesktop.Notifications on the session bus: one notification,
// replaced by every later notice (replaces_id) while the server still shows it and a new one once
// the server closed it, carrying the desktop entry and the icon, expiring on its own. Every call is
// asynchronous; without a service (or a bus) nothing is shown and nothing is said.
//
// Whether notices are shown is the user's setting, kept in settings.ini beside config.ini
// (section [Notices], key Enabled), never in config.ini.
#include "presentation/desktop_notices.h"

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <optional>
#include <string>

namespace rivelo {

class MainWindow;

// The window menu's check item.
inline constexpr const char* kNoticesMenuItem = "桌面通知";
// How long a notification stays, in milliseconds.
inline constexpr int kNoticeExpiryMs = 3000;

// The user's setting in the file at settingsPath: on unless Enabled=0.
bool noticesEnabled(const std::string& settingsPath);

class DesktopNotifier final : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QObject* parent = nullptr);

    // Starts watching the window's program; settingsPath: the user's settings.ini.
    void attach(MainWindow& window, std::string settingsPath);
    bool enabled() const { return notices_.enabled(); }
    // Turns the notices on or off and remembers it; false (and a line on stderr) when the file
    // could not be written.
    bool setEnabled(bool on);

private slots:
    void onClosed(uint id, uint reason);

private:
    void look();
    void send(const Notice& notice);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QDBusConnection bus_;
    QPointer<MainWindow> window_;
    std::string settingsPath_;
    DesktopNotices notices_;
    QTimer nextLook_;
    uint id_ = 0;                   // the notification shown last; 0: none yet
    bool calling_ = false;          // a Notify call awaits its answer
    std::optional<Notice> waiting_; // the notice that comes after that answer
};

} // namespace rivelo
