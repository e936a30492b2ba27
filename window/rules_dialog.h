#pragma once
// The window's rules dialog: the rules of rules.ini (program, profile), a rule added for the next
// window focused within 10 s (the picker), a rule removed, and the profile for a window no rule
// names (a profile or "keep the current one"). Not modal: the user focuses other windows while it
// is open, and the profile switch and the bus go on meanwhile.
//
// RulesDialogModel is what the dialog does to the file: every change reads rules.ini again first
// (riveloctl may have changed it meanwhile), then writes it whole; a file that cannot be read is
// never written over.
#include "ports/focus_source.h"
#include "settings/focus_rules.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace rivelo {

class RulesDialogModel {
public:
    explicit RulesDialogModel(std::string path);

    // The rules as the file holds them now; false (problem() says why) when it cannot be used.
    bool reload();
    const FocusRules& rules() const { return rules_; }
    const std::string& path() const { return path_; }
    // English, with the path: why the last reload or change failed; "" after a success.
    const std::string& problem() const { return problem_; }

    // Each writes rules.ini at once; false (problem()) when nothing was written.
    bool add(const FocusRule& rule);
    // The first rule equal to this one (as the dialog showed it; the file may have changed since).
    bool remove(const FocusRule& rule);
    bool setDefault(int profile); // 1..5, or 0: keep the current profile

private:
    bool write(const FocusRules& rules);

    std::string path_;
    FocusRules rules_;
    std::string problem_;
};

class RulesDialog final : public QDialog {
    Q_OBJECT
public:
    // following: the program learns the focused window on this desktop (else no picking).
    RulesDialog(const std::string& rulesPath, bool following, QWidget* parent = nullptr);

    // The window menu's item.
    static QString menuText();

    // Every focus change the program sees; while picking, the first window that is not one of
    // the program's own gets the rule.
    void windowFocused(const FocusedWindow& window);

    // Told true when a pick starts and false when it ends: the focus is read meanwhile.
    void setPickHold(std::function<void(bool)> hold) { pickHold_ = std::move(hold); }

    // Shows the file's rules again, rule `chosen` (0-based; past the end: the last) chosen.
    void refresh(int chosen = -1);

    // For tests.
    bool picking() const { return pickTimer_.isActive(); }
    QTreeWidget* list() const { return list_; }
    QComboBox* profileBox() const { return profile_; }
    QComboBox* defaultBox() const { return default_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* removeButton() const { return remove_; }
    QString statusText() const;

protected:
    // A dialog closed while it picks stops picking.
    void hideEvent(QHideEvent* e) override;

private:
    void stopPicking();
    void startOrStopPicking();
    void tick();
    void removeSelected();
    void defaultChosen(int index);
    void say(const QString& text, bool problem = false);
    QString profileName(int profile) const;

    RulesDialogModel model_;
    bool following_;
    QTreeWidget* list_ = nullptr;
    QComboBox* profile_ = nullptr;
    QComboBox* default_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* remove_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer pickTimer_;
    QTimer tickTimer_;
    int secondsLeft_ = 0;
    bool filling_ = false;
    std::function<void(bool)> pickHold_;
    bool holding_ = false;
};

} // namespace rivelo
