#pragma once
// The profile switch that follows the focused window, in the running program.
//
// - The desktop's focus source runs only while rules.ini holds rules to follow or a picker waits
//   (holdSource): windows' titles are not read otherwise.
// - Its reports, from a thread of its own, are coalesced: however fast the focus moves, the UI
//   thread handles only the latest window, once.
// - rules.ini is read again only when it changed (its folder is watched, and the file's status is
//   compared at each focus change), so an edit by `riveloctl rule` counts from the next change
//   and a focus change costs a match, not a parse.
// - The switcher's waits run on a timer. A switch goes through MainWindow::applyProfile, the path
//   of the window and of the bus's ApplyProfile.
#include "ports/focus_source.h"
#include "services/profile_switcher.h"
#include "settings/focus_rules.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rivelo {

class MainWindow;

// A window of this program (the main window, the rules dialog), known by its class or executable.
bool isOwnWindow(const FocusedWindow& window);

class FocusSwitch final : public QObject {
public:
    // source may be null (no backend for this desktop): then nothing switches, which the status
    // line says once when the user has rules.
    FocusSwitch(MainWindow& window, std::string rulesPath, std::unique_ptr<FocusSource> source);
    ~FocusSwitch() override;

    // Called on the UI thread with every window the source reports (the pickers), before the
    // switch looks at it.
    void addWatcher(std::function<void(const FocusedWindow&)> watcher);
    // A source watches the desktop's focus on this desktop (when it is wanted).
    bool following() const { return source_ != nullptr; }
    // A picker waits for a window: the source runs meanwhile, rules or not. Counted.
    void holdSource(bool hold);
    bool sourceRunning() const { return running_; }
    // The window the source reported last while it ran; nothing once it stopped.
    const std::optional<FocusedWindow>& lastWindow() const { return last_; }

private:
    class WindowTarget;

    void focused(const FocusedWindow& window);
    // The latest report of the source's thread, handled once.
    void takeReport();
    // Reads rules.ini again when it changed since the last read; then starts or stops the source.
    void refreshRules();
    void startOrStopSource();
    // Once, when there are rules and nothing on this desktop reports the focus.
    void sayNoSource();
    void schedule();

    MainWindow& window_;
    std::string rulesPath_;
    std::unique_ptr<WindowTarget> target_;
    ProfileSwitcher switcher_;
    std::unique_ptr<FocusSource> source_;
    bool running_ = false;
    int holds_ = 0;
    bool haveRules_ = false;
    bool toldNoSource_ = false;
    std::string fileStamp_; // the status of rules.ini at the last read ("-": never read)
    std::string lastProblem_;
    std::optional<FocusedWindow> last_;
    QFileSystemWatcher watcher_;
    QTimer timer_;
    std::vector<std::function<void(const FocusedWindow&)>> watchers_;

    // Between the source's thread and the UI thread.
    std::mutex reportMu_;
    std::optional<FocusedWindow> report_; // the latest window not yet handled
    bool reportPosted_ = false;
};

} // namespace rivelo
