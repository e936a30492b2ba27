#pragma once
// The notification-area icon shown while the window is hidden: a click (or a double-click) or its
// menu's first item asks for the window, the second item for the end of the program.
#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <memory>

class QAction;
class QMenu;

namespace rivelo {

// The tray menu's items, in order.
inline constexpr const char* kTrayShowItem = "显示界面   ";
inline constexpr const char* kTrayExitItem = "退出驱动";

class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const QIcon& icon, const QString& tip, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Whether the desktop has a notification area to put the icon in.
    static bool available();
    void add();
    void remove();
    bool visible() const;
    // The menu's items and the tip in the window's language now.
    void retranslate(const QString& tip);

    // The context menu (object name "trayMenu") and the system icon, for tests and for the
    // menu's drawing.
    QMenu* menu() const { return menu_.get(); }
    QSystemTrayIcon* systemIcon() const { return icon_; }

signals:
    void showRequested();
    void exitRequested();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void makeIcon();

    // Declared before the icon: the icon refers to the menu and goes first.
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
    QIcon iconImage_;
    QString tip_;
};

} // namespace rivelo
