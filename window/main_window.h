#pragma once
// The main window: one frameless window cut to the skin's mask and painted from one composed
// frame per paint. It runs the start-up sequence, routes the pointer to the window rules and
// performs what they return, hides to the tray and comes back, stays with the mouse when it is
// unplugged and plugged in again, and ends the program through the close sequence.
#include "base/text_language.h"
#include "desktop/power_watch.h"
#include "desktop/window_raiser.h"
#include "painting/compose_frame.h"
#include "painting/skin_images.h"
#include "painting/skin_shape.h"
#include "ports/device_watch.h"
#include "presentation/keyboard_walk.h"
#include "presentation/window_rules.h"
#include "services/session.h"
#include "settings/autostart.h"
#include "settings/file_access.h"
#include "settings/ini_file.h"
#include "settings/paths.h"
#include "skin/skin_frame.h"
#include "skin/skin_set.h"
#include "window/file_dialogs.h"
#include "window/macro_page.h"
#include "window/qt_ui_host.h"

#include <QIcon>
#include <QPoint>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QMenu;

namespace rivelo {

class FunctionPanels;
class TrayIcon;

// The window title, the tray tip, and the name by which the program's own copies find it.
inline constexpr const char* kWindowTitle = "Brenic宏编程游戏鼠";
// The window menu's check item that starts the program with the desktop.
inline constexpr const char* kAutostartMenuItem = "随桌面启动";
// Alt key-ups sent when the program ends, so no Alt stays held by a macro or shortcut.
inline constexpr int kAltReleasesAtClose = 7;
// How long after a show the desktop is asked to raise the window (it maps a hidden one anew).
inline constexpr int kRaiseDelayMs = 250;

// What the window is given to talk to the world. Every reference outlives the window.
struct ProgramPorts {
    HidBackend& hid;
    InputSink& input;
    HostShell& shell;
    Clock& clock;
    DeviceWatch* watch = nullptr; // arrival and removal of the mouse; none: no such events
    PowerEvents* power = nullptr; // sleep and resume; none: no such events
    std::function<void()> onWorkerStart{};
    KeyCapture* keys = nullptr;     // the desktop's keys while recording; none: the window's own
    Autostart* autostart = nullptr; // starting with the desktop; none: no such menu item
    // The desktop's pointer speed at the start, read ahead while the program starts (it needs its
    // own connection to the display); none: read from shell when the window starts.
    std::function<std::optional<int>()> pointerSpeedAtStart{};
};

// The program's icon (resources/rivelo-64.png, built in).
QIcon programIcon();

class MainWindow final : public QWidget {
    Q_OBJECT
public:
    MainWindow(Paths paths, ProgramPorts ports, QtUiHost::BoxPresenter boxes = {},
               QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence, in its fixed order: worker threads, skin layout, profile, warning
    // layout, window shape, macros, the mouse, the start-up send. False when the program ended
    // during it (a layout file missing, the skin unusable, no mouse on an interactive start): the
    // close sequence has run and the window must not be shown. Without the mouse the reason goes
    // to stderr; when waiting for the mouse was asked for (setWaitForMouse) the start goes on and
    // the mouse gets the profile in use when it arrives. showWindow, when given, is called once the
    // window is built and the mouse open, and shows the window or puts it in the tray; the start-up
    // send is then left to finishStart, which the caller runs after the first frame.
    bool initialize(const std::function<void()>& showWindow = {});
    // The start-up send (after the pause the mouse needs once opened; none while the mouse is
    // missing) and the watch for the computer's sleep. False when the program ended during it.
    bool finishStart();
    // A start with the desktop (the tray start): without the mouse it waits for it instead of
    // showing the message and ending, and the start shows no message box at all.
    void setWaitForMouse(bool wait) { waitForMouse_ = wait; }
    // Runs just before the message that no mouse is there (so the bus answers while it is up).
    void setBeforeNoMouseBox(std::function<void()> run) { beforeNoMouseBox_ = std::move(run); }
    // The mouse is there and can be driven.
    bool mousePresent() const { return session_->mousePresent(); }

    // Ends the program: Alt key-ups, tray icon removed, the actions stopped (so the exit report is
    // the last report the mouse gets), the exit report, the pointer speed the desktop had before
    // the program changed it, the workers stopped, the window gone, the event loop told to end
    // with 0. Runs once; later calls do nothing.
    void closeSequence();
    // Hides the window with the tray icon shown; where no tray exists, minimises it instead.
    void hideToTray();
    // Shows, raises and activates the window and removes the tray icon.
    void showFromTray();
    // How the desktop's shell brings this window to the front when the program may not raise
    // itself (Wayland); empty: the window's own request is enough.
    void setRaiser(WindowRaiser raiser) { raiser_ = std::move(raiser); }
    // For other programs (the bus interface): profile 1..5 chosen and sent, as choosing it and
    // releasing on the apply area do; DPI level 0..3 made the level in use, sent and kept in the
    // profile, as a DPI press does.
    void applyProfile(int profile);
    void useDpiLevel(int level);
    // The one entry point of the function fields: button 1..7, the panel's top-left corner on
    // the screen.
    void openFunctionPanel(int button, QPoint screenPos);

    // A notice about the user's files: its brief line becomes the status notice, the whole text
    // goes to stderr. UI thread. Notices take turns: the newest is shown, and each press that
    // dismisses it brings back the one before (statusNotices).
    void showNotice(const FileNotice& notice);
    // The notices waiting on the status line, oldest first; the last is the one shown.
    const std::vector<std::string>& statusNotices() const { return notices_; }
    // The status area's tooltip: the whole status line, which the painter may cut short, and
    // under it the notices waiting their turn, newest first.
    QString statusToolTip() const;

    bool ended() const { return closing_; }
    int exitCode() const { return exitCode_; }
    Session& session() { return *session_; }
    SkinSet& skin() { return skin_; }
    ViewState& view() { return view_; }
    const WindowShape& shape() const { return shape_; }
    // The last painted frame's plan: its texts as drawn.
    const FramePlan& framePlan() const { return framePlan_; }
    TrayIcon& tray() { return *tray_; }
    QtUiHost& ui() { return ui_; }
    FunctionPanels& panels() { return *panels_; }
    MacroPage& macroPage() { return *macroPage_; }
    // How the import and export commands ask for a file (the file dialogs unless set).
    void setFileChooser(FileChooser choose) { chooser_ = std::move(choose); }
    // How the window menu is run at a screen point and what it answers (QMenu::exec unless set).
    using MenuRunner = std::function<QAction*(QMenu&, QPoint)>;
    void setWindowMenuRunner(MenuRunner run) { windowMenuRunner_ = std::move(run); }
    // A notice for the status line: shown in place of "驱动运行中..." until the first press on the
    // window while it is shown, then gone for good. It takes the place of every notice before
    // it; an empty text clears them all.
    void setStatusNotice(const std::string& text);
    // An item's text in the window's language, asked for each time the menu opens.
    using MenuText = std::function<QString()>;
    // An item of the window menu, above the About item: its text and what choosing it does.
    void addWindowMenuItem(MenuText text, std::function<void()> run);
    // A check item of the window menu, below "随桌面启动": its text, whether it is checked now,
    // and what (un)checking it does.
    void addWindowMenuCheck(MenuText text, std::function<bool()> checked,
                            std::function<void(bool)> set);
    // The window menu's items as it opens now, in the window's language.
    struct WindowMenu {
        QAction* autostart = nullptr; // none without a way to start with the desktop
        std::vector<QAction*> checks;
        std::vector<QAction*> items;
        QAction* about = nullptr;
    };
    WindowMenu fillWindowMenu(QMenu& menu);
    // Speaks language from now on: the translation, the skin set of the language (same layout,
    // its own texts), the title and the tray. config.ini, Macro.dat and the mouse see nothing.
    void switchLanguage(TextLanguage language);
    // Where the last openFunctionPanel call asked for a panel (button 0: none yet).
    int configuredButton() const { return configuredButton_; }
    QPoint functionPanelPos() const { return panelPos_; }
    // The area the keyboard is on (Tab, Shift+Tab, the arrows), if any; marked while the keyboard
    // is in use.
    std::optional<KeyStop> keyFocus() const { return keyFocus_; }
    bool keyMarkShown() const { return keyMarkShown_; }
    // Presses the area as a click on its centre does (the keyboard, a screen reader's action).
    void pressArea(KeyStop stop);

signals:
    // The program has ended (the close sequence).
    void programEnded(int code);

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void leaveEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // A press and a release of the left button at p (window coordinates; global: on the screen),
    // from the mouse or from the keyboard.
    void pressLeft(QPoint p, QPoint global);
    void releaseLeft(QPoint p);
    // The keyboard: the next or previous stop, an arrow, the focused area pressed, the mark.
    void moveKeyFocus(int step);
    void arrowKey(ArrowKey arrow);
    void pressKeyFocus();
    void paintKeyMark(QPainter& p);
    void perform(const WindowCommands& commands);
    void perform(const WindowCommand& c);
    void saveShownProfile();
    void switchView(int from, int to);
    void resetToFactory();
    // The phases of initialize().
    void startWorkers();
    bool loadSkinAndShape();
    void loadMacroFile();
    bool openMouseAtStart();
    void repaintFor(Repaint r, bool now);
    void startViewAnimation();
    void showAdvancedView();
    void closeFunctionPanel();
    void importProfile();
    void exportProfile();
    void startSystemMove(QPoint globalPress);
    void showWindowMenu(QPoint globalPos);
    void reportWrite(const ini::WriteResult& r);
    void applyShape();
    // Cuts the native window to shape_ (see applyShape).
    void cutToShape();

    void startDeviceWatch();
    void stopDeviceWatch();
    void onDeviceNotification(const DeviceNotification& n);
    // ---- Sleep and resume: a removal of the mouse is first offered here. True: the mouse is
    // expected back (the system sleeps or has just resumed), so it is waited for quietly.
    bool waitQuietly();
    // An arrival is first offered to the wait for the mouse after a resume. True: it took it.
    bool arrivalDuringWait();
    // The mouse went away: the program stays, says so, and stops what the mouse's presses began.
    void mouseGone();
    // The mouse is there again: the profile in use goes to it as at start-up, and that is said.
    void mouseBack();
    void finish(int code);
    void restorePointerSpeed();

    Paths paths_;
    std::string baseSkins_; // the skins folder the program was given (the Chinese set)
    ProgramPorts ports_;
    QtUiHost ui_;
    QIcon icon_;
    SkinSet skin_;
    ViewState view_;
    std::vector<std::string> notices_; // the status notices, oldest first; the last is shown
    InteractionState interaction_;
    SkinImageCache images_;
    FramePlan framePlan_; // the last frame's plan, its storage reused
    WindowShape shape_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<PowerWatch> powerWatch_; // after session_: it goes first
    std::unique_ptr<TrayIcon> tray_;
    WindowRaiser raiser_;
    FunctionPanels* panels_ = nullptr; // a child of the window
    std::unique_ptr<MacroPage> macroPage_;
    FileChooser chooser_ = chooseFileDialog;

    std::optional<View> paintedView_; // the view of the last frame, whose images are kept
    bool translucent_ = false;        // Wayland: the shape is painted and takes the input, not cut
    bool initialised_ = false;
    bool closing_ = false;
    int exitCode_ = 0;
    bool watchStarted_ = false;
    bool waitForMouse_ = false;
    std::string pendingBox_; // a message of the start-up, shown after the start-up send
    std::function<void()> beforeNoMouseBox_;
    MenuRunner windowMenuRunner_;
    std::atomic<bool> shown_{false};
    std::optional<int> desktopPointerSpeed_;

    bool manualDrag_ = false;
    std::optional<KeyStop> keyFocus_;
    bool keyMarkShown_ = false;
    QPoint dragOffset_;

    int configuredButton_ = 0;
    QPoint panelPos_;
    std::vector<std::pair<MenuText, std::function<void()>>> menuItems_;
    struct MenuCheck {
        MenuText text;
        std::function<bool()> checked;
        std::function<void(bool)> set;
    };
    std::vector<MenuCheck> menuChecks_;
};

} // namespace rivelo
