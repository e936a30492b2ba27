#include "app/rivelo_application.h"
#include "base/system_clock.h"

#include "desktop/bus_service.h"
#include "desktop/desktop_focus.h"
#include "desktop/desktop_notifier.h"
#include "desktop/focus_switch.h"
#include "desktop/single_instance.h"
#include "desktop/tray_icon.h"
#include "desktop/unix_signals.h"
#include "device/simulated_mouse.h"
#include "macro/key_layout.h"
#include "painting/skin_check.h"
#include "platform/focus/process_exe.h"
#include "platform/focus/wlr_focus_source.h"
#include "platform/focus/x11_focus_source.h"
#include "platform/fs/durable_file_store.h"
#include "platform/fs/posix_path_system.h"
#include "platform/hid/hidapi_backend.h"
#include "platform/hid/simulated_mouse_dir.h"
#include "platform/hid/udev_device_watch.h"
#include "platform/input/sinks.h"
#include "platform/input/x11_key_capture.h"
#include "platform/input/x11_layout.h"
#include "platform/power/logind_power_events.h"
#include "platform/shell/linux_host_shell.h"
#include "platform/shell/thread_priority.h"
#include "platform/text/text_support.h"
#include "ports/clock.h"
#include "rivelo_app_id.h"
#include "services/focus_desktop.h"
#include "settings/profile_file.h"
#include "window/after_first_paint.h"
#include "window/first_paint_mark.h"
#include "window/main_window.h"
#include "window/rules_dialog.h"
#include "window/ui_language.h"
#include "window/virtual_mouse_window.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <utility>

namespace rivelo {

namespace {

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
}

// Where the desktops' focus reporters (resources/focus) lie: beside the program in a build tree,
// under share/ when installed (the GNOME Shell extension where the Shell looks for it).
struct FocusReporters {
    std::string kwinScript;
    std::string gnomeExtension;
};

FocusReporters focusReportersOf(const PathDecision& where) {
    if (where.mode == PathMode::Installed) {
        return {where.factoryFolder + "/focus/kwin/" + kKWinScriptName + ".js",
                where.factoryFolder + "/../gnome-shell/extensions/" + kGnomeExtensionUuid};
    }
    const std::string folder = where.paths.programFolder + "/focus";
    return {folder + "/kwin/" + kKWinScriptName + ".js",
            folder + "/gnome-shell/" + kGnomeExtensionUuid};
}

// The focus source of this desktop; null where none applies.
std::unique_ptr<FocusSource> makeFocusSource(BusService& bus, MainWindow& window,
                                             const FocusReporters& reporters) {
    DesktopFacts facts;
    facts.currentDesktop = envText("XDG_CURRENT_DESKTOP");
    facts.sessionType = envText("XDG_SESSION_TYPE");
    facts.waylandDisplay = !envText("WAYLAND_DISPLAY").empty();
    facts.x11Display = !envText("DISPLAY").empty();
    const QDBusConnection session = QDBusConnection::sessionBus();
    facts.kwinOnBus = session.isConnected() &&
                      session.interface()->isServiceRegistered(QStringLiteral("org.kde.KWin"));
    const FocusDesktop desktop = focusDesktopFor(facts);
    const auto exeOf = [](std::uint32_t pid) { return platform::executableOfProcess(pid); };
    switch (desktop) {
    case FocusDesktop::X11:
        return platform::makeX11FocusSource();
    case FocusDesktop::KWin:
        if (!bus.available()) {
            break; // the script reports over the bus
        }
        return std::make_unique<KWinFocusSource>(bus, exeOf, reporters.kwinScript);
    case FocusDesktop::GnomeShell:
        if (!bus.available()) {
            break;
        }
        return std::make_unique<GnomeFocusSource>(
            bus, exeOf, [&window](const FileNotice& n) { window.showNotice(n); },
            reporters.gnomeExtension);
    case FocusDesktop::OtherWayland:
        // wlroots compositors list their toplevels, whatever Qt's platform (X programs run
        // under XWayland there too); others give nothing.
        if (auto wlr = platform::makeWlrFocusSource()) {
            return wlr;
        }
        break;
    case FocusDesktop::None:
        break;
    }
    std::fprintf(stderr, "rivelo: no focus source for the %s desktop\n", focusDesktopName(desktop));
    return nullptr;
}

// The name of the one running copy.
constexpr const char* kInstanceKey = "RiveloApplication";

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
    CommandLine c;
    for (const auto& a : args) {
        if (a == "--help" || a == "-h") {
            c.help = true;
        } else if (a == "--version") {
            c.version = true;
        } else if (a == "--tray") {
            c.startInTray = true;
        } else if (a == "--unplugged") {
            c.simulatedUnplugged = true;
        } else if (auto dir = simulatedMouseOption(a)) {
            c.simulated = std::move(*dir);
        } else if (c.error.empty()) {
            c.error = a;
        }
    }
    if (c.simulatedUnplugged && !c.simulated && c.error.empty()) {
        c.error = "--unplugged (only with --simulated-mouse)";
    }
    return c;
}

std::string usageText() {
    return "Usage: rivelo [--tray] [--simulated-mouse[=DIR] [--unplugged]]\n"
           "       rivelo --version | --help\n"
           "\n"
           "  --tray                  start hidden in the tray\n"
           "  --simulated-mouse[=DIR] run on a mouse in software; with DIR, every report it\n"
           "                          receives is appended to DIR/reports.log and lines written\n"
           "                          to the FIFO DIR/control press and release its buttons\n"
           "                          (\"press N\", \"release N\", \"unplug\", \"plug\")\n"
           "  --unplugged             the simulated mouse starts unplugged (\"plug\" brings it)\n";
}

struct RiveloApplication::Impl {
    Impl(int& argc, char** argv) : app(argc, argv) {}

    QApplication app;
    CommandLine options;
    // The ports, built for the real mouse or the simulated one.
    std::unique_ptr<SimulatedMouse> simulated;
    std::unique_ptr<SimulatedMouseDir> simulatedDir;
    std::unique_ptr<HidBackend> hid;
    std::unique_ptr<DeviceWatch> watch;
    std::unique_ptr<PowerEvents> power;
    std::unique_ptr<InputSink> input;
    std::unique_ptr<KeyCapture> keys; // none: the window captures its own keys
    std::unique_ptr<platform::LinuxHostShell> shell;
    platform::PosixPathSystem pathSystem;
    std::unique_ptr<Autostart> autostart;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<VirtualMouseWindow> mouseWindow; // the simulated mouse's own window
};

RiveloApplication::RiveloApplication(int& argc, char** argv)
    : d_(std::make_unique<Impl>(argc, argv)) {}

RiveloApplication::~RiveloApplication() {
    // The window (and its workers) goes before the ports it talks through.
    if (d_ != nullptr) {
        d_->window.reset();
        d_->keys.reset();
    }
}

int RiveloApplication::run() {
    Impl& d = *d_;
    markStartPhase("application");
    QApplication::setApplicationName(QStringLiteral("rivelo"));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(programIcon());

    std::vector<std::string> args;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) {
        args.push_back(all[i].toStdString());
    }
    d.options = parseCommandLine(args);
    if (!d.options.error.empty()) {
        std::fprintf(stderr, "rivelo: unknown argument %s\n%s", d.options.error.c_str(),
                     usageText().c_str());
        return 2;
    }

    // The desktop's pointer speed, read on a thread of its own (a connection to the display of
    // its own) while the start-up goes on.
    d.shell = std::make_unique<platform::LinuxHostShell>();
    std::shared_future<std::optional<int>> pointerSpeed =
        std::async(std::launch::async, [shell = d.shell.get()] { return shell->pointerSpeed(); });

    // The bus object first: a call that starts the program through activation waits in it for the
    // window. The lock decides which copy runs; the first copy then asks for the bus name.
    markStartPhase("single_instance");
    BusService bus;
    SingleInstance instance(QString::fromUtf8(kInstanceKey));
    instance.setBusClaim([&bus] {
        switch (bus.claimName()) {
        case BusService::NameClaim::Owned:
            return SingleInstance::BusName::Owned;
        case BusService::NameClaim::Taken:
            return SingleInstance::BusName::HeldByOther;
        case BusService::NameClaim::NoBus:
            break;
        }
        return SingleInstance::BusName::NoBus;
    });
    switch (instance.claim()) {
    case SingleInstance::Claim::First:
        break;
    case SingleInstance::Claim::Shown:
        return 0;
    case SingleInstance::Claim::Unreachable:
        return 1; // the reason is on stderr
    }

    platform::installFileStore();
    platform::installTextSupport();

    // Where the files live, decided from the folder where the executable really lies (links
    // followed); a first start of an installed program makes the user's files.
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
    const PathDecision where =
        resolvePaths(QFileInfo(exe).absolutePath().toStdString(), d.pathSystem, true);
    if (!where.ok()) {
        std::fprintf(stderr, "rivelo: %s\n", where.error.c_str());
        QMessageBox::critical(nullptr, QStringLiteral("Rivelo"),
                              QString::fromStdString(where.error));
        return 1;
    }
    for (const auto& file : where.created) {
        std::fprintf(stderr, "rivelo: made %s from the factory copy\n", file.c_str());
    }
    Paths paths = where.paths;
    // The user's own settings, beside config.ini: the language chosen in the window menu, the
    // desktop notices.
    const std::string userSettings = paths.programFolder + "/settings.ini";
    applyLanguage(startLanguage(userSettings));
    if (where.mode == PathMode::Installed) {
        setFactoryConfigPath(where.factoryFolder + "/config.ini");
    }
    // A skin that cannot make a usable window: the user's own gives way to the shipped one; a
    // broken shipped skin ends the start as a missing layout file does.
    markStartPhase("skin_check");
    FileNotice skinNotice;
    if (const std::string why = skinProblem(paths.skinsFolder); !why.empty()) {
        const std::string shipped =
            where.mode == PathMode::Installed ? where.factoryFolder + "/skins" : std::string();
        if (shipped.empty() || shipped == paths.skinsFolder || !skinProblem(shipped).empty()) {
            std::fprintf(stderr, "rivelo: %s\n", why.c_str());
            showMessageBox(nullptr, QString::fromStdString(why));
            return 1;
        }
        skinNotice = {"皮肤不可用，已使用自带皮肤", why + "，已使用自带皮肤 " + shipped};
        paths.skinsFolder = shipped;
        paths.maskPath = shipped + "/" + std::string(skin_file::kMainMask);
    }
    d.autostart = std::make_unique<Autostart>(d.pathSystem, exe.toStdString());

    if (d.options.simulated) {
        d.simulated = std::make_unique<SimulatedMouse>();
        if (!d.options.simulated->empty()) {
            d.simulatedDir =
                std::make_unique<SimulatedMouseDir>(*d.simulated, *d.options.simulated);
            if (!d.simulatedDir->ok()) {
                std::fprintf(stderr, "rivelo: %s\n", d.simulatedDir->error().c_str());
                return 1;
            }
        }
        if (d.options.simulatedUnplugged) {
            d.simulated->unplug();
        }
        std::fprintf(stderr, "rivelo: running on the simulated mouse%s%s\n",
                     d.options.simulated->empty() ? "" : " in ", d.options.simulated->c_str());
    } else {
        d.hid = makeHidapiBackend();
        d.watch = makeUdevDeviceWatch();
    }
    std::string sinkKind;
    // The keyboard layout the recorder and the uinput device follow where no grab reads it: the
    // X11 display's (XWayland mirrors the Wayland desktop's keymap), else the US places.
    vk::installLayoutSource(
        [source = std::make_shared<platform::X11LayoutSource>()] { return source->current(); });
    markStartPhase("ports");
    d.input = platform::makeInputSink(&sinkKind);

    HidBackend& hid = d.simulated ? static_cast<HidBackend&>(*d.simulated) : *d.hid;
    DeviceWatch* watch = d.simulated ? static_cast<DeviceWatch*>(d.simulated.get()) : d.watch.get();
    d.power = std::make_unique<LogindPowerEvents>();
    // On X11 the recorder grabs the keyboard of the whole desktop; elsewhere (Wayland) the
    // window records the keys it receives.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QApplication* app = &d.app;
        d.keys = std::make_unique<platform::X11KeyCapture>([app](std::function<void()> fn) {
            QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
        });
    }
    ProgramPorts ports{hid, *d.input, *d.shell, SystemClock::instance(), watch, d.power.get(), [] {
                           platform::raiseThreadPriority();
                       }};
    ports.keys = d.keys.get();
    ports.autostart = d.autostart.get();
    ports.pointerSpeedAtStart = [pointerSpeed] { return pointerSpeed.get(); };
    markStartPhase("window");
    d.window = std::make_unique<MainWindow>(paths, ports);
    MainWindow& dlg = *d.window;

    // Every way the desktop asks the program to end goes through the close sequence.
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &dlg, &MainWindow::closeSequence);
    QObject::connect(&d.app, &QGuiApplication::commitDataRequest, &dlg,
                     [&dlg](QSessionManager&) { dlg.closeSequence(); });
    QObject::connect(&d.app, &QCoreApplication::aboutToQuit, &dlg, &MainWindow::closeSequence);
    QObject::connect(&instance, &SingleInstance::showRequested, &dlg, &MainWindow::showFromTray);

    markStartPhase("init_dialog");
    // Shown (or put in the tray) as soon as it is built and the mouse is open: the desktop maps
    // the window while the settings go to the mouse and the rest of the start-up runs.
    const auto showWindow = [&d, &dlg, &bus] {
        if (!d.options.startInTray) {
            dlg.show();
        } else if (!TrayIcon::available() && bus.ownsName()) {
            // No notification area: the window stays hidden, and the bus (riveloctl show, the
            // desktop entry's actions) brings it.
            std::fprintf(stderr, "rivelo: no notification area; running hidden (riveloctl show "
                                 "brings the window)\n");
        } else {
            dlg.hideToTray();
        }
    };
    // Started with the desktop (the tray start: autostart, bus activation) the program waits for
    // a mouse that is not there yet; started by the user it says so and ends, and the bus answers
    // while the message is up.
    dlg.setWaitForMouse(d.options.startInTray);
    dlg.setBeforeNoMouseBox([&bus, &dlg] { bus.attach(dlg, kProgramVersion); });
    if (!dlg.initialize(showWindow)) {
        return dlg.exitCode();
    }
    if (dlg.ended()) {
        return dlg.exitCode();
    }
    dlg.showNotice(skinNotice);
    // Said once: on the status line (no box) and, with the commands, on stderr.
    if (platform::missesWaylandPrograms(platform::isWaylandSession(), sinkKind)) {
        dlg.showNotice({kNoticeNoWaylandInput, platform::waylandInputAdvice()});
    }
    // The simulated mouse's window also waits for the first frame. Asked for before the rest of
    // the start-up, which therefore comes first (the filter installed last runs first).
    if (d.simulated) {
        openVirtualMouseWindow(d.mouseWindow, *d.simulated, dlg, lightingNamesOf(dlg.skin()));
    }
    // The rest of the start-up follows the first frame (at once when the window is hidden): the
    // start-up send, then the profiles that follow the focused window, the bus and the notices.
    std::optional<FocusSwitch> focusSwitch;
    std::optional<DesktopNotifier> notifier;
    QPointer<RulesDialog> rulesDialog;
    afterFirstPaint(dlg, [&] {
        if (!dlg.finishStart()) {
            return; // ended: the close sequence has run
        }
        markStartPhase("focus_and_bus");
        // Profiles that follow the focused window, reported by the desktop's source; before the
        // bus calls are performed, so that a report waiting since the start finds its source.
        focusSwitch.emplace(dlg, rulesPathFor(paths.configPath),
                            makeFocusSource(bus, dlg, focusReportersOf(where)));
        bus.attach(dlg, kProgramVersion);
        notifier.emplace();
        notifier->attach(dlg, userSettings);
        dlg.addWindowMenuCheck(
            QString::fromUtf8(kNoticesMenuItem), [&notifier] { return notifier->enabled(); },
            [&notifier](bool on) { notifier->setEnabled(on); });
        // The language, each item named in its own: the one in use is checked; choosing the other
        // switches at once and is remembered.
        for (const auto& [item, language] : {std::pair{kChineseMenuItem, TextLanguage::Chinese},
                                             std::pair{kEnglishMenuItem, TextLanguage::English}}) {
            dlg.addWindowMenuCheck(
                QString::fromUtf8(item), [language] { return windowLanguage() == language; },
                [&dlg, &userSettings, language](bool) {
                    if (windowLanguage() != language) {
                        dlg.switchLanguage(language);
                        rememberLanguage(userSettings, language);
                    }
                });
        }
        // The rules dialog of the window menu, made when first asked for.
        bus.setFocusSwitch(&*focusSwitch);
        focusSwitch->addWatcher([&bus, &rulesDialog](const FocusedWindow& w) {
            bus.windowFocused(w);
            if (rulesDialog) {
                rulesDialog->windowFocused(w);
            }
        });
        dlg.addWindowMenuItem(RulesDialog::menuText(), [&dlg, &rulesDialog, &focusSwitch, &paths] {
            if (!rulesDialog) {
                rulesDialog =
                    new RulesDialog(rulesPathFor(paths.configPath), focusSwitch->following(), &dlg);
                // The focus is read only while the dialog picks (or rules want it).
                rulesDialog->setPickHold([&focusSwitch](bool hold) {
                    if (focusSwitch) {
                        focusSwitch->holdSource(hold);
                    }
                });
            } else {
                rulesDialog->refresh();
            }
            rulesDialog->show();
            rulesDialog->raise();
            rulesDialog->activateWindow();
        });
        if (d.simulated) {
            dlg.addWindowMenuItem(QString::fromUtf8(kVirtualMouseMenuItem), [&d, &dlg] {
                showVirtualMouseWindow(d.mouseWindow, *d.simulated, dlg,
                                       lightingNamesOf(dlg.skin()));
            });
        }
    });
    if (dlg.ended()) {
        return dlg.exitCode();
    }
    markStartPhase("event_loop");
    const int rc = QApplication::exec();
    // A quit that came from elsewhere still ends through the close sequence.
    dlg.closeSequence();
    return dlg.ended() ? dlg.exitCode() : rc;
}

} // namespace rivelo
