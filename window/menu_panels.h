#pragma once
// Choosing a button's function: the function menu panel (FunctionMenuPanel) that drops down under a
// button's function field, the sub-menu panel (SubMenuPanel) of its category rows beside it, and
// FunctionPanels, the main window's keeper of both, which asks the left-click warning first where
// needed and closes the panels when the window goes away, moves or is pressed again.
//
// The panels are frameless windows painted from their skin images (compose_panels); which row is
// under the pointer, where the sub-menu stands and what a row assigns are the rules of
// presentation/panel_rules. A release on a row gives the button its function; the panels only write
// the button's function in the live settings, sending and saving stay with the main window.
#include "painting/compose_panels.h"
#include "painting/skin_images.h"
#include "settings/macro_table.h"
#include "settings/profile_settings.h"
#include "skin/skin_set.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace rivelo {

class WarningDialog;

// The function menu panel's window name.
inline constexpr const char* kMenuPanelName = "MainMenuDlg";
// The sub-menu panel's window name.
inline constexpr const char* kSubMenuPanelName = "SubMenuDlg";

// What the panels read and write; every reference outlives the panels.
struct PanelSources {
    const SkinSet& skin;
    SkinImageCache& images;
    ProfileSettings& profile;
    const MacroTable& macros;
};

class FunctionMenuPanel;
class SubMenuPanel;

// What both panels share: a frameless window of rows, placed at a screen point above the main
// window, that follows the pointer, shows the row pressed and acts on a release. While the button
// is held after a press on either panel, the pointer and the release go to whichever of the two
// panels lies under the pointer (FunctionMenuPanel::dragAt), so a press on one panel and a release
// on a row of the other chooses that row.
class RowsPanel : public QWidget {
    Q_OBJECT
public:
    bool pressed() const { return pressed_; }
    // Its width, row height and height.
    const PanelGeometry& panelGeometry() const { return geometry_; }
    // The pointer at a point of the panel, and a release there.
    virtual void pointerAt(QPoint local) = 0;
    virtual void releaseAt(QPoint local) = 0;
    // The button is no longer held on the panel: its row shows its hover look again.
    void endPress();

    // Its rows as screen readers see them: how many, each one's label, the row under the pointer
    // or the keys (kNoRow for none), whether a row opens a sub-menu, and a press of a row, which
    // does what a release on it does (a category row opens its sub-menu and moves the keys into
    // it).
    virtual int rowCount() const = 0;
    virtual std::string rowLabel(int row) const = 0;
    virtual int hoverRow() const = 0;
    virtual bool opensSubMenu(int /*row*/) const { return false; }
    virtual void pressRow(int row) = 0;

protected:
    // The window named name; setPanelGeometry sizes it.
    RowsPanel(QWidget* parent, const char* name);
    void setPanelGeometry(const PanelGeometry& g);
    // The function menu panel this one belongs to (itself for the function menu panel).
    virtual FunctionMenuPanel* menuPanel() = 0;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

    PanelGeometry geometry_;
    bool pressed_ = false;
};

class FunctionMenuPanel final : public RowsPanel {
    Q_OBJECT
public:
    // The panel for button 1..7 (configuredButton), not yet shown.
    FunctionMenuPanel(const PanelSources& src, int configuredButton, QWidget* parent);
    ~FunctionMenuPanel() override;

    int configuredButton() const { return button_; }
    // menuHover: the row 1..12 under the pointer, 255 for none.
    int menuHover() const { return hover_; }
    // The sub-menu panel of the category row under the pointer (hidden when it has no rows), or
    // none.
    SubMenuPanel* subPanel() const { return sub_; }

    // The pointer at a point of the panel: the row under it becomes menuHover; a category row
    // opens its sub-menu panel beside this one, any other row closes it.
    void pointerAt(QPoint local) override;
    // A release on the panel: a function row (1..6) gives the configured button that function.
    void releaseAt(QPoint local) override;
    // Where the pointer is while the button is held after a press on a function field or on
    // either panel: on the sub-menu or on this panel, it is handled there, and a release there
    // ends the press on both panels. False when it is on neither (then nothing changes, as no
    // panel would see a pointer that is not over it).
    bool dragAt(QPoint global);
    bool dragReleaseAt(QPoint global);
    // Escape closes the sub-menu panel, or without one the panel; Up and Down move between rows
    // (inside the sub-menu once Right or Enter has entered it, Left leaves it); Enter chooses.
    // False for any other key.
    bool key(int key);

    int rowCount() const override;
    std::string rowLabel(int row) const override;
    int hoverRow() const override { return hover_; }
    bool opensSubMenu(int row) const override;
    void pressRow(int row) override;

signals:
    // The configured button was given a function; the panels are to close.
    void functionChosen(int button, int code);
    // Escape on the panel: it is to close.
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // The sub-menu panel, a window of its own, goes with the panel.
    void hideEvent(QHideEvent* e) override;
    FunctionMenuPanel* menuPanel() override { return this; }

private:
    // The sub-menu panel or this one, whichever is shown at a point of the screen, or none.
    RowsPanel* panelAt(QPoint global);
    void setHover(int row);
    // The sub-menu panel of the row under the pointer, unless the button is held after a press on
    // the one shown: that one holds the pointer until the release and is replaced then.
    void followRow();
    void closeSubPanel();
    void openSubPanel(int category);
    bool enterSubPanel();
    void choose(int code);

    PanelSources src_;
    int button_;
    int hover_;
    bool keysInSub_ = false;
    QPointer<SubMenuPanel> sub_;
};

class SubMenuPanel final : public RowsPanel {
    Q_OBJECT
public:
    // The sub-menu of category row 7..10 of the function menu panel, not yet shown.
    SubMenuPanel(const PanelSources& src, int category, FunctionMenuPanel* parent);

    int category() const { return category_; }
    // subRowCount.
    int rows() const { return static_cast<int>(labels_.size()); }
    const std::vector<std::string>& labels() const { return labels_; }
    int subHover() const { return hover_; }

    void setHover(int row);
    void pointerAt(QPoint local) override;
    // The function of the row under the pointer is chosen (nothing without one).
    void releaseAt(QPoint local) override;
    void choose();

    int rowCount() const override { return rows(); }
    std::string rowLabel(int row) const override;
    int hoverRow() const override { return hover_; }
    void pressRow(int row) override;

signals:
    // A row was chosen: the function code it gives the configured button.
    void chosen(int code);

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    FunctionMenuPanel* menuPanel() override;

private:
    int rowAtPoint(QPoint local) const;

    PanelSources src_;
    int category_;
    int macroCount_;
    std::vector<std::string> labels_;
    int hover_;
};

// The main window's function panels: at most one function menu panel at a time.
class FunctionPanels final : public QObject {
    Q_OBJECT
public:
    // How the left-click warning is run: its result (kWarningContinue, kWarningCancel or the
    // failure value of a dialog). By default it runs modally.
    using WarningRunner = std::function<int(WarningDialog&)>;

    FunctionPanels(QWidget* owner, const PanelSources& src);
    ~FunctionPanels() override;

    // openFunctionPanel: with warnFirst the left-click warning asks first, at the same place;
    // its second button or Escape stops here. Otherwise the function menu panel for button 1..7
    // opens with its top-left corner at the screen point, replacing one still open. True when a
    // panel opened.
    bool open(int button, QPoint screenPos, bool warnFirst);
    // Closes the panel and its sub-menu panel, if open.
    void close();
    FunctionMenuPanel* panel() const { return panel_; }
    void setWarningRunner(WarningRunner run) { runWarning_ = std::move(run); }

signals:
    // A button was given a function in the panels (they have closed).
    void functionChosen(int button, int code);
    // A press on the main window (on a function field) was released over a panel, which took the
    // release: the main window gets none. panelsOpen: the panels are still open.
    void releaseTaken(QPoint global, bool panelsOpen);

protected:
    // The main window's events while a panel is open: hiding, minimising and moving close the
    // panels; keys and a drag from a function field onto the panels reach them.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* owner_;
    PanelSources src_;
    QPointer<FunctionMenuPanel> panel_;
    WarningRunner runWarning_;
};

} // namespace rivelo
