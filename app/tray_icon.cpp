#include "app/tray_icon.h"

namespace rivelo {

TrayIcon::TrayIcon(const QIcon&, const QString&, QObject* parent) : QObject(parent) {}

bool TrayIcon::available() {
    return false;
}

void TrayIcon::add() {
    visible_ = true;
}

void TrayIcon::remove() {
    visible_ = false;
}

} // namespace rivelo
