// The program's window on the simulated mouse, offscreen: the start-up sequence and its failure
// paths, clicks performed through the window rules, the close sequence and the removal of the
// mouse; the Qt UI host and the command line.
#include "app/rivelo_application.h"
#include "base/console_ui_host.h"
#include "base/system_clock.h"
#include "desktop/unix_signals.h"
#include "device/report_encoder.h"
#include "device/simulated_mouse.h"
#include "macro/vk_table.h"
#include "presentation/panel_rules.h"
#include "settings/profile_file.h"
#include "skin/layout_record.h"
#include "skin_fixture.h"
#include "tests/support/recording_shell.h"
#include "tests/ui/wait_until.h"
#include "tests/unit/action_support.h"
#include "window/main_window.h"
#include "window/menu_panels.h"
#include "window/placed_window.h"
#include "window/qt_ui_host.h"
#include "window/warning_dialog.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace rivelo::test {
namespace {

namespace fs = std::filesystem;

void sendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButton button,
               Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

// A copy of the built program folder (skins, config.ini, Macro.dat) with the window on the
// simulated mouse. Message boxes are recorded instead of shown.
class ProgramWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        copyBuiltProgram(folder());
    }

    std::string folder() const { return dir.path().toStdString(); }
    Paths paths() const { return Paths::forFolder(folder()); }

    MainWindow& window() {
        if (!dlg) {
            dlg = std::make_unique<MainWindow>(
                paths(), ProgramPorts{mouse, sink, shell, SystemClock::instance(), &mouse, &power},
                [this](QWidget*, const QString& text) { boxes.push_back(text.toStdString()); });
        }
        return *dlg;
    }

    std::vector<std::string> reports() {
        std::vector<std::string> out;
        for (const auto& r : mouse.featureLog()) {
            std::string hex;
            for (std::size_t i = 0; i < 4 && i < r.bytes.size(); ++i) {
                char b[4];
                std::snprintf(b, sizeof b, "%02X", r.bytes[i]);
                hex += (i != 0 ? " " : "") + std::string(b);
            }
            out.push_back(hex);
        }
        return out;
    }

    // The centre of mainAreas[i] in window coordinates.
    QPoint centre(int i) {
        const auto& a = window().skin().mainAreas[static_cast<std::size_t>(i)];
        return {a.x + a.width / 2, a.y + a.height / 2};
    }
    void click(int area) {
        const QPoint at = centre(area);
        sendMouse(window(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        sendMouse(window(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        sendMouse(window(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    QTemporaryDir dir;
    SimulatedMouse mouse;
    RecordingSink sink;       // the Alt releases of a close are "12-"
    RecordingShell shell{14}; // the desktop's pointer speed is 14
    ScriptedPowerEvents power;
    std::vector<std::string> boxes;
    std::unique_ptr<MainWindow> dlg;
};

// The reports a send of the profile that config.ini names would write, from a send of its own.
std::vector<std::string> expectedStartupReports(const std::string& config) {
    QTemporaryDir scratch;
    const std::string copy = scratch.path().toStdString() + "/config.ini";
    fs::copy_file(config, copy);
    SettingsState s;
    loadStartupProfile(s, copy);
    SimulatedMouse other;
    DeviceLink link(other);
    link.open();
    DriverState driver;
    ConsoleUiHost ui;
    NullHostShell shell;
    DeviceSender sender(s, driver, link, ui, shell, copy);
    std::vector<std::string> out;
    for (const auto& r : sender.send().reports) {
        char b[16];
        std::snprintf(b, sizeof b, "%02X %02X %02X %02X", r[0], r[1], r[2], r[3]);
        out.emplace_back(b);
    }
    return out;
}

TEST_F(ProgramWindow, StartUpSendsTheStoredProfileOnceWithoutAMessage) {
    const auto expected = expectedStartupReports(paths().configPath);
    ASSERT_TRUE(window().initialize());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(reports(), expected);
    EXPECT_EQ(window().size(), QSize(window().skin().maskWidth, window().skin().maskHeight));
    EXPECT_FALSE(window().shape().windowShape.isEmpty());
    EXPECT_EQ(window().windowTitle(), QString::fromUtf8(kWindowTitle));
    EXPECT_GT(window().session().macros.count(), 0);
    // One composed frame per paint, the size of the mask.
    EXPECT_EQ(window().grab().size(), window().size());
}

TEST_F(ProgramWindow, AMissingLayoutFileShowsOneMessageAndEndsBeforeTheWindow) {
    fs::remove(paths().skinFile("skin_color.ini"));
    const std::string config = readFile(paths().configPath);
    EXPECT_FALSE(window().initialize());
    EXPECT_EQ(boxes, std::vector<std::string>{std::string(kMsgFileMissing) + "\n" +
                                              paths().skinFile("skin_color.ini")});
    EXPECT_TRUE(window().ended());
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(reports().empty()); // the mouse was never opened
    EXPECT_EQ(readFile(paths().configPath), config);
}

TEST_F(ProgramWindow, ALayoutRecordWithTooManyCommasIsReportedAndStartUpGoesOn) {
    const std::string layout = paths().skinFile("skin_advance.ini");
    std::string text = readFile(layout);
    const auto at = text.find("\n0=");
    ASSERT_NE(at, std::string::npos);
    text.insert(at + 1, "0=button,1,2,3,4,a,b,c,d\r\n");
    writeText(layout, text);
    EXPECT_TRUE(window().initialize());
    EXPECT_EQ(boxes, std::vector<std::string>{kMsgIniRecordError});
    EXPECT_FALSE(reports().empty());
}

// A macro file that is missing or cannot be read holds nothing up: the mouse gets its profile
// first, the status line says what is wrong, and the box comes after the send (never on a start
// with the desktop).
TEST_F(ProgramWindow, AMacroFileProblemWaitsUntilTheMouseHasItsProfile) {
    for (const bool trayStart : {false, true}) {
        SCOPED_TRACE(trayStart ? "tray start" : "start by the user");
        dlg.reset();
        mouse.clearLog();
        boxes.clear();
        const std::string macros = paths().macroFilePath;
        fs::remove(macros);
        ASSERT_EQ(::mkfifo(macros.c_str(), 0600), 0);
        const auto sentBeforeBox = std::make_shared<std::size_t>(0);
        dlg = std::make_unique<MainWindow>(
            paths(), ProgramPorts{mouse, sink, shell, SystemClock::instance(), &mouse, &power},
            [this, sentBeforeBox](QWidget*, const QString& text) {
                *sentBeforeBox = reports().size();
                boxes.push_back(text.toStdString());
            });
        window().setWaitForMouse(trayStart);
        ASSERT_TRUE(window().initialize());
        EXPECT_FALSE(window().view().statusNotice.empty());
        EXPECT_FALSE(reports().empty());
        if (trayStart) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(*sentBeforeBox, reports().size()) << "the box came before the send";
        }
        fs::remove(macros);
    }
}

TEST_F(ProgramWindow, WithoutTheMouseTheUserIsToldAndNothingIsWritten) {
    mouse.unplug();
    const std::string config = readFile(paths().configPath);
    EXPECT_FALSE(window().initialize());
    EXPECT_EQ(boxes, std::vector<std::string>{kMsgInsertMouse});
    EXPECT_TRUE(window().ended());
    EXPECT_TRUE(reports().empty());
    EXPECT_EQ(readFile(paths().configPath), config);
}

TEST_F(ProgramWindow, TheCloseSequenceReleasesAltSaysGoodbyeAndGivesTheSpeedBack) {
    ASSERT_TRUE(window().initialize());
    ASSERT_TRUE(shell.changed()) << "the start-up send sets the profile's pointer speed";
    window().closeSequence();
    EXPECT_EQ(sink.events(), std::vector<std::string>(kAltReleasesAtClose, "12-"));
    const auto log = reports();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "07 20 00 00");
    EXPECT_EQ(mouse.featureLog().back().bytes.size(), mouse.featureReportLength());
    EXPECT_EQ(shell.speed(), 14);
    EXPECT_FALSE(window().session().listener().running());
    EXPECT_FALSE(window().session().executor().running());
    EXPECT_TRUE(window().ended());
    // Once only.
    window().closeSequence();
    EXPECT_EQ(reports().size(), log.size());
}

TEST_F(ProgramWindow, TheProgramStaysWithTheMouseAcrossUnplugAndPlug) {
    ASSERT_TRUE(window().initialize());
    const auto startUp = reports();
    for (int cycle = 0; cycle < 3; ++cycle) {
        mouse.unplug();
        ASSERT_TRUE(waitUntil([&] { return window().view().mouseMissing; }));
        EXPECT_FALSE(window().ended());
        EXPECT_FALSE(window().mousePresent());
        EXPECT_EQ(reports().size(), startUp.size() * (cycle + 1)) << "no exit report";
        mouse.plug();
        ASSERT_TRUE(waitUntil([&] { return !window().view().mouseMissing; }));
        EXPECT_TRUE(window().mousePresent());
        const auto log = reports();
        ASSERT_EQ(log.size(), startUp.size() * (cycle + 2));
        EXPECT_EQ(std::vector<std::string>(log.end() - static_cast<std::ptrdiff_t>(startUp.size()),
                                           log.end()),
                  startUp)
            << "the profile in use, as at start-up";
    }
    EXPECT_TRUE(sink.events().empty());
}

// A start with the desktop before the mouse: no message, nothing sent; the mouse plugged in later
// gets the profile in use.
TEST_F(ProgramWindow, ATrayStartWaitsForTheMouse) {
    mouse.unplug();
    window().setWaitForMouse(true);
    ASSERT_TRUE(window().initialize());
    EXPECT_FALSE(window().ended());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(reports().empty());
    EXPECT_TRUE(window().view().mouseMissing);
    mouse.plug();
    ASSERT_TRUE(waitUntil([&] { return !reports().empty() && !window().view().mouseMissing; }));
    EXPECT_EQ(window().session().live().activeProfile(), 1);
}

TEST_F(ProgramWindow, AfterSleepTheMouseGetsItsSettingsAgainAndIsWaitedForWhenItVanishes) {
    ASSERT_TRUE(window().initialize());
    const std::size_t send = reports().size();

    // A resume sends the settings again.
    power.fire(PowerEvent::Suspending);
    power.fire(PowerEvent::Resumed);
    ASSERT_TRUE(waitUntil([&] { return reports().size() == 2 * send; }));

    // The bus enumerates its devices again while the system sleeps: the program waits for the
    // mouse and sends it the settings when it is back.
    power.fire(PowerEvent::Suspending);
    mouse.unplug();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    waitUntil([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_FALSE(window().ended());
    power.fire(PowerEvent::Resumed);
    mouse.plug();
    ASSERT_TRUE(waitUntil([&] { return reports().size() >= 3 * send; }));
    EXPECT_FALSE(window().ended());
    const auto log = reports();
    const auto n = static_cast<std::ptrdiff_t>(send);
    EXPECT_EQ(std::vector<std::string>(log.end() - n, log.end()),
              std::vector<std::string>(log.begin(), log.begin() + n)); // the same settings
}

TEST_F(ProgramWindow, AProfileChosenIsSentOnlyWhenApplyIsReleasedOn) {
    ASSERT_TRUE(window().initialize());
    mouse.clearLog();
    click(main_area::kProfileFirst + 1); // profile 2
    EXPECT_EQ(window().session().settings.currentProfile.load(), 2);
    EXPECT_TRUE(reports().empty());
    click(main_area::kApply);
    const auto log = reports();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(readCurrentProfile(paths().configPath), 2);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(ProgramWindow, TheKeyboardWalksTheAreasAndPressesThemAsClicksDo) {
    ASSERT_TRUE(window().initialize());
    window().show();
    QCoreApplication::processEvents();
    mouse.clearLog();
    const auto key = [&](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(&window(), static_cast<Qt::Key>(k), mods);
    };
    const auto main = [](int i) { return KeyStop{AreaTable::Main, i}; };
    // tab_to STOP: Tab until the keyboard is on STOP (within one round).
    const auto tabTo = [&](KeyStop stop) {
        for (int i = 0; i < 80 && window().keyFocus() != stop; ++i) {
            key(Qt::Key_Tab);
        }
        return window().keyFocus() == stop;
    };

    EXPECT_FALSE(window().keyFocus());
    key(Qt::Key_Tab); // the first stop: the first tab, marked
    EXPECT_EQ(window().keyFocus(), main(main_area::kMainTab));
    EXPECT_TRUE(window().keyMarkShown());
    key(Qt::Key_Tab, Qt::ShiftModifier); // back round to the last: 取消
    EXPECT_EQ(window().keyFocus(), main(main_area::kCancel));

    // Profile 3 with Space, the arrows through the profiles, 应用 with Enter: sent as clicks send.
    ASSERT_TRUE(tabTo(main(main_area::kProfileFirst + 2)));
    key(Qt::Key_Space);
    EXPECT_EQ(window().session().settings.currentProfile.load(), 3);
    EXPECT_TRUE(reports().empty());
    key(Qt::Key_Down);
    EXPECT_EQ(window().keyFocus(), main(main_area::kProfileFirst + 3));
    key(Qt::Key_Up);
    EXPECT_EQ(window().keyFocus(), main(main_area::kProfileFirst + 2));
    ASSERT_TRUE(tabTo(main(main_area::kApply)));
    key(Qt::Key_Return);
    EXPECT_FALSE(reports().empty());
    EXPECT_EQ(readCurrentProfile(paths().configPath), 3);

    // A DPI slider is one stop, its stop in use; the arrows reach the others, Space takes one.
    auto& stops = window().session().settings.profile.dpiSet;
    const int was = stops[0].load();
    ASSERT_TRUE(tabTo(main(main_area::kSliderFirst + was)));
    key(was + 1 < kDpiStops ? Qt::Key_Right : Qt::Key_Left);
    const int next = was + 1 < kDpiStops ? was + 1 : was - 1;
    EXPECT_EQ(window().keyFocus(), main(main_area::kSliderFirst + next));
    key(Qt::Key_Space);
    EXPECT_EQ(stops[0].load(), next);

    // Button 5's field opens its panel; Escape closes it.
    ASSERT_TRUE(tabTo(main(main_area::kButtonFieldFirst + 4)));
    key(Qt::Key_Enter);
    EXPECT_EQ(window().configuredButton(), 5);
    ASSERT_NE(window().panels().panel(), nullptr);
    key(Qt::Key_Escape);
    EXPECT_EQ(window().panels().panel(), nullptr);

    // The Menu key and Shift+F10 open the window menu.
    int menus = 0;
    window().setWindowMenuRunner([&](QMenu&, QPoint) -> QAction* {
        ++menus;
        return nullptr;
    });
    key(Qt::Key_Menu);
    key(Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(menus, 2);

    // The lighting page: its tab by Enter, then its modes among the stops.
    ASSERT_TRUE(tabTo(main(main_area::kColorTab)));
    key(Qt::Key_Return);
    ASSERT_EQ(window().view().currentView.load(), ColorView);
    const KeyStop mode2{AreaTable::Color, color_area::kModeFirst + 2};
    ASSERT_TRUE(tabTo(mode2));
    key(Qt::Key_Space);
    EXPECT_EQ(window().session().settings.profile.ledStatus.load(), 2);
    ASSERT_TRUE(tabTo(main(main_area::kMainTab)));
    key(Qt::Key_Space);
    ASSERT_EQ(window().view().currentView.load(), MainView);
    ASSERT_TRUE(tabTo(main(main_area::kButtonFieldFirst + 4)));

    // The pointer in use: no mark; the keyboard keeps its place.
    click(main_area::kWheel0);
    EXPECT_FALSE(window().keyMarkShown());
    EXPECT_EQ(window().keyFocus(), main(main_area::kButtonFieldFirst + 4));
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(ProgramWindow, ScreenReadersSeeEveryAreaAndPressIt) {
    ASSERT_TRUE(window().initialize());
    window().show();
    QCoreApplication::processEvents();
    mouse.clearLog();
    QAccessibleInterface* w = QAccessible::queryAccessibleInterface(&window());
    ASSERT_NE(w, nullptr);
    // role and name -> the child (the first of them)
    const auto find = [&](QAccessible::Role role, const QString& name) -> QAccessibleInterface* {
        for (int i = 0; i < w->childCount(); ++i) {
            QAccessibleInterface* c = w->child(i);
            if (c != nullptr && c->role() == role && c->text(QAccessible::Name) == name) {
                EXPECT_EQ(w->indexOfChild(c), i);
                return c;
            }
        }
        return nullptr;
    };
    for (const char* tab : {"按键设置", "宏编辑", "灯光设置"}) {
        EXPECT_NE(find(QAccessible::PageTab, QString::fromUtf8(tab)), nullptr) << tab;
    }
    EXPECT_TRUE(find(QAccessible::PageTab, QStringLiteral("按键设置"))->state().selected);
    for (int p = 1; p <= kProfileCount; ++p) {
        QAccessibleInterface* profile =
            find(QAccessible::RadioButton, QStringLiteral("配置 %1").arg(p));
        ASSERT_NE(profile, nullptr) << p;
        EXPECT_EQ(profile->state().checked, p == window().session().settings.currentProfile.load());
    }
    for (int b = 1; b <= kButtonCount; ++b) {
        QAccessibleInterface* field = find(QAccessible::ComboBox, QStringLiteral("按键%1").arg(b));
        ASSERT_NE(field, nullptr) << b;
        EXPECT_FALSE(field->text(QAccessible::Value).isEmpty()) << b;
        const auto& area = window().skin().mainAreas[main_area::kButtonFieldFirst + b - 1];
        EXPECT_EQ(field->rect(), QRect(window().mapToGlobal(QPoint(area.x, area.y)),
                                       QSize(area.width, area.height)));
    }
    EXPECT_EQ(find(QAccessible::ComboBox, QStringLiteral("按键1"))->text(QAccessible::Value),
              QStringLiteral("左键"));
    for (int level = 1; level <= kDpiLevels; ++level) {
        EXPECT_NE(find(QAccessible::RadioButton, QStringLiteral("档位 %1").arg(level)), nullptr);
        EXPECT_NE(find(QAccessible::CheckBox, QStringLiteral("档位 %1 启用").arg(level)), nullptr);
    }
    EXPECT_NE(find(QAccessible::Button, QStringLiteral("最小化")), nullptr);
    EXPECT_NE(find(QAccessible::Button, QStringLiteral("关闭")), nullptr);
    for (const char* button : {"保存", "取消"}) {
        EXPECT_NE(find(QAccessible::Button, QString::fromUtf8(button)), nullptr) << button;
    }
    // Profile 3 and 应用 through their press actions: sent as clicks send.
    QAccessibleInterface* three = find(QAccessible::RadioButton, QStringLiteral("配置 3"));
    three->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(three->state().checked);
    QAccessibleInterface* apply = find(QAccessible::Button, QStringLiteral("应用"));
    ASSERT_NE(apply, nullptr);
    ASSERT_EQ(apply->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    apply->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(reports().empty());
    EXPECT_EQ(readCurrentProfile(paths().configPath), 3);
    // The keyboard's area is the focused child.
    QTest::keyClick(&window(), Qt::Key_Tab);
    ASSERT_NE(w->focusChild(), nullptr);
    EXPECT_EQ(w->focusChild()->text(QAccessible::Name), QStringLiteral("按键设置"));
    // The lighting page: its modes; no label is a child.
    find(QAccessible::PageTab, QStringLiteral("灯光设置"))
        ->actionInterface()
        ->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(window().view().currentView.load(), ColorView);
    EXPECT_NE(find(QAccessible::RadioButton, QStringLiteral("常亮")), nullptr);
    EXPECT_EQ(find(QAccessible::Button, QStringLiteral("灯光模式")), nullptr);
    EXPECT_EQ(find(QAccessible::ComboBox, QStringLiteral("按键1")), nullptr);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(ProgramWindow, ViewTabsSwitchTheViewAndAFunctionFieldAsksForItsPanel) {
    ASSERT_TRUE(window().initialize());
    window().move(40, 30);
    click(main_area::kColorTab);
    EXPECT_EQ(window().view().currentView.load(), ColorView);
    click(main_area::kAdvancedTab);
    EXPECT_EQ(window().view().currentView.load(), AdvancedView);
    click(main_area::kMainTab);
    EXPECT_EQ(window().view().currentView.load(), MainView);

    click(main_area::kButtonFieldFirst + 2); // button 3
    const auto& field = window().skin().mainAreas[main_area::kButtonFieldFirst + 2];
    const QPoint origin = window().mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(window().configuredButton(), 3);
    EXPECT_EQ(window().functionPanelPos(),
              QPoint(origin.x() + field.x, origin.y() + field.y + field.height));
}

TEST_F(ProgramWindow, AFieldPressedBeforeTheWindowIsPlacedOpensItsPanelOnceItIs) {
    ASSERT_TRUE(window().initialize());
    window().move(60, 50);
    window().show();
    // Shown, but the window system has not placed it yet (its expose is still to come).
    ASSERT_FALSE(window().windowHandle()->isExposed());
    click(main_area::kButtonFieldFirst + 4); // button 5
    EXPECT_EQ(window().panels().panel(), nullptr);
    EXPECT_EQ(window().configuredButton(), 0);

    ASSERT_TRUE(waitUntil([&] { return window().panels().panel() != nullptr; }));
    const auto& field = window().skin().mainAreas[main_area::kButtonFieldFirst + 4];
    const QPoint origin = placedOrigin(window());
    EXPECT_EQ(window().configuredButton(), 5);
    EXPECT_EQ(window().panels().panel()->pos(),
              QPoint(origin.x() + field.x, origin.y() + field.y + field.height));
}

TEST_F(ProgramWindow, AFunctionFieldOpensItsPanelAndAnyPressClosesIt) {
    ASSERT_TRUE(window().initialize());
    window().show();
    QCoreApplication::processEvents();
    int warned = 0;
    window().panels().setWarningRunner([&](WarningDialog&) {
        ++warned;
        return kWarningCancel;
    });
    auto& p = window().session().settings.profile;
    ASSERT_EQ(p.buttonFunction[0].load(), 1); // button 1 alone keeps the left click

    click(main_area::kButtonFieldFirst + 4); // button 5
    QPointer<FunctionMenuPanel> panel = window().panels().panel();
    ASSERT_FALSE(panel.isNull());
    EXPECT_EQ(panel->configuredButton(), 5);
    EXPECT_EQ(panel->pos(), window().functionPanelPos());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(warned, 0);

    // Another field: a new panel under that field.
    click(main_area::kButtonFieldFirst + 1);
    ASSERT_NE(window().panels().panel(), nullptr);
    EXPECT_NE(window().panels().panel(), panel.data());
    EXPECT_EQ(window().panels().panel()->configuredButton(), 2);
    EXPECT_EQ(window().panels().panel()->pos(), window().functionPanelPos());

    // Any other press closes it before it acts.
    const int wheel = p.wheelStatus.load();
    click(wheel == 0 ? main_area::kWheel1 : main_area::kWheel0);
    EXPECT_EQ(window().panels().panel(), nullptr);
    EXPECT_NE(p.wheelStatus.load(), wheel);

    // The only left click: the warning first, and cancelled, no panel.
    click(main_area::kButtonFieldFirst);
    EXPECT_EQ(warned, 1);
    EXPECT_EQ(window().panels().panel(), nullptr);

    // A macro chosen in the sub-menu: both panels close, the button has it.
    click(main_area::kButtonFieldFirst + 4);
    panel = window().panels().panel();
    ASSERT_FALSE(panel.isNull());
    const int h = panel->panelGeometry().rowHeight;
    const QPoint row9(panel->width() / 2, 8 * h + h / 2);
    QMouseEvent move(QEvent::MouseMove, QPointF(row9), QPointF(panel->mapToGlobal(row9)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel, &move);
    ASSERT_NE(panel->subPanel(), nullptr);
    ASSERT_GT(panel->subPanel()->rows(), 0);
    const QPoint first(panel->subPanel()->width() / 2, h / 2);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(first),
                   QPointF(panel->subPanel()->mapToGlobal(first)), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(panel->subPanel(), &up);
    EXPECT_EQ(p.buttonFunction[4].load(), 41);
    EXPECT_EQ(window().panels().panel(), nullptr);

    // Hiding to the tray closes an open panel.
    click(main_area::kButtonFieldFirst + 4);
    ASSERT_NE(window().panels().panel(), nullptr);
    window().hide();
    EXPECT_EQ(window().panels().panel(), nullptr);
}

TEST_F(ProgramWindow, ARightPressClosesTheOpenPanelBeforeTheWindowMenuOpens) {
    ASSERT_TRUE(window().initialize());
    window().show();
    QCoreApplication::processEvents();
    // The first point of the main view on no area.
    QPoint background(-1, -1);
    for (int y = 0; y < window().height() && background.x() < 0; ++y) {
        for (int x = 0; x < window().width(); ++x) {
            if (onBackground(MainView, hoverAt(MainView, window().skin(), x, y))) {
                background = QPoint(x, y);
                break;
            }
        }
    }
    ASSERT_GE(background.x(), 0);
    int menus = 0;
    bool panelAtMenu = true;
    window().setWindowMenuRunner([&](QMenu&, QPoint) -> QAction* {
        ++menus;
        panelAtMenu = window().panels().panel() != nullptr;
        return nullptr;
    });
    auto rightPress = [&](QPoint at) {
        sendMouse(window(), QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
        sendMouse(window(), QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    };

    // On the background: the panel goes first, then the window menu opens alone.
    click(main_area::kButtonFieldFirst + 4);
    ASSERT_NE(window().panels().panel(), nullptr);
    rightPress(background);
    EXPECT_EQ(window().panels().panel(), nullptr);
    EXPECT_EQ(menus, 1);
    EXPECT_FALSE(panelAtMenu);
    // On an area: the panel goes, no menu.
    click(main_area::kButtonFieldFirst + 4);
    ASSERT_NE(window().panels().panel(), nullptr);
    rightPress(centre(main_area::kWheel0));
    EXPECT_EQ(window().panels().panel(), nullptr);
    EXPECT_EQ(menus, 1);
    // A left click opens a panel again afterwards.
    click(main_area::kButtonFieldFirst + 4);
    EXPECT_NE(window().panels().panel(), nullptr);
}

TEST_F(ProgramWindow, AFieldPressReleasedOnAPanelRowEndsTheWindowsPressToo) {
    ASSERT_TRUE(window().initialize());
    window().show();
    QCoreApplication::processEvents();
    auto& p = window().session().settings.profile;
    QWindow* w = window().windowHandle();
    ASSERT_NE(w, nullptr);
    // Pressed on button 5's field (the window gets every event until the release), dragged onto
    // a row of the panel that opened under it and released there.
    struct Case {
        const char* name;
        int row;
        int function5; // button 5's function afterwards
    };
    for (const Case c : {Case{"category row", 8, 4}, Case{"function row", 3, 3}}) {
        const QPoint field = centre(main_area::kButtonFieldFirst + 4);
        QTest::mouseMove(w, field);
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, field);
        EXPECT_TRUE(window().view().mouseDown.load()) << c.name;
        FunctionMenuPanel* panel = window().panels().panel();
        ASSERT_NE(panel, nullptr) << c.name;
        const int h = panel->panelGeometry().rowHeight;
        const QPoint onRow = window().mapFromGlobal(
            panel->mapToGlobal(QPoint(panel->width() / 2, (c.row - 1) * h + h / 2)));
        QTest::mouseMove(w, onRow);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, onRow);
        EXPECT_EQ(p.buttonFunction[4].load(), c.function5) << c.name;
        // No pressed look stays behind: where the panels closed the pointer's area shows its
        // hover look, where they stay nothing of the window is under the pointer.
        EXPECT_FALSE(window().view().mouseDown.load()) << c.name;
        const bool open = window().panels().panel() != nullptr;
        EXPECT_EQ(open, c.row == 8) << c.name;
        EXPECT_EQ(window().view().mainHover.load(),
                  open ? kNoArea : hoverAt(MainView, window().skin(), onRow.x(), onRow.y()).main)
            << c.name;
    }
}

TEST_F(ProgramWindow, AStatusNoticeStandsUntilTheFirstPressWhileItIsShown) {
    ASSERT_TRUE(window().initialize());
    window().show();
    window().setStatusNotice(kNoticeNoWaylandInput);
    auto& driver = window().session().driver;
    // While the status line asks for the confirming press the notice is not shown: a press keeps
    // it.
    driver.settingsConfirmed = false;
    click(main_area::kWheel0);
    EXPECT_EQ(window().view().statusNotice, kNoticeNoWaylandInput);
    driver.settingsConfirmed = true;
    click(main_area::kWheel1);
    EXPECT_EQ(window().view().statusNotice, "");
    EXPECT_EQ(statusLineText(true, 0, true, window().view().statusNotice), "驱动运行中...");
}

// The longest notices of each face: the Wayland one, a file notice about a long file name, and
// several notices of one load joined. Painted, each is cut to the room right of the lamp in the
// face's font, lands inside the status area and keeps its whole text in the tooltip.
TEST_F(ProgramWindow, EveryNoticeFitsRightOfTheLampInEachFace) {
    ASSERT_TRUE(window().initialize());
    window().show();
    window().session().driver.settingsConfirmed = true;
    const std::string longName = std::string(90, 'n') + ".ini";
    for (const TextLanguage language : {TextLanguage::Chinese, TextLanguage::English}) {
        window().switchLanguage(language);
        const bool en = language == TextLanguage::English;
        const FileNotice wayland{kNoticeNoWaylandInput, "advice"};
        const FileNotice file{(en ? "Old file kept as " : "已保留原文件副本：") + longName, "copy"};
        FileNotice joined = file;
        joined.add(wayland);
        joined.add(FileNotice{
            longName + (en ? ": macro 1, 2, 3, 4 cut short" : " 中第 1 个宏不完整"), "macros"});
        for (const FileNotice& n : {wayland, file, joined}) {
            window().showNotice(n);
            const std::string whole = window().view().statusNotice;
            window().grab(); // paints the frame, its plan kept
            const SkinArea& area = window().skin().mainAreas[main_area::kStatusLine];
            const auto& texts = window().framePlan().texts;
            const auto drawn = std::find_if(texts.begin(), texts.end(), [](const FrameText& t) {
                return t.index == main_area::kStatusLine;
            });
            ASSERT_NE(drawn, texts.end()) << whole;
            const QFontMetrics fm(skinFont());
            const int w = fm.horizontalAdvance(QString::fromStdString(drawn->text));
            EXPECT_GT(w, 0) << whole;
            EXPECT_LE(w, area.width - kStatusLampRoom) << whole;
            const TextPosition at = placeText(area, drawn->align, w, fm.height());
            EXPECT_GE(at.x, area.x + kStatusLampRoom) << whole;
            EXPECT_LE(at.x + w, area.x + area.width) << whole;
            EXPECT_TRUE(window().statusToolTip().startsWith(QString::fromStdString(whole)))
                << whole;
            // A notice too long for the line is cut, never squeezed: what shows is its start.
            const QString shown = QString::fromStdString(drawn->text);
            EXPECT_TRUE(shown == QString::fromStdString(whole) ||
                        (shown.endsWith(QChar(0x2026)) &&
                         QString::fromStdString(whole).startsWith(shown.chopped(1))))
                << drawn->text;
        }
        window().setStatusNotice({});
    }
    window().switchLanguage(TextLanguage::Chinese);
}

// Notices take turns: the newest shows, the tooltip lists the ones waiting, and each press that
// dismisses the shown notice brings back the one before it.
TEST_F(ProgramWindow, NoticesTakeTurnsNewestFirst) {
    ASSERT_TRUE(window().initialize());
    window().show();
    window().session().driver.settingsConfirmed = true;
    const std::vector<std::string> briefs = {"第一条", "第二条", "第三条"};
    for (const auto& b : briefs) {
        window().showNotice({b, b + " whole"});
    }
    window().showNotice({"第一条", "again"}); // the same notice again comes to the front
    EXPECT_EQ(window().view().statusNotice, "第一条");
    EXPECT_EQ(window().statusToolTip(), QString::fromUtf8("第一条\n第三条\n第二条"));
    for (const char* next : {"第三条", "第二条", ""}) {
        click(main_area::kWheel0);
        EXPECT_EQ(window().view().statusNotice, next);
        EXPECT_EQ(statusLineText(true, 0, true, window().view().statusNotice),
                  *next ? next : "驱动运行中...");
    }
    EXPECT_TRUE(window().statusNotices().empty());
}

TEST_F(ProgramWindow, CancelDropsUnsentChangesAndHidesTheWindowWithoutStrandingIt) {
    ASSERT_TRUE(window().initialize());
    window().show();
    auto& p = window().session().settings.profile;
    const int sentWheel = p.wheelStatus.load();
    click(sentWheel == 0 ? main_area::kWheel1 : main_area::kWheel0);
    ASSERT_NE(p.wheelStatus.load(), sentWheel);
    click(main_area::kCancel);
    EXPECT_EQ(p.wheelStatus.load(), sentWheel);
    EXPECT_EQ(window().view().mainHover.load(), kNoArea);
    // Offscreen there is no tray: the window is minimised, never hidden for good.
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().isMinimized());
    window().showFromTray();
    EXPECT_FALSE(window().isMinimized());
}

TEST_F(ProgramWindow, AWorkersMessageBoxOpenWhenTheProgramClosesHoldsNothingUp) {
    // Button 5 switches to profile 2, whose send shows the colour-key message from the action
    // executor. The program is closed while that box is open.
    writeText(paths().configPath, "[Init]\r\nCurConfig=1\r\n"
                                  "[Config1]\r\nK1=1\r\nK5=40\r\n"
                                  "[Config2]\r\nK1=1\r\nK2=19\r\n");
    bool closedInBox = false;
    dlg = std::make_unique<MainWindow>(
        paths(), ProgramPorts{mouse, sink, shell, SystemClock::instance(), &mouse},
        [&](QWidget*, const QString& text) {
            boxes.push_back(text.toStdString());
            window().closeSequence();
            closedInBox = true;
        });
    ASSERT_TRUE(window().initialize());
    mouse.press(5); // the confirmation of the start-up send
    ASSERT_TRUE(waitUntil([&] { return window().session().driver.settingsConfirmed.load(); }));
    mouse.release(5);
    mouse.press(5);
    ASSERT_TRUE(waitUntil([&] { return closedInBox; }));
    EXPECT_EQ(boxes, std::vector<std::string>{kMsgColorKeyInvalid});
    EXPECT_TRUE(window().ended());
    EXPECT_FALSE(window().session().executor().running());
    EXPECT_EQ(reports().back(), "07 20 00 00");
}

// ---- The Qt UI host

TEST(QtUiHost, AFloodOfRepaintRequestsLeavesOnePendingEvent) {
    QtUiHost ui;
    QWidget w;
    ui.setWindow(&w);
    std::thread t([&] {
        for (int i = 0; i < 10000; ++i) {
            ui.invalidate();
        }
    });
    t.join();
    EXPECT_TRUE(ui.repaintPending());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ui.repaintPending());
}

TEST(QtUiHost, WorkHandedOverFromAThreadRunsOnTheUiThread) {
    QtUiHost ui;
    QThread* ranOn = nullptr;
    std::thread t([&] { ui.runOnUi([&] { ranOn = QThread::currentThread(); }); });
    t.join();
    ASSERT_TRUE(waitUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(QtUiHost, ABoxOnTheUiThreadIsShownAtOnceWithTheText) {
    std::vector<std::string> shown;
    QtUiHost ui([&](QWidget*, const QString& text) { shown.push_back(text.toStdString()); });
    ui.messageBox(kMsgInsertMouse);
    EXPECT_EQ(shown, std::vector<std::string>{kMsgInsertMouse});
}

// ---- Signals that end the program

TEST(TerminationSignals, ASignalArrivesOnTheUiThreadAsAQtSignal) {
    TerminationSignals termination;
    ASSERT_TRUE(termination.ok());
    int received = 0;
    QObject::connect(&termination, &TerminationSignals::received, [&](int s) { received = s; });
    ::raise(SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return received != 0; }));
    EXPECT_EQ(received, SIGTERM);
}

// ---- The command line

TEST(CommandLine, ArgumentsAreUnderstoodOrNamed) {
    struct Case {
        std::vector<std::string> args;
        bool tray;
        std::optional<std::string> simulated;
        std::string error;
    };
    const Case cases[] = {
        {{}, false, std::nullopt, ""},
        {{"--simulated-mouse"}, false, std::string(), ""},
        {{"--simulated-mouse=/tmp/m"}, false, std::string("/tmp/m"), ""},
        {{"--tray", "--simulated-mouse=d"}, true, std::string("d"), ""},
        {{"--frobnicate"}, false, std::nullopt, "--frobnicate"},
        {{"--simulated-mousex"}, false, std::nullopt, "--simulated-mousex"},
    };
    for (const auto& c : cases) {
        const CommandLine l = parseCommandLine(c.args);
        EXPECT_EQ(l.startInTray, c.tray);
        EXPECT_EQ(l.simulated, c.simulated);
        EXPECT_EQ(l.error, c.error);
    }
    EXPECT_TRUE(parseCommandLine({"--version"}).version);
    EXPECT_TRUE(parseCommandLine({"--help"}).help);
}

TEST(WindowMenu, OpensOnlyWhereNoAreaOfTheViewLies) {
    EXPECT_TRUE(onBackground(MainView, Hover{}));
    EXPECT_FALSE(onBackground(MainView, Hover{3, kNoArea, kNoArea}));
    // The lighting modes and the macro page's areas count on their own views only.
    EXPECT_TRUE(onBackground(MainView, Hover{kNoArea, 1, 2}));
    EXPECT_FALSE(onBackground(ColorView, Hover{kNoArea, 1, kNoArea}));
    EXPECT_FALSE(onBackground(AdvancedView, Hover{kNoArea, kNoArea, 2}));
}

} // namespace
} // namespace rivelo::test
