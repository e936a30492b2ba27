// The tray icon: its tip, its two-item menu and which clicks ask for the window.
#include "desktop/tray_icon.h"

#include "tests/ui/wait_until.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace rivelo {
namespace {

using test::waitUntil;

// Builds tray icons around a plain coloured pixmap and checks how clicks and menu choices come out
// as requests to show the window or to exit. The tests trigger the menu's actions and emit the
// system icon's activated signal themselves, so no real click is needed. Signal spies count the
// requests, and the tests check that the other request was not raised along the way.
QIcon someIcon() {
    QPixmap p(16, 16);
    p.fill(Qt::darkRed);
    return QIcon(p);
}

TEST(TrayIcon, MenuHoldsShowAndExitInOrder) {
    TrayIcon tray(someIcon(), QString::fromUtf8("Brenic宏编程游戏鼠"));
    EXPECT_EQ(tray.systemIcon()->toolTip(), QString::fromUtf8("Brenic宏编程游戏鼠"));
    ASSERT_NE(tray.menu(), nullptr);
    EXPECT_EQ(tray.systemIcon()->contextMenu(), tray.menu()); // a right-click opens it
    EXPECT_EQ(tray.menu()->objectName(), QStringLiteral("trayMenu"));
    const QList<QAction*> items = tray.menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QString::fromUtf8("显示界面   "));
    EXPECT_EQ(items[1]->text(), QString::fromUtf8("退出驱动"));

    QSignalSpy shows(&tray, &TrayIcon::showRequested);
    QSignalSpy exits(&tray, &TrayIcon::exitRequested);
    items[0]->trigger();
    // Waits for the request, which leaves room for it to arrive through the event loop after
    // trigger() has returned.
    ASSERT_TRUE(waitUntil([&] { return shows.count() == 1; }));
    EXPECT_EQ(exits.count(), 0);
    items[1]->trigger();
    ASSERT_TRUE(waitUntil([&] { return exits.count() == 1; }));
    EXPECT_EQ(shows.count(), 1);
}

TEST(TrayIcon, AClickOrADoubleClickShowsTheWindow) {
    struct Case {
        QSystemTrayIcon::ActivationReason reason;
        int shows;
    };
    for (const Case c : {Case{QSystemTrayIcon::DoubleClick, 1}, Case{QSystemTrayIcon::Trigger, 1},
                         Case{QSystemTrayIcon::Context, 0}, Case{QSystemTrayIcon::MiddleClick, 0},
                         Case{QSystemTrayIcon::Unknown, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.reason));
        TrayIcon tray(someIcon(), QStringLiteral("tip"));
        QSignalSpy shows(&tray, &TrayIcon::showRequested);
        QSignalSpy exits(&tray, &TrayIcon::exitRequested);
        emit tray.systemIcon()->activated(c.reason);
        // Delivers whatever is still queued, so that a count of 0 means no request was on its way.
        QCoreApplication::processEvents();
        EXPECT_EQ(shows.count(), c.shows);
        EXPECT_EQ(exits.count(), 0);
    }
}

TEST(TrayIcon, AddAndRemove) {
    TrayIcon tray(someIcon(), QStringLiteral("tip"));
    // Building the object does not put the icon up; add() does.
    EXPECT_FALSE(tray.visible());
    tray.add();
    EXPECT_TRUE(tray.visible());
    tray.add(); // a second add leaves one icon
    EXPECT_TRUE(tray.visible());
    tray.remove();
    EXPECT_FALSE(tray.visible());
    // Removing an icon that is not up changes nothing.
    tray.remove();
    EXPECT_FALSE(tray.visible());
    // Shown again (a fresh icon), it still has the menu and still asks for the window.
    tray.add();
    EXPECT_TRUE(tray.visible());
    EXPECT_EQ(tray.systemIcon()->contextMenu(), tray.menu());
    EXPECT_EQ(tray.systemIcon()->toolTip(), QStringLiteral("tip"));
    QSignalSpy shows(&tray, &TrayIcon::showRequested);
    emit tray.systemIcon()->activated(QSystemTrayIcon::Trigger);
    // Exactly one: if adding the icon again connected the click a second time, this would be 2.
    EXPECT_EQ(shows.count(), 1);
}

} // namespace
} // namespace rivelo
