#include "app/rivelo_application.h"
#include "base/system_clock.h"

#include "desktop/bus_service.h"
#include "desktop/desktop_focus.h"
#include "desktop/desktop_notifier.h"
#include "desktop/focus_switch.h"
#include "desktop/single_instance.h"
#include "desktop/tray_icon.h"
#include "desktop/unix_signals.h"
#include "desktop/window_raiser.h"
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
#include "platform/portal/remote_desktop_dbus.h"
#include "platform/power/logind_power_events.h"
#include "platform/shell/linux_host_shell.h"
#include "platform/shell/thread_priority.h"
#include "platform/text/text_support.h"
#include "ports/clock.h"
#include "rivelo_app_id.h"
#include "services/focus_desktop.h"
#include "settings/ini_file.h"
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
#include <map>
#include <optional>
#include <utility>

namespace rivelo {

namespace {

// Where the desktops' focus reporters (resources/focus) lie: beside the program in a build tree,
// under share/ when installed (the GNOME Shell extension's builds where the Shell looks for them,
// each in a folder named by its UUID).
struct FocusReporters {
    std::string kwinScript;
    std::string gnomeExtensions;
};

FocusReporters focusReportersOf(const PathDecision& where) {
    if (where.mode == PathMode::Installed) {
        return {where.factoryFolder + "/focus/kwin/" + kKWinScriptName + ".js",
                where.factoryFolder + "/../gnome-shell/extensions"};
    }
    const std::string folder = where.paths.programFolder + "/focus";
    return {folder + "/kwin/" + kKWinScriptName + ".js", folder + "/gnome-shell"};
}

// The focus source of this desktop; null where none applies.
std::unique_ptr<FocusSource> makeFocusSource(BusService& bus, MainWindow& window,
                                             const FocusReporters& reporters,
                                             const DesktopSession& session) {
    const QDBusConnection sessionBus = QDBusConnection::sessionBus();
    const bool kwinOnBus = sessionBus.isConnected() && sessionBus.interface()->isServiceRegistered(
                                                           QStringLiteral("org.kde.KWin"));
    const FocusDesktop desktop = focusDesktopFor(session, kwinOnBus);
    const auto exeOf = [](std::uint32_t pid) { return platform::executableOfProcess(pid); };
    switch (desktop) {
    case FocusDesktop::X11:
        // Made whether or not a window manager keeps the active window yet (it may start after
        // the program); nothing only without a connection to the display.
        if (auto x11 = platform::makeX11FocusSource()) {
            return x11;
        }
        break;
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
            reporters.gnomeExtensions);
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
// The remote-desktop portal's restore token, beside the user's settings (mode 0600).
constexpr const char* kPortalTokenFile = "remote-desktop.token";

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
    // The session, read once: input, focus, pointer speed and the key capture take it.
    const DesktopSession session = desktopSessionOf(environmentDesktopFacts());
    // The ports, built for the real mouse or the simulated one.
    std::unique_ptr<SimulatedMouse> simulated;
    std::unique_ptr<SimulatedMouseDir> simulatedDir;
    std::unique_ptr<HidBackend> hid;
    std::unique_ptr<DeviceWatch> watch;
    std::unique_ptr<PowerEvents> power;
    std::unique_ptr<InputSink> input;
    std::string inputKind;
    std::string inputState;  // the path's state, as riveloctl input shows it
    std::string inputAdvice; // what to install or allow, where the path misses Wayland programs
    std::string inputSaid;   // which path plays macros, as stderr says it
    BusService* inputBus = nullptr;   // where the input path is published
    std::unique_ptr<KeyCapture> keys; // none: the window captures its own keys
    std::unique_ptr<platform::LinuxHostShell> shell;
    std::shared_future<std::optional<int>> pointerSpeed;
    platform::PosixPathSystem pathSystem;
    std::unique_ptr<Autostart> autostart;
    // Where the files are, and what the start found wrong with the skin.
    std::string exe;
    PathDecision where;
    Paths paths;
    std::string userSettings;
    FileNotice skinNotice;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<VirtualMouseWindow> mouseWindow; // the simulated mouse's own window

    // What the start makes for the rest of the run, once the first frame is painted.
    struct Later {
        std::optional<FocusSwitch> focusSwitch;
        std::optional<DesktopNotifier> notifier;
        QPointer<RulesDialog> rulesDialog;
    };

    // Each phase of the start; an exit code ends the start.
    std::optional<int> readOptions();
    std::optional<int> claimInstance(BusService& bus, SingleInstance& instance);
    std::optional<int> findFiles();
    std::optional<int> checkSkin();
    std::optional<int> openMouse();
    void openPorts();
    void makeWindow(BusService& bus);
    void followEndRequests(TerminationSignals& termination, SingleInstance& instance);
    std::optional<int> openWindow(BusService& bus);
    // After the first frame: the start-up send, the focus, the bus, the notices, the window menu.
    void finishStart(BusService& bus, Later& later);
    void addLanguageItems();
    void addRulesItem(Later& later);
    // The portal path's state changed (on the UI thread): said on the status line, on the bus.
    void portalStateChanged(platform::PortalState state, const std::string& detail);
    void publishInput();
};

std::optional<int> RiveloApplication::Impl::readOptions() {
    std::vector<std::string> args;
    const QStringList all = QCoreApplication::arguments();
    for (qsizetype i = 1; i < all.size(); ++i) {
        args.push_back(all[i].toStdString());
    }
    options = parseCommandLine(args);
    if (!options.error.empty()) {
        std::fprintf(stderr, "rivelo: unknown argument %s\n%s", options.error.c_str(),
                     usageText().c_str());
        return 2;
    }
    return std::nullopt;
}

// The bus object first: a call that starts the program through activation waits in it for the
// window. The lock decides which copy runs; the first copy then asks for the bus name.
std::optional<int> RiveloApplication::Impl::claimInstance(BusService& bus,
                                                          SingleInstance& instance) {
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
    return std::nullopt;
}

// Where the files live, decided from the folder where the executable really lies (links
// followed); a first start of an installed program makes the user's files.
std::optional<int> RiveloApplication::Impl::findFiles() {
    exe = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toStdString();
    where = resolvePaths(QFileInfo(QString::fromStdString(exe)).absolutePath().toStdString(),
                         pathSystem, true);
    if (!where.ok()) {
        std::fprintf(stderr, "rivelo: %s\n", where.error.c_str());
        QMessageBox::critical(nullptr, QStringLiteral("Rivelo"),
                              QString::fromStdString(where.error));
        return 1;
    }
    for (const auto& file : where.created) {
        std::fprintf(stderr, "rivelo: made %s from the factory copy\n", file.c_str());
    }
    paths = where.paths;
    // The user's own settings, beside config.ini: the language chosen in the window menu, the
    // desktop notices.
    userSettings = paths.programFolder + "/settings.ini";
    applyLanguage(startLanguage(userSettings));
    if (where.mode == PathMode::Installed) {
        setFactoryConfigPath(where.factoryFolder + "/config.ini");
    }
    autostart = std::make_unique<Autostart>(pathSystem, exe);
    return std::nullopt;
}

// A skin that cannot make a usable window: the user's own gives way to the shipped one; a broken
// shipped skin ends the start as a missing layout file does.
std::optional<int> RiveloApplication::Impl::checkSkin() {
    const std::string why = skinProblem(paths.skinsFolder);
    if (why.empty()) {
        return std::nullopt;
    }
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
    return std::nullopt;
}

// The real mouse through hidraw and udev, or the simulated one.
std::optional<int> RiveloApplication::Impl::openMouse() {
    if (!options.simulated) {
        hid = makeHidapiBackend();
        watch = makeUdevDeviceWatch();
        return std::nullopt;
    }
    simulated = std::make_unique<SimulatedMouse>();
    if (!options.simulated->empty()) {
        simulatedDir = std::make_unique<SimulatedMouseDir>(*simulated, *options.simulated);
        if (!simulatedDir->ok()) {
            std::fprintf(stderr, "rivelo: %s\n", simulatedDir->error().c_str());
            return 1;
        }
    }
    if (options.simulatedUnplugged) {
        simulated->unplug();
    }
    std::fprintf(stderr, "rivelo: running on the simulated mouse%s%s\n",
                 options.simulated->empty() ? "" : " in ", options.simulated->c_str());
    return std::nullopt;
}

// Synthetic input, the keyboard while a macro is recorded, power events.
void RiveloApplication::Impl::openPorts() {
    // The keyboard layout the recorder and the uinput device follow where no grab reads it: the
    // X11 display's (XWayland mirrors the Wayland desktop's keymap), else the US places.
    vk::installLayoutSource(
        [source = std::make_shared<platform::X11LayoutSource>()] { return source->current(); });
    platform::PortalPathOptions portal;
    portal.makePortal = [] { return std::make_unique<RemoteDesktopDBus>(); };
    portal.store = ini::fileStore();
    portal.tokenPath = paths.programFolder + "/" + kPortalTokenFile;
    portal.listener = [this](platform::PortalState state, const std::string& detail) {
        QMetaObject::invokeMethod(
            &app, [this, state, detail] { portalStateChanged(state, detail); },
            Qt::QueuedConnection);
    };
    input = platform::makeInputSink(session, &inputKind, portal);
    inputState = inputKind == "portal" ? platform::portalStateName(platform::PortalState::Unasked)
                 : inputKind == "none" ? "unavailable"
                                       : "ready";
    if (platform::missesWaylandPrograms(session.wayland, inputKind)) {
        inputAdvice = platform::waylandInputAdvice(session);
    }
    inputSaid = std::string("host-played keys and buttons go through ") +
                (inputKind == "xtest"    ? "XTest (the X server)"
                 : inputKind == "portal" ? "the desktop's remote-desktop portal (the desktop asks "
                                           "once, at the first macro or shortcut key)"
                 : inputKind == "uinput" ? "a uinput virtual device"
                 : inputKind == "wlr-virtual"     ? "the compositor's virtual keyboard and pointer"
                 : inputKind == "kwin-fake-input" ? "KWin's fake input"
                                                  : "nothing: no input path works");
    power = std::make_unique<LogindPowerEvents>();
    // On X11 the recorder grabs the keyboard of the whole desktop; elsewhere (Wayland) the
    // window records the keys it receives.
    if (!session.wayland && session.x11Display) {
        QApplication* qapp = &app;
        keys = std::make_unique<platform::X11KeyCapture>([qapp](std::function<void()> fn) {
            QMetaObject::invokeMethod(qapp, std::move(fn), Qt::QueuedConnection);
        });
    }
}

void RiveloApplication::Impl::publishInput() {
    if (inputBus != nullptr) {
        inputBus->setInput(inputKind, inputState, inputAdvice);
    }
}

void RiveloApplication::Impl::portalStateChanged(platform::PortalState state,
                                                 const std::string& detail) {
    inputState = platform::portalStateName(state);
    publishInput();
    const auto say = [this](const char* brief, const std::string& full) {
        if (window) {
            window->showNotice({brief, full});
        } else {
            std::fprintf(stderr, "rivelo: %s\n", full.c_str());
        }
    };
    switch (state) {
    case platform::PortalState::Asking:
        say(kNoticePortalAsking, "the desktop asks whether rivelo may play keys and buttons; the "
                                 "key that asked was not played");
        break;
    case platform::PortalState::Ready:
        std::fprintf(stderr, "rivelo: the desktop allowed host-played keys and buttons\n");
        break;
    case platform::PortalState::Refused:
        say(kNoticePortalRefused, "the desktop refused host-played keys and buttons; macros and "
                                  "shortcut keys do nothing until rivelo starts again");
        break;
    case platform::PortalState::Failed:
        say(kNoticePortalFailed, "the remote-desktop portal gave no session (" + detail +
                                     "); macros and shortcut keys do nothing until rivelo "
                                     "starts again");
        break;
    case platform::PortalState::Unasked:
        say(kNoticePortalEnded, "the desktop ended the remote-desktop session; the next macro or "
                                "shortcut key asks again");
        break;
    }
}

void RiveloApplication::Impl::makeWindow(BusService& bus) {
    HidBackend& mouse = simulated ? static_cast<HidBackend&>(*simulated) : *hid;
    DeviceWatch* mouseWatch = simulated ? static_cast<DeviceWatch*>(simulated.get()) : watch.get();
    ProgramPorts ports{mouse, *input, *shell, SystemClock::instance(), mouseWatch, power.get(), [] {
                           platform::raiseThreadPriority();
                       }};
    ports.keys = keys.get();
    ports.autostart = autostart.get();
    ports.pointerSpeedAtStart = [speed = pointerSpeed] { return speed.get(); };
    window = std::make_unique<MainWindow>(paths, ports);
    inputBus = &bus;
    publishInput(); // before the bus first takes the values: the path never changes afterwards
    window->setRaiser(windowRaiserFor(session, bus));
    // Started with the desktop (the tray start: autostart, bus activation) the program waits for
    // a mouse that is not there yet; started by the user it says so and ends, and the bus answers
    // while the message is up.
    window->setWaitForMouse(options.startInTray);
    window->setBeforeNoMouseBox([&bus, w = window.get()] { bus.attach(*w, kProgramVersion); });
}

// Every way the desktop asks the program to end goes through the close sequence.
void RiveloApplication::Impl::followEndRequests(TerminationSignals& termination,
                                                SingleInstance& instance) {
    MainWindow* w = window.get();
    QObject::connect(&termination, &TerminationSignals::received, w, &MainWindow::closeSequence);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, w,
                     [w](QSessionManager&) { w->closeSequence(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, w, &MainWindow::closeSequence);
    QObject::connect(&instance, &SingleInstance::showRequested, w, &MainWindow::showFromTray);
}

// Shown (or put in the tray) as soon as it is built and the mouse is open: the desktop maps the
// window while the settings go to the mouse and the rest of the start-up runs.
std::optional<int> RiveloApplication::Impl::openWindow(BusService& bus) {
    MainWindow& dlg = *window;
    const auto showWindow = [this, &dlg, &bus] {
        if (!options.startInTray) {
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
    if (!dlg.initialize(showWindow) || dlg.ended()) {
        return dlg.exitCode();
    }
    dlg.showNotice(skinNotice);
    // Said once: on the status line (no box) and, with the commands, on stderr. On X11 XTest
    // reaches every program and nothing is said.
    static const std::map<std::string, const char*> kInputNotices{
        {"portal", kNoticeInputPortal},
        {"uinput", kNoticeInputUinput},
        {"wlr-virtual", kNoticeInputVirtualKeyboard},
        {"kwin-fake-input", kNoticeInputKwin}};
    if (const auto notice = kInputNotices.find(inputKind);
        session.wayland && notice != kInputNotices.end()) {
        dlg.showNotice({notice->second, inputSaid});
    } else {
        std::fprintf(stderr, "rivelo: %s\n", inputSaid.c_str());
    }
    if (!inputAdvice.empty()) {
        dlg.showNotice({kNoticeNoWaylandInput, inputAdvice});
    }
    // The simulated mouse's window also waits for the first frame. Asked for before the rest of
    // the start-up, which therefore comes first (the filter installed last runs first).
    if (simulated) {
        openVirtualMouseWindow(mouseWindow, *simulated, dlg, lightingNamesOf(dlg.skin()));
    }
    return std::nullopt;
}

void RiveloApplication::Impl::finishStart(BusService& bus, Later& later) {
    MainWindow& dlg = *window;
    if (!dlg.finishStart()) {
        return; // ended: the close sequence has run
    }
    markStartPhase("focus_and_bus");
    // Profiles that follow the focused window, reported by the desktop's source; before the bus
    // calls are performed, so that a report waiting since the start finds its source.
    later.focusSwitch.emplace(dlg, rulesPathFor(paths.configPath),
                              makeFocusSource(bus, dlg, focusReportersOf(where), session));
    bus.attach(dlg, kProgramVersion);
    later.notifier.emplace();
    later.notifier->attach(dlg, userSettings);
    dlg.addWindowMenuCheck([] { return uiText(kNoticesMenuItem); },
                           [&later] { return later.notifier->enabled(); },
                           [&later](bool on) { later.notifier->setEnabled(on); });
    addLanguageItems();
    bus.setFocusSwitch(&*later.focusSwitch);
    later.focusSwitch->addWatcher([&bus, &later](const FocusedWindow& w) {
        bus.windowFocused(w);
        if (later.rulesDialog) {
            later.rulesDialog->windowFocused(w);
        }
    });
    addRulesItem(later);
    if (simulated) {
        dlg.addWindowMenuItem([] { return uiText(kVirtualMouseMenuItem); },
                              [this] {
                                  showVirtualMouseWindow(mouseWindow, *simulated, *window,
                                                         lightingNamesOf(window->skin()));
                              });
    }
}

// The language, each item named in its own: the one in use is checked; choosing the other
// switches at once and is remembered.
void RiveloApplication::Impl::addLanguageItems() {
    for (const auto& [item, language] : {std::pair{kChineseMenuItem, TextLanguage::Chinese},
                                         std::pair{kEnglishMenuItem, TextLanguage::English}}) {
        window->addWindowMenuCheck([item] { return QString::fromUtf8(item); },
                                   [language] { return windowLanguage() == language; },
                                   [this, language](bool) {
                                       if (windowLanguage() != language) {
                                           window->switchLanguage(language);
                                           rememberLanguage(userSettings, language);
                                       }
                                   });
    }
}

// The rules dialog of the window menu, made when first asked for.
void RiveloApplication::Impl::addRulesItem(Later& later) {
    window->addWindowMenuItem(&RulesDialog::menuText, [this, &later] {
        if (!later.rulesDialog) {
            later.rulesDialog = new RulesDialog(rulesPathFor(paths.configPath),
                                                later.focusSwitch->following(), window.get());
            // The focus is read only while the dialog picks (or rules want it).
            later.rulesDialog->setPickHold([&later](bool hold) {
                if (later.focusSwitch) {
                    later.focusSwitch->holdSource(hold);
                }
            });
        } else {
            later.rulesDialog->refresh();
        }
        later.rulesDialog->show();
        later.rulesDialog->raise();
        later.rulesDialog->activateWindow();
    });
}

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
    // The desktop entry's ID names the program to the desktop: the Wayland app ID (the desktop file
    // name) and the class of its X11 windows (the application name).
    QApplication::setApplicationName(QString::fromLatin1(kAppId));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kAppId));
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(programIcon());
    if (auto rc = d.readOptions()) {
        return *rc;
    }
    // The desktop's pointer speed, read on a thread of its own (a connection to the display of
    // its own) while the start-up goes on.
    d.shell = std::make_unique<platform::LinuxHostShell>(platform::ShellTools::defaults(),
                                                         std::string(), d.session);
    d.pointerSpeed =
        std::async(std::launch::async, [shell = d.shell.get()] { return shell->pointerSpeed(); });

    markStartPhase("single_instance");
    BusService bus;
    SingleInstance instance(QString::fromUtf8(kInstanceKey));
    if (auto rc = d.claimInstance(bus, instance)) {
        return *rc;
    }
    platform::installFileStore();
    platform::installTextSupport();
    if (auto rc = d.findFiles()) {
        return *rc;
    }
    markStartPhase("skin_check");
    if (auto rc = d.checkSkin()) {
        return *rc;
    }
    if (auto rc = d.openMouse()) {
        return *rc;
    }
    markStartPhase("ports");
    d.openPorts();
    markStartPhase("window");
    d.makeWindow(bus);
    TerminationSignals termination;
    d.followEndRequests(termination, instance);
    markStartPhase("init_dialog");
    if (auto rc = d.openWindow(bus)) {
        return *rc;
    }
    // The rest of the start-up follows the first frame (at once when the window is hidden).
    Impl::Later later;
    afterFirstPaint(*d.window, [&] { d.finishStart(bus, later); });
    MainWindow& dlg = *d.window;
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
