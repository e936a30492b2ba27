/*
 * Turns reports of the focused window into profile switches. The source's thread leaves its newest
 * report under a mutex and queues one call to the UI thread, where focused() tells the watchers,
 * reloads changed rules, passes the window to the switcher and sets the timer for its next wait.
 * Everything except the report slot and its posted flag is used on the UI thread alone. The source
 * runs while rules or holds want it and the main window has not ended.
 */
#include "desktop/focus_switch.h"
#include "base/system_clock.h"

#include "window/main_window.h"

#include <QApplication>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace rivelo {
namespace {

constexpr const char* kNoticeNoFocusSource = "此桌面无法按窗口切换配置";

// What tells one version of the file from another: device, inode, size and change time.
std::string fileStamp(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file has a stamp of its own, so its removal and its return both count as
        // changes.
        return "missing";
    }
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" +
           std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec) + ":" + std::to_string(st.st_ctim.tv_sec) + "." +
           std::to_string(st.st_ctim.tv_nsec);
}

QString qtFolderOf(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).absolutePath();
}

} // namespace

// The class is compared without regard to case, the executable's name exactly. An empty field
// never matches.
bool isOwnWindow(const FocusedWindow& window) {
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return (!window.windowClass.empty() &&
            QString::fromStdString(window.windowClass)
                    .compare(QCoreApplication::applicationName(), Qt::CaseInsensitive) == 0) ||
           (!window.exe.empty() && QString::fromStdString(window.exe) == exe);
}

class FocusSwitch::WindowTarget final : public ProfileTarget {
public:
    explicit WindowTarget(MainWindow& window) : window_(window) {}
    bool busy() const override {
        // As for a bus call: no switch beside another send, inside a modal box's event loop or
        // while the program ends.
        return window_.ended() || window_.session().sender().sending() ||
               QApplication::activeModalWidget() != nullptr;
    }
    void applyProfile(int profile) override { window_.applyProfile(profile); }

private:
    MainWindow& window_;
};

// switcher_ is given *target_, so target_ must stay declared before it in the class.
FocusSwitch::FocusSwitch(MainWindow& window, std::string rulesPath,
                         std::unique_ptr<FocusSource> source)
    : window_(window), rulesPath_(std::move(rulesPath)),
      target_(std::make_unique<WindowTarget>(window)),
      switcher_(SystemClock::instance(), window.session().event, window.session().driver, *target_),
      source_(std::move(source)), fileStamp_("-") {
    switcher_.setReporter(
        [](const std::string& line) { std::fprintf(stderr, "rivelo: %s\n", line.c_str()); });
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { schedule(); });
    // rules.ini is replaced whole by every write: its folder is watched, the file too where it
    // is there.
    watcher_.addPath(qtFolderOf(rulesPath_));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { refreshRules(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { refreshRules(); });
    refreshRules();
}

FocusSwitch::~FocusSwitch() {
    if (running_) {
        source_->stop();
    }
}

void FocusSwitch::refreshRules() {
    const std::string stamp = fileStamp(rulesPath_);
    // The first call always gets past this: "-" equals no stamp. The stamp is taken before the
    // load, so a write during the load differs at the next check and is read then.
    if (stamp == fileStamp_) {
        return;
    }
    fileStamp_ = stamp;
    const RulesLoadResult loaded = loadFocusRules(rulesPath_);
    // The same problem is shown once over repeated edits; a load without one clears lastProblem_,
    // so it can be shown again.
    if (!loaded.problem.empty() && loaded.problem != lastProblem_) {
        window_.showNotice(loaded.notice);
    }
    lastProblem_ = loaded.problem;
    FocusRules rules = usedFocusRules(loaded.rules);
    // A default profile alone is enough to follow the focus, even with an empty rule list.
    haveRules_ = !rules.rules.empty() || rules.defaultProfile != 0;
    switcher_.setRules(std::move(rules));
    // QFileSystemWatcher drops a file that is removed or replaced, so the path is added again
    // after such a write.
    if (stamp != "missing" && !watcher_.files().contains(QString::fromStdString(rulesPath_))) {
        watcher_.addPath(QString::fromStdString(rulesPath_));
    }
    sayNoSource();
    startOrStopSource();
}

void FocusSwitch::sayNoSource() {
    if (haveRules_ && !source_ && !toldNoSource_) {
        toldNoSource_ = true;
        window_.showNotice(
            {kNoticeNoFocusSource, "no focus source for this desktop: the rules of " + rulesPath_ +
                                       " switch no profile"});
    }
}

void FocusSwitch::holdSource(bool hold) {
    // Two holds and one release leave 1, so the source keeps running; a release at 0 stays at 0.
    holds_ = std::max(0, holds_ + (hold ? 1 : -1));
    startOrStopSource();
}

void FocusSwitch::startOrStopSource() {
    const bool wanted = source_ && (haveRules_ || holds_ > 0) && !window_.ended();
    if (wanted == running_) {
        return;
    }
    if (!wanted) {
        source_->stop();
        running_ = false;
        std::fprintf(stderr, "rivelo: the focused window is no longer followed\n");
        last_.reset();
        // Taken only after stop(), so a report in progress can still get the mutex and finish.
        // reportPosted_ stays as it is: a call already queued clears it and finds no report.
        std::lock_guard lock(reportMu_);
        report_.reset();
        return;
    }
    running_ = source_->start([this](const FocusedWindow& w) {
        // From the source's thread: only the latest window waits for the UI thread, and only
        // one call is on its way there.
        std::lock_guard lock(reportMu_);
        report_ = w;
        if (!reportPosted_) {
            reportPosted_ = true;
            QMetaObject::invokeMethod(
                this, [this] { takeReport(); }, Qt::QueuedConnection);
        }
    });
    if (!running_) {
        std::fprintf(stderr, "rivelo: the desktop's focus source did not start\n");
        // With the source gone, following() turns false and no later call tries to start it again.
        source_.reset();
        sayNoSource();
        return;
    }
    std::fprintf(stderr, "rivelo: following the focused window (%s)\n",
                 haveRules_ ? "rules" : "a picker waits");
}

void FocusSwitch::takeReport() {
    std::optional<FocusedWindow> w;
    {
        // Released before focused() runs, which may stop the source and lock this mutex again.
        // Clearing the flag together with taking the report lets the next one post a new call.
        std::lock_guard lock(reportMu_);
        reportPosted_ = false;
        w = std::exchange(report_, std::nullopt);
    }
    if (w && running_) {
        focused(*w);
    }
}

void FocusSwitch::focused(const FocusedWindow& window) {
    if (window_.ended()) {
        return;
    }
    // Set before the watchers run, so lastWindow() already agrees with what they are given. A
    // watcher may end its hold and so reset last_; window refers to takeReport()'s own copy and
    // stays valid.
    last_ = window;
    for (const auto& watcher : watchers_) {
        watcher(window);
    }
    refreshRules();
    if (isOwnWindow(window)) {
        // The user came to edit the profiles: never switch under their hands.
        switcher_.ownWindowFocused(window);
    } else {
        switcher_.focusChanged(window);
    }
    schedule();
}

void FocusSwitch::addWatcher(std::function<void(const FocusedWindow&)> watcher) {
    watchers_.push_back(std::move(watcher));
}

void FocusSwitch::schedule() {
    const auto due = switcher_.poll();
    if (!due) {
        timer_.stop();
        return;
    }
    // Rounded up so the timer does not aim before the due time: 10.2 ms left becomes 11. A time
    // already past gives 0, which fires on the next pass of the event loop.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*due - SystemClock::instance().now());
    timer_.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)));
}

} // namespace rivelo
