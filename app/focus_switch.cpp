#include "app/focus_switch.h"

#include "app/main_window.h"

#include <QApplication>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace rivelo {
namespace {

constexpr const char* kNoticeNoFocusSource = "此桌面无法按窗口切换配置";

} // namespace

bool isOwnWindow(const FocusedWindow& window) {
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return (!window.windowClass.empty() &&
            QString::fromStdString(window.windowClass)
                    .compare(QCoreApplication::applicationName(), Qt::CaseInsensitive) == 0) ||
           (!window.exe.empty() && QString::fromStdString(window.exe) == exe);
}

class FocusSwitch::WindowTarget final : public ProfileTarget {
public:
    explicit WindowTarget(CRiveloDlg& window) : window_(window) {}
    bool busy() const override {
        // As for a bus call: no switch beside another send, inside a modal box's event loop or
        // while the program ends.
        return window_.ended() || window_.session().sender().sending() ||
               QApplication::activeModalWidget() != nullptr;
    }
    void applyProfile(int profile) override { window_.applyProfile(profile); }

private:
    CRiveloDlg& window_;
};

FocusSwitch::FocusSwitch(CRiveloDlg& window, std::string rulesPath,
                         std::unique_ptr<FocusSource> source)
    : window_(window), rulesPath_(std::move(rulesPath)),
      target_(std::make_unique<WindowTarget>(window)),
      switcher_(SystemClock::instance(), window.session().event, window.session().driver, *target_),
      source_(std::move(source)) {
    switcher_.setReporter(
        [](const std::string& line) { std::fprintf(stderr, "rivelo: %s\n", line.c_str()); });
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { schedule(); });
    const auto& rules = reloadRules();
    // A broken file is said already, and the status line has room for one notice.
    const bool hasRules = !rules.rules.rules.empty() || rules.rules.defaultProfile != 0;
    const bool started = source_ && source_->start([this](const FocusedWindow& w) {
        // From the source's thread to the UI thread.
        QMetaObject::invokeMethod(
            this, [this, w] { focused(w); }, Qt::QueuedConnection);
    });
    if (!started) {
        source_.reset();
        if (hasRules) {
            window_.showNotice(
                {kNoticeNoFocusSource, "no focus source for this desktop: the rules of " +
                                           rulesPath_ + " switch no profile"});
        }
    }
}

FocusSwitch::~FocusSwitch() {
    if (source_) {
        source_->stop();
    }
}

const RulesLoadResult& FocusSwitch::reloadRules() {
    loaded_ = loadFocusRules(rulesPath_);
    if (!loaded_.problem.empty() && loaded_.problem != lastProblem_) {
        window_.showNotice(loaded_.notice);
    }
    lastProblem_ = loaded_.problem;
    switcher_.setRules(loaded_.rules);
    return loaded_;
}

void FocusSwitch::focused(const FocusedWindow& window) {
    if (window_.ended()) {
        return;
    }
    for (const auto& watcher : watchers_) {
        watcher(window);
    }
    reloadRules();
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
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(*due - SystemClock::instance().now());
    timer_.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)));
}

} // namespace rivelo
