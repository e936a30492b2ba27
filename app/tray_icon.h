#pragma once
// The notification-area icon shown while the window is hidden. (Placeholder until the tray
// implementation lands: no tray is ever available, so hiding minimises instead.)
#include <QIcon>
#include <QObject>
#include <QString>

namespace rivelo {

class TrayIcon : public QObject {
    Q_OBJECT
public:
    TrayIcon(const QIcon& icon, const QString& tip, QObject* parent = nullptr);
    static bool available();
    void add();
    void remove();
    bool visible() const { return visible_; }

signals:
    void showRequested();
    void exitRequested();

private:
    bool visible_ = false;
};

} // namespace rivelo
