#include "window/main_window.h"
#include "painting/window_system.h"

#include "window/ui_language.h"

#include "desktop/tray_icon.h"
#include "macro/vk_table.h"
#include "painting/menu_style.h"
#include "presentation/panel_rules.h"
#include "settings/macro_file.h"
#include "settings/profile_file.h"
#include "window/about_dialog.h"
#include "window/first_paint_mark.h"
#include "window/free_memory.h"
#include "window/main_window_accessible.h"
#include "window/menu_panels.h"
#include "window/placed_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

namespace rivelo {

namespace {

// The pause between opening the mouse and the first report written to it.
constexpr auto kFirstWriteDelay = std::chrono::milliseconds(5);

QString toQString(const std::string& s) {
    return QString::fromStdString(s);
}

// Far outside every area: nothing is under the pointer there.
constexpr QPoint kNowhere(std::numeric_limits<std::int32_t>::min(),
                          std::numeric_limits<std::int32_t>::min());

} // namespace

QIcon programIcon() {
    // Decoded once when first asked for; every window and the tray share it. Kept to the end of
    // the process, past the application object its pixmaps would otherwise outlive.
    static const QIcon* const icon = new QIcon(QStringLiteral(":/rivelo/rivelo-64.png"));
    return *icon;
}

MainWindow::MainWindow(Paths paths, ProgramPorts ports, QtUiHost::BoxPresenter boxes,
                       QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), paths_(std::move(paths)),
      ports_(std::move(ports)), ui_(std::move(boxes)), icon_(programIcon()),
      images_(paths_.skinsFolder) {
    // The keyboard walks the painted areas (Tab, the arrows, Enter, Space); screen readers see
    // them as children.
    setFocusPolicy(Qt::StrongFocus);
    installMainWindowAccess();
    baseSkins_ = paths_.skinsFolder;
    if (const std::string folder = skinsFolderFor(baseSkins_, windowLanguage());
        folder != baseSkins_) {
        paths_.skinsFolder = folder;
        paths_.maskPath = paths_.skinFile(skin_file::kMainMask);
        images_.setSkinsFolder(folder);
    }
    // The window's outline and the images of the first frame are decoded on a thread of their
    // own while the window is built and the start-up reads the files and talks to the mouse; the
    // look under the pointer waits for the pointer.
    {
        const View first = viewFromCell(view_.currentView.load());
        images_.prefetch({skin_file::kMainMask, frameImageName(first, FrameImage::Normal),
                          frameImageName(first, FrameImage::Down),
                          frameImageName(first, FrameImage::Slider)});
    }

    ui_.setWindow(this);
    SessionPorts sp{ports_.hid, ports_.input, ports_.shell, ports_.clock, ui_};
    sp.onWorkerStart = ports_.onWorkerStart;
    sp.mainViewShown = [this] {
        return shown_.load() && viewFromCell(view_.currentView.load()) == MainView;
    };
    sp.colorViewShown = [this] {
        return shown_.load() && viewFromCell(view_.currentView.load()) == ColorView;
    };
    session_ = std::make_unique<Session>(std::move(sp), paths_.configPath);
    session_->sender().setWriteFailureHandler([this](const ini::WriteResult& r) {
        session_->workerUi().messageBox(kMsgSaveFailed + r.error);
    });

    tray_ = std::make_unique<TrayIcon>(icon_, uiText(kWindowTitle));
    connect(tray_.get(), &TrayIcon::showRequested, this, &MainWindow::showFromTray);
    connect(tray_.get(), &TrayIcon::exitRequested, this, &MainWindow::closeSequence);

    panels_ = new FunctionPanels(
        this, PanelSources{skin_, images_, session_->settings.profile, session_->macros});
    // The new function shows in its button's field.
    connect(panels_, &FunctionPanels::functionChosen, this, [this] { update(); });
    // A press on a function field released over a panel: the window's press ends too. The areas
    // show the pointer's hover where the panels have gone, none where they still stand.
    connect(panels_, &FunctionPanels::releaseTaken, this, [this](QPoint global, bool panelsOpen) {
        if (!initialised_ || closing_) {
            return;
        }
        const QPoint p = panelsOpen ? kNowhere : mapFromGlobal(global);
        repaintFor(releaseTakenElsewhere(skin_, p.x(), p.y(), view_, interaction_), false);
    });
    macroPage_ = std::make_unique<MacroPage>(MacroPage::Context{
        this, session_->macros, session_->settings, ports_.clock, ui_, skin_, paths_.macroFilePath,
        ports_.keys, [this](QWidget* owner, FileKind kind, bool save, const QString& where) {
            return chooser_(owner, kind, save, where);
        }});

    setMouseTracking(true);
    translucent_ = prepareSkinnedSurface(*this);
}

MainWindow::~MainWindow() {
    setFileNoticeHandler({});
    // The workers reach this window; they end before it goes.
    stopDeviceWatch();
    session_->stop();
}

bool MainWindow::initialize(const std::function<void()>& showWindow) {
    // What the desktop's pointer speed was before any send changes it.
    desktopPointerSpeed_ =
        ports_.pointerSpeedAtStart ? ports_.pointerSpeedAtStart() : ports_.shell.pointerSpeed();
    startWorkers();
    setWindowIcon(icon_);
    setWindowTitle(uiText(kWindowTitle));
    // A copy of a file kept aside by a write on any thread is told in the status line.
    setFileNoticeHandler(
        [this](const FileNotice& n) { ui_.runOnUi([this, n] { showNotice(n); }); });
    if (!loadSkinAndShape()) {
        closeSequence();
        return false;
    }
    loadMacroFile();
    macroPage_->init();
    markStartPhase("mouse");
    if (!openMouseAtStart()) {
        closeSequence();
        return false;
    }
    startDeviceWatch();
    if (!showWindow) {
        return finishStart();
    }
    // Painted from now on; the start-up send follows the first frame (finishStart).
    initialised_ = true;
    showWindow();
    return true;
}

// Worker threads: no event pending, the listener and the executor, a first WaitBlinker (which,
// with no confirmation awaited, ends at once).
void MainWindow::startWorkers() {
    session_->event.eventPending = false;
    session_->event.stopRequested = false;
    session_->start();
    session_->animations().startWaitBlinker();
}

// The skin's layout, the start-up profile and the window's outline. False when there is no
// window to show: a missing file has shown its message.
bool MainWindow::loadSkinAndShape() {
    markStartPhase("skin_layout");
    if (!loadSkinLayout(skin_, paths_.skinsFolder, ui_) || closing_) {
        return false;
    }
    showNotice(loadStartupProfile(session_->settings, paths_.configPath).notice);
    if (!loadWarningLayout(skin_, paths_.skinsFolder, ui_) || closing_) {
        return false;
    }
    markStartPhase("outline");
    // The native window is made while the outline is still being decoded.
    create();
    keepOnlyLookAreas(images_, skin_);
    shape_ = buildWindowShape(skin_, images_.take(skin_file::kMainMask), toQString(paths_.maskPath),
                              toQString(paths_.skinFile(viewImageNames(MainView).normal)));
    if (!shape_.fromMask) {
        std::fprintf(stderr, "rivelo: %s\n", qPrintable(shape_.problem));
    }
    if (skin_.maskWidth <= 0 || skin_.maskHeight <= 0) {
        // Neither the mask nor the main image: there is no window to show.
        ui_.messageBox(kMsgFileMissing);
        return false;
    }
    applyShape();
    return true;
}

// A macro file that is not what it should be is said on the status line and stderr at once; a
// box, where one is called for, waits until the mouse has its profile (and never comes on a start
// with the desktop).
void MainWindow::loadMacroFile() {
    const MacroLoadResult macros = readMacroFile(session_->macros, paths_.macroFilePath);
    showNotice(macros.notice);
    pendingBox_ = waitForMouse_ ? std::string() : macros.box;
}

// False when the start ends for want of a mouse: an interactive start says so; a start with the
// desktop waits for it and sends it the profile in use when it comes.
bool MainWindow::openMouseAtStart() {
    session_->openDevice();
    if (session_->mousePresent()) {
        return true;
    }
    std::fprintf(stderr, "rivelo: %s\n", session_->whyNoMouse().c_str());
    if (!waitForMouse_) {
        if (beforeNoMouseBox_) {
            beforeNoMouseBox_();
        }
        ui_.messageBox(kMsgInsertMouse);
        return false;
    }
    std::fprintf(stderr, "rivelo: waiting for the mouse\n");
    view_.mouseMissing = true;
    return true;
}

bool MainWindow::finishStart() {
    if (closing_) {
        return false;
    }
    markStartPhase("first_send");
    if (session_->mousePresent()) {
        std::this_thread::sleep_for(kFirstWriteDelay);
        session_->sender().sendSettings();
    }
    if (const std::string box = std::exchange(pendingBox_, {}); !box.empty() && !closing_) {
        ui_.messageBox(box);
    }
    if (closing_) {
        return false;
    }
    powerWatch_ =
        std::make_unique<PowerWatch>(ports_.power,
                                     PowerWatch::Actions{[this] { session_->live().resend(); },
                                                         [this] {
                                                             session_->openDevice();
                                                             return session_->mousePresent();
                                                         },
                                                         [this] { mouseGone(); }},
                                     ports_.clock);
    powerWatch_->start();
    initialised_ = true;
    return true;
}

void MainWindow::applyShape() {
    setFixedSize(skin_.maskWidth, skin_.maskHeight);
    // First shown in the middle of the screen, its top-left corner never off the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect free = screen->availableGeometry();
        move(std::max(free.left(), free.center().x() - width() / 2),
             std::max(free.top(), free.center().y() - height() / 2));
    }
    cutToShape();
}

void MainWindow::cutToShape() {
    // On X11 the shape cuts the window; on Wayland it is the surface's input region (the cut-away
    // pixels, painted transparent, pass clicks to the window below). It is set on the native
    // window, not as the widget's mask: a widget mask would also clip every paint to the outline,
    // for which the paint engine builds and keeps a clip of its own (about 0.7 MB for the shipped
    // outline), while the native shape already discards what is painted outside it.
    create();
    if (QWindow* w = windowHandle()) {
        w->setMask(shape_.windowShape);
    }
}

void MainWindow::showNotice(const FileNotice& notice) {
    if (notice.empty()) {
        return;
    }
    std::fprintf(stderr, "rivelo: %s\n", notice.full.c_str());
    const std::string brief = uiText(notice.brief).toStdString();
    // The same notice again comes to the front instead of queueing twice.
    notices_.erase(std::remove(notices_.begin(), notices_.end(), brief), notices_.end());
    notices_.push_back(brief);
    view_.statusNotice = brief;
    update();
}

QString MainWindow::statusToolTip() const {
    if (!session_) {
        return {};
    }
    QString tip =
        QString::fromStdString(statusLineOf(view_, session_->driver, session_->animation));
    for (auto n = notices_.rbegin(); n != notices_.rend(); ++n) {
        if (*n != view_.statusNotice) {
            tip += QLatin1Char('\n') + QString::fromStdString(*n);
        }
    }
    return tip;
}

bool MainWindow::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip && initialised_) {
        const auto* help = static_cast<QHelpEvent*>(e);
        const SkinArea& a = skin_.mainAreas[main_area::kStatusLine];
        const QRect area(a.x, a.y, a.width, a.height);
        if (area.contains(help->pos())) {
            QToolTip::showText(help->globalPos(), statusToolTip(), this, area);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(e);
}

// ---- Painting

void MainWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!initialised_) {
        return;
    }
    const View v = viewFromCell(view_.currentView.load());
    const FrameSources src{view_,
                           session_->settings,
                           session_->driver,
                           session_->animation,
                           session_->macros,
                           macroPage_->editorView()};
    if (paintedView_ != v) {
        // The images of the view left behind are not painted until it comes back.
        if (paintedView_) {
            images_.keepOnly(frameImageNames(v));
        }
        paintedView_ = v;
        QTimer::singleShot(0, this, [] { returnFreeMemory(); });
    }
    if (translucent_) {
        // Transparent outside the outline.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(rect(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setClipRegion(shape_.windowShape, Qt::IntersectClip);
    }
    // Straight onto the window: only the region being repainted is touched.
    paintFrame(p, size(), v, src, skin_, images_, framePlan_);
    paintKeyMark(p);
    markFirstPaint();
    announceChanges(*this);
}

void MainWindow::repaintFor(Repaint r, bool now) {
    switch (r) {
    case Repaint::None:
        return;
    case Repaint::AdvancedRegion:
        if (now) {
            repaint(shape_.advancedRepaintRegion);
        } else {
            update(shape_.advancedRepaintRegion);
        }
        return;
    case Repaint::Whole:
        if (now) {
            repaint();
        } else {
            update();
        }
        return;
    }
}

// ---- Pointer

void MainWindow::mouseMoveEvent(QMouseEvent* e) {
    if (manualDrag_) {
        move(e->globalPosition().toPoint() - dragOffset_);
        return;
    }
    if (!initialised_) {
        return;
    }
    const QPoint p = e->position().toPoint();
    repaintFor(trackPointer(skin_, view_, interaction_, p.x(), p.y()), true);
}

void MainWindow::mousePressEvent(QMouseEvent* e) {
    if (!initialised_ || closing_) {
        return;
    }
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::RightButton) {
        const RightPress r = rightPressAt(skin_, p.x(), p.y(), view_, interaction_);
        if (r.closePanel) {
            closeFunctionPanel();
        }
        if (r.windowMenu) {
            showWindowMenu(e->globalPosition().toPoint());
        }
        return;
    }
    if (e->button() != Qt::LeftButton) {
        return;
    }
    if (keyMarkShown_) {
        keyMarkShown_ = false; // the pointer is in use: no mark
        update();
    }
    pressLeft(p, e->globalPosition().toPoint());
}

void MainWindow::pressLeft(QPoint p, QPoint global) {
    // A notice the user has seen goes with the first press.
    if (!view_.statusNotice.empty() && session_->driver.settingsConfirmed.load()) {
        if (!notices_.empty()) {
            notices_.pop_back();
        }
        view_.statusNotice = notices_.empty() ? std::string() : notices_.back();
        update();
    }
    const WindowCommands commands =
        pressAt(skin_, p.x(), p.y(), view_, interaction_, session_->settings);
    for (const auto& c : commands) {
        if (c.action == WindowAction::StartSystemMove) {
            startSystemMove(global);
        } else {
            perform(c);
        }
        if (closing_) {
            return;
        }
    }
    repaintFor(commands.repaint, false);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !initialised_ || closing_) {
        return;
    }
    manualDrag_ = false;
    releaseLeft(e->position().toPoint());
}

void MainWindow::releaseLeft(QPoint p) {
    perform(releaseAt(skin_, p.x(), p.y(), view_, interaction_, session_->settings));
}

// ---- The keyboard

bool MainWindow::focusNextPrevChild(bool next) {
    // The macro page's own controls take Tab as usual; the painted window walks its areas.
    if (initialised_ && !closing_ && (focusWidget() == nullptr || focusWidget() == this)) {
        moveKeyFocus(next ? 1 : -1);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void MainWindow::keyPressEvent(QKeyEvent* e) {
    if (!initialised_ || closing_) {
        return;
    }
    const bool shiftF10 = e->key() == Qt::Key_F10 && (e->modifiers() & Qt::ShiftModifier) != 0;
    if (e->key() == Qt::Key_Menu || shiftF10) {
        const SkinArea* at = keyFocus_ ? &areaOf(skin_, *keyFocus_) : nullptr;
        const QPoint local =
            at != nullptr ? QPoint(at->x, at->y + at->height) : QPoint(width() / 4, height() / 4);
        closeFunctionPanel();
        showWindowMenu(mapToGlobal(local));
        return;
    }
    switch (e->key()) {
    case Qt::Key_Escape:
        closeFunctionPanel();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        pressKeyFocus();
        return;
    case Qt::Key_Left:
        arrowKey(ArrowKey::Left);
        return;
    case Qt::Key_Right:
        arrowKey(ArrowKey::Right);
        return;
    case Qt::Key_Up:
        arrowKey(ArrowKey::Up);
        return;
    case Qt::Key_Down:
        arrowKey(ArrowKey::Down);
        return;
    default:
        QWidget::keyPressEvent(e);
    }
}

void MainWindow::moveKeyFocus(int step) {
    const View v = viewFromCell(view_.currentView.load());
    const std::vector<KeyStop> stops = tabStops(v, skin_, session_->settings.profile);
    if (stops.empty()) {
        return;
    }
    const auto n = static_cast<std::ptrdiff_t>(stops.size());
    std::ptrdiff_t i = step > 0 ? -1 : n; // from outside the walk: the first or the last
    if (keyFocus_) {
        if (const auto at = std::find(stops.begin(), stops.end(), *keyFocus_); at != stops.end()) {
            i = at - stops.begin();
        }
    }
    i = ((i + step) % n + n) % n;
    keyFocus_ = stops[static_cast<std::size_t>(i)];
    keyMarkShown_ = true;
    update();
    announceKeyFocus(*this);
}

void MainWindow::arrowKey(ArrowKey arrow) {
    if (!keyFocus_) {
        moveKeyFocus(1);
        return;
    }
    const View v = viewFromCell(view_.currentView.load());
    if (const auto next = arrowTarget(v, skin_, *keyFocus_, arrow)) {
        keyFocus_ = *next;
    }
    keyMarkShown_ = true;
    update();
    announceKeyFocus(*this);
}

void MainWindow::pressKeyFocus() {
    if (!keyFocus_) {
        moveKeyFocus(1);
        return;
    }
    pressArea(*keyFocus_);
    keyMarkShown_ = true;
    update();
    announceKeyFocus(*this); // the page or the area's state may have changed
}

void MainWindow::pressArea(KeyStop stop) {
    if (!initialised_ || closing_) {
        return;
    }
    const SkinArea& a = areaOf(skin_, stop);
    const QPoint centre(a.x + a.width / 2, a.y + a.height / 2);
    // As a click there: the pointer rules see the point first, then the press and the release.
    repaintFor(trackPointer(skin_, view_, interaction_, centre.x(), centre.y()), false);
    pressLeft(centre, mapToGlobal(centre));
    if (!closing_) {
        releaseLeft(centre);
    }
}

void MainWindow::paintKeyMark(QPainter& p) {
    if (!keyMarkShown_ || !keyFocus_) {
        return;
    }
    const SkinArea& a = areaOf(skin_, *keyFocus_);
    QPen pen(QColor(kMenuAccent.r, kMenuAccent.g, kMenuAccent.b), 2);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRect(a.x - 2, a.y - 2, a.width + 3, a.height + 3));
}

void MainWindow::leaveEvent(QEvent*) {
    if (!initialised_ || manualDrag_) {
        return;
    }
    repaintFor(trackPointer(skin_, view_, interaction_, kNowhere.x(), kNowhere.y()), false);
}

void MainWindow::startSystemMove(QPoint globalPress) {
    QWindow* w = windowHandle();
    if (w != nullptr && w->startSystemMove()) {
        return;
    }
    // No window manager to run the move: the window follows the pointer until the release.
    manualDrag_ = true;
    dragOffset_ = globalPress - pos();
}

MainWindow::WindowMenu MainWindow::fillWindowMenu(QMenu& menu) {
    WindowMenu m;
    if (ports_.autostart != nullptr && ports_.autostart->available()) {
        m.autostart = menu.addAction(uiText(kAutostartMenuItem));
        m.autostart->setCheckable(true);
        m.autostart->setChecked(ports_.autostart->enabled());
    }
    for (const auto& check : menuChecks_) {
        m.checks.push_back(menu.addAction(check.text()));
        m.checks.back()->setCheckable(true);
        m.checks.back()->setChecked(check.checked());
    }
    if (m.autostart != nullptr || !m.checks.empty()) {
        menu.addSeparator();
    }
    for (const auto& item : menuItems_) {
        m.items.push_back(menu.addAction(item.first()));
    }
    if (!m.items.empty()) {
        menu.addSeparator();
    }
    m.about = menu.addAction(uiText(kAboutMenuItem));
    return m;
}

void MainWindow::showWindowMenu(QPoint globalPos) {
    QMenu menu(this);
    applyMenuStyle(&menu);
    const auto [autostart, checks, items, about] = fillWindowMenu(menu);
    QAction* chosen = windowMenuRunner_ ? windowMenuRunner_(menu, globalPos) : menu.exec(globalPos);
    if (const auto it = std::find(items.begin(), items.end(), chosen);
        chosen != nullptr && it != items.end() && !closing_) {
        menuItems_[static_cast<std::size_t>(it - items.begin())].second();
    } else if (chosen == about && !closing_) {
        AboutDialog box(icon_, this);
        box.exec();
    } else if (const auto c = std::find(checks.begin(), checks.end(), chosen);
               chosen != nullptr && c != checks.end() && !closing_) {
        menuChecks_[static_cast<std::size_t>(c - checks.begin())].set(chosen->isChecked());
    } else if (chosen != nullptr && chosen == autostart) {
        if (const auto written = ports_.autostart->set(autostart->isChecked()); !written) {
            std::fprintf(stderr, "rivelo: %s\n", written.error.c_str());
        }
    }
}

void MainWindow::switchLanguage(TextLanguage language) {
    applyLanguage(language);
    setWindowTitle(uiText(kWindowTitle));
    tray_->retranslate(uiText(kWindowTitle));
    macroPage_->languageChanged();
    const std::string folder = skinsFolderFor(baseSkins_, language);
    if (folder != paths_.skinsFolder && initialised_ && !closing_) {
        // Same layout, other texts: the new set's areas and names, its images, its outline.
        SkinSet next;
        if (loadSkinLayout(next, folder, ui_) && loadWarningLayout(next, folder, ui_)) {
            closeFunctionPanel();
            skin_ = std::move(next);
            paths_.skinsFolder = folder;
            paths_.maskPath = paths_.skinFile(skin_file::kMainMask);
            images_.setSkinsFolder(folder);
            keepOnlyLookAreas(images_, skin_);
            shape_ = buildWindowShape(skin_, toQString(paths_.maskPath),
                                      toQString(paths_.skinFile(viewImageNames(MainView).normal)));
            // Where the user put it.
            setFixedSize(skin_.maskWidth, skin_.maskHeight);
            cutToShape();
        }
    }
    update();
}

void MainWindow::setStatusNotice(const std::string& text) {
    notices_.clear();
    if (!text.empty()) {
        notices_.push_back(text);
    }
    view_.statusNotice = text;
    update();
}

void MainWindow::addWindowMenuItem(MenuText text, std::function<void()> run) {
    menuItems_.emplace_back(std::move(text), std::move(run));
}

void MainWindow::addWindowMenuCheck(MenuText text, std::function<bool()> checked,
                                    std::function<void(bool)> set) {
    menuChecks_.push_back({std::move(text), std::move(checked), std::move(set)});
}

// ---- Commands

void MainWindow::perform(const WindowCommands& commands) {
    for (const auto& c : commands) {
        perform(c);
        if (closing_) {
            return;
        }
    }
    repaintFor(commands.repaint, false);
}

void MainWindow::perform(const WindowCommand& c) {
    switch (c.action) {
    case WindowAction::ClosePanel:
        closeFunctionPanel();
        break;
    case WindowAction::Save:
        saveShownProfile();
        break;
    case WindowAction::ImportProfile:
        importProfile();
        break;
    case WindowAction::ExportProfile:
        exportProfile();
        break;
    case WindowAction::SwitchView:
        switchView(c.b, c.a);
        break;
    case WindowAction::OpenFunctionPanel:
        // Under the field where the window system shows the window: a press before it has placed
        // the window opens the panel once it has.
        whenPlaced(*this, [this, button = c.a] {
            if (closing_ || !session_) {
                return;
            }
            const QPoint origin = placedOrigin(*this);
            const FunctionPanelRequest r = functionPanelRequest(skin_, session_->settings.profile,
                                                                button, origin.x(), origin.y());
            openFunctionPanel(r.button, QPoint(r.x, r.y));
        });
        break;
    case WindowAction::StartSystemMove:
        startSystemMove(QCursor::pos());
        break;
    case WindowAction::DropUnsentChanges:
        reportWrite(session_->live().showLastSent());
        break;
    case WindowAction::HideToTray:
        hideToTray();
        break;
    case WindowAction::Apply:
        session_->live().sendShown();
        break;
    case WindowAction::ChooseProfile:
        session_->live().showProfile(c.a);
        break;
    case WindowAction::Minimise:
        showMinimized();
        break;
    case WindowAction::FactoryReset:
        resetToFactory();
        break;
    case WindowAction::MacroArea:
        macroPage_->pressArea(c.a);
        break;
    case WindowAction::ToggleLevel:
    case WindowAction::SetLevel:
    case WindowAction::SliderStop:
    case WindowAction::Wheel:
    case WindowAction::LightingMode:
        // Done by the rules; the repaint follows.
        break;
    }
}

void MainWindow::saveShownProfile() {
    auto& settings = session_->settings;
    settings.holdConfigWrites = false;
    reportWrite(saveProfile(settings, paths_.configPath, settings.currentProfile.load()));
    update();
}

void MainWindow::switchView(int from, int to) {
    if (from == AdvancedView) {
        macroPage_->leave();
    }
    if (to == AdvancedView) {
        showAdvancedView();
    } else {
        startViewAnimation();
    }
}

void MainWindow::resetToFactory() {
    session_->settings.holdConfigWrites = false;
    macroPage_->stopRecording();
    reportWrite(factoryReset(
        session_->settings, session_->macros,
        FactoryResetPaths{paths_.configPath, paths_.defMacroPath(), paths_.macroFilePath}, ui_,
        session_->sender()));
    macroPage_->tableReplaced();
}

void MainWindow::reportWrite(const ini::WriteResult& r) {
    if (!r) {
        ui_.messageBox(kMsgSaveFailed + r.error);
    }
}

void MainWindow::startViewAnimation() {
    switch (viewFromCell(view_.currentView.load())) {
    case MainView:
        session_->animations().startWaitBlinker();
        break;
    case ColorView:
        session_->animations().startLedPreview();
        break;
    case AdvancedView:
        break;
    }
}

void MainWindow::showAdvancedView() {
    update(shape_.advancedRepaintRegion);
    macroPage_->enter();
}

void MainWindow::applyProfile(int profile) {
    if (closing_) {
        return;
    }
    closeFunctionPanel(); // it edits the profile being replaced
    session_->live().sendProfile(profile);
    update();
}

void MainWindow::useDpiLevel(int level) {
    if (closing_) {
        return;
    }
    // Saved as a DPI press is: at most once a second, and not while config writes are held.
    session_->live().useDpiLevel(level);
    update();
}

void MainWindow::openFunctionPanel(int button, QPoint screenPos) {
    configuredButton_ = button;
    panelPos_ = screenPos;
    // The left-click warning asks first where no other button keeps the left click.
    if (panels_->open(button, screenPos, noOtherLeftClick(session_->settings.profile, button))) {
        interaction_.panelOpen = true;
    }
}

void MainWindow::closeFunctionPanel() {
    panels_->close();
}

void MainWindow::importProfile() {
    if (rivelo::importProfile(this, chooser_, paths_.configPath, session_->settings, ui_)) {
        update();
    }
}

void MainWindow::exportProfile() {
    rivelo::exportProfile(this, chooser_, session_->settings, ui_);
    update();
}

// ---- Tray and showing

void MainWindow::hideToTray() {
    if (!TrayIcon::available()) {
        // Nowhere to come back from: the window stays reachable on the task bar.
        showMinimized();
        return;
    }
    tray_->add();
    hide();
}

void MainWindow::showFromTray() {
    if (closing_ || !initialised_) {
        return;
    }
    show();
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    raise();
    activateWindow();
    tray_->remove();
    if (raiser_) {
        // Once the desktop knows the window again (a hidden window is mapped anew).
        QTimer::singleShot(kRaiseDelayMs, this, [this] {
            if (!closing_ && isVisible()) {
                raiser_(windowTitle());
            }
        });
    }
}

void MainWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    shown_ = true;
    // The animations look at whether their view is shown; while the window was away they ended.
    if (initialised_) {
        startViewAnimation();
    }
}

void MainWindow::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    shown_ = false;
    // No keyboard is held for a window that is not there.
    macroPage_->stopRecording();
}

void MainWindow::closeEvent(QCloseEvent* e) {
    closeSequence();
    e->accept();
}

// ---- The end

void MainWindow::restorePointerSpeed() {
    HostShell& shell = ports_.shell;
    shell.restorePointerSpeed();
    if (desktopPointerSpeed_) {
        const auto now = shell.pointerSpeed();
        if (now && *now != *desktopPointerSpeed_) {
            shell.setPointerSpeed(*desktopPointerSpeed_);
        }
    }
}

void MainWindow::closeSequence() {
    if (closing_) {
        return;
    }
    closing_ = true;
    // Recorded and edited macros are not lost with the program.
    macroPage_->saveUnsaved();
    ui_.close();
    stopDeviceWatch();
    for (int i = 0; i < kAltReleasesAtClose; ++i) {
        ports_.input.key(vk::kMenu, false);
    }
    ports_.input.flush();
    tray_->remove();
    // Nothing a worker still does reaches the mouse after its exit report.
    session_->stopActions();
    if (session_->link().writeChannelOpen()) {
        session_->sender().sendExit();
    }
    restorePointerSpeed();
    session_->stop();
    finish(0);
}

void MainWindow::finish(int code) {
    exitCode_ = code;
    hide();
    destroy();
    Q_EMIT programEnded(code);
    // The event loop ends with the code; before it runs (start-up) there is none to end, and
    // telling the application to quit then would make every later event loop return at once.
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(code);
    }
}

// ---- The mouse coming and going

void MainWindow::startDeviceWatch() {
    if (ports_.watch == nullptr || watchStarted_) {
        return;
    }
    // Notifications arrive on the watch's thread and are handled on the UI thread.
    watchStarted_ = ports_.watch->start([this](const DeviceNotification& n) {
        ui_.runOnUi([this, n] { onDeviceNotification(n); });
    });
}

void MainWindow::stopDeviceWatch() {
    if (powerWatch_) {
        powerWatch_->stop();
    }
    if (watchStarted_) {
        ports_.watch->stop();
        watchStarted_ = false;
    }
}

void MainWindow::onDeviceNotification(const DeviceNotification& n) {
    if (closing_) {
        return;
    }
    if (n.event == DeviceEvent::Added && arrivalDuringWait()) {
        view_.mouseMissing = !session_->mousePresent();
        update();
        return;
    }
    switch (session_->link().onDeviceNotification(n)) {
    case LinkChange::None:
        return;
    case LinkChange::Reconnected:
        mouseBack();
        return;
    case LinkChange::Removed:
        if (waitQuietly()) {
            // Asleep or just awake: nothing is said, but nothing a press began goes on.
            session_->mouseGone();
        } else {
            mouseGone();
        }
        return;
    }
}

bool MainWindow::waitQuietly() {
    // While the system sleeps or has just resumed, the mouse is waited for without a word.
    return powerWatch_ && powerWatch_->waitInsteadOfEnding();
}

void MainWindow::mouseGone() {
    if (closing_) {
        return;
    }
    session_->mouseGone();
    std::fprintf(stderr, "rivelo: the mouse is gone; waiting for it to come back\n");
    view_.mouseMissing = true;
    // The status line, the bus's Connected and the desktop notice follow.
    ui_.invalidate();
    update();
}

void MainWindow::mouseBack() {
    if (closing_) {
        return;
    }
    std::fprintf(stderr, "rivelo: the mouse is back: %s\n", session_->link().devicePath().c_str());
    view_.mouseMissing = false;
    // As at start-up: the pause the mouse needs once opened, then the profile in use.
    std::this_thread::sleep_for(kFirstWriteDelay);
    session_->live().resend();
    ui_.invalidate();
    update();
}

bool MainWindow::arrivalDuringWait() {
    // During that wait every arrival runs the discovery; the settings follow once it is back.
    return powerWatch_ && powerWatch_->deviceArrived();
}

} // namespace rivelo
