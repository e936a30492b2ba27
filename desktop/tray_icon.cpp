#include "desktop/tray_icon.h"

#include "painting/menu_style.h"
#include "window/ui_language.h"

#include <QAction>
#include <QMenu>

namespace rivelo {

TrayIcon::TrayIcon(const QIcon& icon, const QString& tip, QObject* parent)
    : QObject(parent), menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName(QStringLiteral("trayMenu"));
    applyMenuStyle(menu_.get());
    QAction* show = menu_->addAction(uiText(kTrayShowItem));
    QAction* exit = menu_->addAction(uiText(kTrayExitItem));
    // Queued: the program may end on the exit item, after the menu has closed.
    connect(show, &QAction::triggered, this, &TrayIcon::showRequested, Qt::QueuedConnection);
    connect(exit, &QAction::triggered, this, &TrayIcon::exitRequested, Qt::QueuedConnection);

    iconImage_ = icon;
    tip_ = tip;
    makeIcon();
}

void TrayIcon::makeIcon() {
    icon_ = new QSystemTrayIcon(iconImage_, this);
    icon_->setToolTip(tip_);
    // The icon opens the menu itself on a right-click (Context).
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
}

void TrayIcon::retranslate(const QString& tip) {
    const QList<QAction*> items = menu_->actions();
    if (items.size() >= 2) {
        items[0]->setText(uiText(kTrayShowItem));
        items[1]->setText(uiText(kTrayExitItem));
    }
    tip_ = tip;
    icon_->setToolTip(tip);
}

TrayIcon::~TrayIcon() {
    delete icon_;
    icon_ = nullptr;
}

bool TrayIcon::available() {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::add() {
    icon_->show();
}

void TrayIcon::remove() {
    if (!icon_->isVisible()) {
        return;
    }
    // A fresh icon for the next add: a StatusNotifier host is then told of a new item, where the
    // one hidden and shown again could stay unlisted.
    icon_->hide();
    icon_->setContextMenu(nullptr);
    icon_->deleteLater();
    makeIcon();
}

bool TrayIcon::visible() const {
    return icon_->isVisible();
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason) {
    // A StatusNotifier host sends one activation for a left click (Trigger); an XEmbed tray gives a
    // double-click a Trigger and a DoubleClick, and the second finds the window shown already.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
        emit showRequested();
    }
}

} // namespace rivelo
