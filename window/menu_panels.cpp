/*
 * Turns pointer positions, releases and keys into a hovered row, and that row into the function
 * code written to the profile. Mouse events of the panels arrive through RowsPanel and those of
 * the main window through FunctionPanels' event filter; both end in dragAt and dragReleaseAt of
 * the function menu panel, which picks the panel under the pointer. A choice in the sub-menu
 * travels up by signal: SubMenuPanel::chosen, FunctionMenuPanel::choose, then FunctionPanels,
 * which closes both panels before passing it on. Because a choice can close the panels from inside
 * their own handlers, they are hidden at once, deleted later and held in QPointers.
 */
#include "window/menu_panels.h"

#include "presentation/panel_rules.h"
#include "window/menu_panels_accessible.h"
#include "window/warning_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace rivelo {

namespace {

// Frameless windows placed at screen points, above the main window, that leave the keyboard with
// it (keys reach the panels through the main window too).
constexpr Qt::WindowFlags kPanelFlags = Qt::ToolTip | Qt::FramelessWindowHint;

} // namespace

// ---- RowsPanel

RowsPanel::RowsPanel(QWidget* parent, const char* name) : QWidget(parent, kPanelFlags) {
    setWindowTitle(QString::fromUtf8(name));
    setObjectName(QString::fromUtf8(name));
    // Without tracking, Qt sends moves only while a button is held, and the hovered row would not
    // follow a free pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt no longer clears the window before a paint, so paintEvent has to cover the whole panel
    // with its composed image; a pixel it leaves out would show stale content.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    installPanelAccess();
}

void RowsPanel::setPanelGeometry(const PanelGeometry& g) {
    geometry_ = g;
    // An empty geometry is still stored for the hit tests, but the window keeps its earlier size.
    if (g.width > 0 && g.height > 0) {
        setFixedSize(g.width, g.height);
    }
}

void RowsPanel::endPress() {
    if (pressed_) {
        pressed_ = false;
        update();
    }
}

void RowsPanel::mouseMoveEvent(QMouseEvent* e) {
    // While the button is held this panel gets the pointer wherever it is (the press began here);
    // it goes to the panel under it.
    FunctionMenuPanel* menu = menuPanel();
    if ((e->buttons() & Qt::LeftButton) && pressed_ && menu != nullptr) {
        // The result is ignored: when the pointer is over neither panel, the row hovered last
        // stays hovered.
        menu->dragAt(e->globalPosition().toPoint());
        return;
    }
    pointerAt(e->position().toPoint());
}

void RowsPanel::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        return;
    }
    // A press chooses nothing and changes just the look of the row; the choice is made on release,
    // so the user can still drag to another row.
    pressed_ = true;
    update();
}

void RowsPanel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        return;
    }
    FunctionMenuPanel* menu = menuPanel();
    if (menu == nullptr) {
        releaseAt(e->position().toPoint());
        return;
    }
    // The release goes to the panel under the pointer; over neither, the press just ends.
    if (!menu->dragReleaseAt(e->globalPosition().toPoint())) {
        endPress();
    }
}

// ---- FunctionMenuPanel

FunctionMenuPanel::FunctionMenuPanel(const PanelSources& src, int configuredButton, QWidget* parent)
    : RowsPanel(parent, kMenuPanelName), src_(src), button_(configuredButton), hover_(kNoRow) {
    setPanelGeometry(menuPanelGeometry(src.images, src.skin));
}

FunctionMenuPanel::~FunctionMenuPanel() {
    closeSubPanel();
}

void FunctionMenuPanel::hideEvent(QHideEvent* e) {
    closeSubPanel();
    QWidget::hideEvent(e);
}

void FunctionMenuPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, composeMenuPanel(src_.images, src_.skin, hover_, pressed_));
}

void FunctionMenuPanel::setHover(int row) {
    // The early return also protects keysInSub_: small pointer moves within the category row
    // already hovered do not take the keys out of its sub-menu.
    if (row == hover_) {
        return;
    }
    hover_ = row;
    keysInSub_ = false;
    update();
    followRow();
    announceRow(*this);
}

int FunctionMenuPanel::rowCount() const {
    return kMenuRows;
}

std::string FunctionMenuPanel::rowLabel(int row) const {
    // functionNames is indexed by the row itself, so row 1 reads entry 1, unlike the sub-menu's
    // labels, which start at 0.
    return row >= 1 && row <= kMenuRows ? src_.skin.functionNames[static_cast<std::size_t>(row)]
                                        : std::string();
}

bool FunctionMenuPanel::opensSubMenu(int row) const {
    return isCategoryRow(row);
}

void FunctionMenuPanel::pressRow(int row) {
    // The hover must change first, since that is what opens the sub-menu panel enterSubPanel then
    // moves into.
    setHover(row);
    if (isFunctionRow(row)) {
        choose(menuCode(row));
    } else if (isCategoryRow(row)) {
        enterSubPanel();
    }
}

void FunctionMenuPanel::followRow() {
    // The sub-menu panel follows the row: a category row gets its own, any other row none.
    if (sub_ && sub_->pressed()) {
        return;
    }
    // The panel already shown for this category is kept, and with it its hovered row.
    if (sub_ && sub_->category() == hover_) {
        return;
    }
    closeSubPanel();
    if (isCategoryRow(hover_)) {
        openSubPanel(hover_);
    }
}

void FunctionMenuPanel::closeSubPanel() {
    if (sub_) {
        SubMenuPanel* old = sub_;
        // sub_ is cleared before hide, so code run by the hiding finds no sub-menu. Deletion waits
        // for the event loop because the call can come from the sub-menu's own release: its choice
        // closes the menu, whose hideEvent leads here.
        sub_ = nullptr;
        old->hide();
        old->deleteLater();
    }
}

void FunctionMenuPanel::openSubPanel(int category) {
    auto* sub = new SubMenuPanel(src_, category, this);
    sub_ = sub;
    connect(sub, &SubMenuPanel::chosen, this, &FunctionMenuPanel::choose);
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    const int offset = subMenuOffsetRows(category, src_.macros.count());
    // The offset counts rows from this panel's top: 2 rows of 20 pixels would put the sub-menu 40
    // pixels lower. Its left edge touches this panel's right edge.
    sub->move(origin.x() + geometry_.width, origin.y() + offset * geometry_.rowHeight);
    // Without rows it stays an empty, invisible panel.
    if (sub->rows() > 0) {
        sub->show();
    }
}

void FunctionMenuPanel::pointerAt(QPoint local) {
    setHover(menuRowAt(geometry_.width, geometry_.rowHeight, local.x(), local.y()));
}

void FunctionMenuPanel::releaseAt(QPoint local) {
    // The release counts as a move first, so the row chosen is the one under the release point. A
    // category row chooses nothing here; its sub-menu just stays open.
    pointerAt(local);
    pressed_ = false;
    update();
    if (isFunctionRow(hover_)) {
        choose(menuCode(hover_));
    }
}

void FunctionMenuPanel::choose(int code) {
    // The profile is written before the signal, so listeners already read the new function. The
    // signal comes last because it can close this panel.
    chooseFunction(src_.profile, button_, code);
    Q_EMIT functionChosen(button_, code);
}

RowsPanel* FunctionMenuPanel::panelAt(QPoint global) {
    // Both panels are windows, so geometry() is in screen coordinates. The sub-menu is tested
    // first and wins where the two overlap.
    if (sub_ && sub_->isVisible() && sub_->geometry().contains(global)) {
        return sub_;
    }
    return geometry().contains(global) ? this : nullptr;
}

bool FunctionMenuPanel::dragAt(QPoint global) {
    RowsPanel* p = panelAt(global);
    if (p != nullptr) {
        p->pointerAt(p->mapFromGlobal(global));
    }
    return p != nullptr;
}

bool FunctionMenuPanel::dragReleaseAt(QPoint global) {
    RowsPanel* p = panelAt(global);
    if (p == nullptr) {
        return false;
    }
    // The press ends on both panels; a sub-menu panel that held the pointer gives way to the one
    // of the row now under it (unless the release chooses and both close).
    endPress();
    QPointer<SubMenuPanel> sub = sub_;
    if (sub) {
        sub->endPress();
    }
    // A choice made by the release can lead listeners to hide or destroy this panel, so both are
    // checked before its members are used again.
    const QPointer<FunctionMenuPanel> self(this);
    p->releaseAt(p->mapFromGlobal(global));
    if (self && isVisible()) {
        // Needed after a drag from the sub-menu of row 8 to row 9: hover_ became 9 during the drag
        // while the pressed panel 8 was kept, so setHover(9) in the release returns early and the
        // swap to panel 9 happens here.
        followRow();
    }
    return true;
}

bool FunctionMenuPanel::enterSubPanel() {
    if (!sub_ || sub_->rows() == 0) {
        return false;
    }
    keysInSub_ = true;
    // The keys start on the first row; rows count from 1.
    sub_->setHover(1);
    return true;
}

bool FunctionMenuPanel::key(int key) {
    switch (key) {
    case Qt::Key_Escape:
        // A sub-menu without rows exists but is never shown, so Escape then goes straight to
        // closing the menu.
        if (sub_ && sub_->isVisible()) {
            keysInSub_ = false;
            closeSubPanel();
        } else {
            Q_EMIT closeRequested();
        }
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int delta = key == Qt::Key_Up ? -1 : 1;
        if (keysInSub_ && sub_) {
            sub_->setHover(stepRow(sub_->subHover(), delta, sub_->rows()));
        } else {
            setHover(stepRow(hover_, delta, kMenuRows));
        }
        return true;
    }
    case Qt::Key_Right:
        // Right is consumed even when there is no sub-menu to enter, so it does not reach the main
        // window.
        if (!keysInSub_) {
            enterSubPanel();
        }
        return true;
    case Qt::Key_Left:
        if (keysInSub_ && sub_) {
            // The sub-menu stays open and the category row stays hovered, so Right can enter it
            // again.
            keysInSub_ = false;
            sub_->setHover(kNoRow);
        }
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (keysInSub_ && sub_) {
            sub_->choose();
        } else if (isFunctionRow(hover_)) {
            choose(menuCode(hover_));
        } else if (isCategoryRow(hover_)) {
            enterSubPanel();
        }
        return true;
    default:
        return false;
    }
}

void FunctionMenuPanel::keyPressEvent(QKeyEvent* e) {
    if (!key(e->key())) {
        QWidget::keyPressEvent(e);
    }
}

// ---- SubMenuPanel

SubMenuPanel::SubMenuPanel(const PanelSources& src, int category, FunctionMenuPanel* parent)
    : RowsPanel(parent, kSubMenuPanelName), src_(src), category_(category),
      macroCount_(src.macros.count()), labels_(subMenuLabels(src.skin, src.macros, category)),
      hover_(kNoRow) {
    // labels_ is filled in the initialiser list, so its rows are known when the size is computed.
    setPanelGeometry(subMenuGeometry(src.images, labels_));
}

FunctionMenuPanel* SubMenuPanel::menuPanel() {
    return qobject_cast<FunctionMenuPanel*>(parentWidget());
}

int SubMenuPanel::rowAtPoint(QPoint local) const {
    return rowAt(geometry_.width, geometry_.rowHeight, rows(), local.x(), local.y());
}

void SubMenuPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, composeSubMenuPanel(src_.images, labels_, hover_, pressed_));
}

void SubMenuPanel::setHover(int row) {
    if (row != hover_) {
        hover_ = row;
        update();
        announceRow(*this);
    }
}

std::string SubMenuPanel::rowLabel(int row) const {
    // Row 1 is labels_[0].
    return row >= 1 && row <= rows() ? labels_[static_cast<std::size_t>(row - 1)] : std::string();
}

void SubMenuPanel::pressRow(int row) {
    setHover(row);
    choose();
}

void SubMenuPanel::pointerAt(QPoint local) {
    setHover(rowAtPoint(local));
}

void SubMenuPanel::releaseAt(QPoint local) {
    pointerAt(local);
    // The press ends before the choice, since choosing can close both panels.
    pressed_ = false;
    update();
    choose();
}

void SubMenuPanel::choose() {
    // The macro count was taken together with the labels, so codes keep matching the rows painted.
    // Code 0 means nothing to assign, as when no row is hovered.
    const int code = subMenuCode(category_, hover_, macroCount_);
    if (code != 0) {
        Q_EMIT chosen(code);
    }
}

void SubMenuPanel::keyPressEvent(QKeyEvent* e) {
    auto* panel = qobject_cast<FunctionMenuPanel*>(parentWidget());
    // The menu panel handles the sub-menu's keys too, because it knows which of the two the keys
    // are in.
    if (panel == nullptr || !panel->key(e->key())) {
        QWidget::keyPressEvent(e);
    }
}

// ---- FunctionPanels

FunctionPanels::FunctionPanels(QWidget* owner, const PanelSources& src)
    : QObject(owner), owner_(owner), src_(src) {
    owner_->installEventFilter(this);
}

FunctionPanels::~FunctionPanels() {
    owner_->removeEventFilter(this);
    // The owner is the panel's parent and may have destroyed it already; the QPointer is then null
    // and the delete does nothing.
    delete panel_.data();
}

bool FunctionPanels::open(int button, QPoint screenPos, bool warnFirst) {
    // An open panel goes even if the warning is then cancelled.
    close();
    if (warnFirst) {
        WarningDialog warning(src_.skin, src_.images, owner_);
        warning.move(screenPos);
        // Any result other than kWarningCancel, the failure value included, goes on to the menu.
        const int result = runWarning_ ? runWarning_(warning) : warning.exec();
        // The window may have gone while the warning was up (the program ended, the tray).
        if (result == kWarningCancel || !owner_->isVisible()) {
            return false;
        }
    }
    auto* panel = new FunctionMenuPanel(src_, button, owner_);
    panel_ = panel;
    connect(panel, &FunctionMenuPanel::functionChosen, this, [this](int b, int code) {
        // Closing first means listeners find panel() null. The button and code are copies, so they
        // outlast the panel.
        close();
        Q_EMIT functionChosen(b, code);
    });
    connect(panel, &FunctionMenuPanel::closeRequested, this, &FunctionPanels::close);
    panel->move(screenPos);
    panel->show();
    return true;
}

void FunctionPanels::close() {
    if (panel_) {
        FunctionMenuPanel* old = panel_;
        panel_ = nullptr;
        old->hide();
        // Later: the panel may be inside one of its own handlers.
        old->deleteLater();
    }
}

bool FunctionPanels::eventFilter(QObject* watched, QEvent* e) {
    if (watched != owner_ || !panel_) {
        return false;
    }
    switch (e->type()) {
    case QEvent::Hide:
    case QEvent::Move:
        close();
        // False lets the main window handle the event as well.
        return false;
    case QEvent::WindowStateChange:
        if (owner_->isMinimized()) {
            close();
        }
        return false;
    case QEvent::KeyPress:
        return panel_->key(static_cast<QKeyEvent*>(e)->key());
    case QEvent::MouseMove: {
        const auto* m = static_cast<QMouseEvent*>(e);
        // A move is withheld from the main window only while the left button is held and the
        // pointer is over a panel.
        return (m->buttons() & Qt::LeftButton) && panel_->dragAt(m->globalPosition().toPoint());
    }
    case QEvent::MouseButtonRelease: {
        const auto* m = static_cast<QMouseEvent*>(e);
        const QPoint global = m->globalPosition().toPoint();
        if (m->button() != Qt::LeftButton || !panel_->dragReleaseAt(global)) {
            return false;
        }
        // The window's press ends here all the same.
        Q_EMIT releaseTaken(global, panel_ && panel_->isVisible());
        return true;
    }
    default:
        return false;
    }
}

} // namespace rivelo
