#pragma once
// The profile switch that follows the focused window, in the running program: the desktop's focus
// source (reporting on a thread of its own) handed to the UI thread, the rules of rules.ini read
// anew at every focus change (so an edit by `riveloctl rule` counts from the next change), and
// the switcher's waits run on a timer. A switch goes through CRiveloDlg::applyProfile, the path
// of the window and of the bus's ApplyProfile.
#include "device/profile_switcher.h"
#include "ports/focus_source.h"
#include "settings/focus_rules.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rivelo {

class CRiveloDlg;

// A window of this program (the main window, the rules dialog), known by its class or executable.
bool isOwnWindow(const FocusedWindow& window);

class FocusSwitch final : public QObject {
public:
    // source may be null (no backend for this desktop): then nothing switches, which the status
    // line says once when the user has rules.
    FocusSwitch(CRiveloDlg& window, std::string rulesPath, std::unique_ptr<FocusSource> source);
    ~FocusSwitch() override;

    // Called on the UI thread with every window the source reports (the bus's FocusChanged, the
    // rules dialog's picker), before the switch looks at it.
    void addWatcher(std::function<void(const FocusedWindow&)> watcher);
    // A source watches the desktop's focus.
    bool following() const { return source_ != nullptr; }

private:
    class WindowTarget;

    void focused(const FocusedWindow& window);
    // The rules as the file holds them now; a file that cannot be used is said once per problem.
    const RulesLoadResult& reloadRules();
    void schedule();

    CRiveloDlg& window_;
    std::string rulesPath_;
    std::unique_ptr<WindowTarget> target_;
    ProfileSwitcher switcher_;
    std::unique_ptr<FocusSource> source_;
    RulesLoadResult loaded_;
    std::string lastProblem_;
    QTimer timer_;
    std::vector<std::function<void(const FocusedWindow&)>> watchers_;
};

} // namespace rivelo
