#include "desktop/power_watch.h"

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <utility>

namespace rivelo {

PowerWatch::PowerWatch(PowerEvents* events, Actions actions, Clock& clock, ResumeGuard guard,
                       QObject* parent)
    : QObject(parent), events_(events), actions_(std::move(actions)), clock_(clock), guard_(guard) {
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, &PowerWatch::onDeadline);
}

PowerWatch::~PowerWatch() {
    stop();
}

bool PowerWatch::start() {
    if (events_ == nullptr) {
        return false;
    }
    if (started_) {
        return true;
    }
    // Delivered on this object's thread, whichever thread the port calls from. The port calls no
    // more after stop(), which the destructor runs, and a call still queued then is dropped with
    // this object.
    started_ = events_->start([this](PowerEvent e) {
        QMetaObject::invokeMethod(
            this, [this, e] { onPowerEvent(e); }, Qt::AutoConnection);
    });
    return started_;
}

void PowerWatch::stop() {
    if (started_) {
        events_->stop();
        started_ = false;
    }
    deadline_.stop();
}

void PowerWatch::onPowerEvent(PowerEvent e) {
    switch (e) {
    case PowerEvent::Suspending:
        guard_.suspending();
        return;
    case PowerEvent::Resumed:
        guard_.resumed(clock_.now());
        if (guard_.waiting()) {
            armDeadline(); // the wait now counts from the resume; the mouse gets its settings back
            return;        // when it returns
        }
        // The mouse may have lost its settings while the bus slept.
        if (actions_.sendSettings) {
            actions_.sendSettings();
        }
        return;
    }
}

bool PowerWatch::waitInsteadOfEnding() {
    const bool wasWaiting = guard_.waiting();
    if (!guard_.waitInsteadOfEnding(clock_.now())) {
        return false;
    }
    if (!wasWaiting) {
        armDeadline();
    }
    return true;
}

bool PowerWatch::deviceArrived() {
    if (!guard_.waiting()) {
        return false;
    }
    // The nodes may come back under other names, and one at a time: each arrival runs the
    // whole discovery, and the mouse counts as back once its write channel is open.
    if (actions_.rediscover && actions_.rediscover()) {
        mouseBack();
    }
    return true;
}

void PowerWatch::mouseBack() {
    guard_.deviceBack();
    deadline_.stop();
    if (actions_.sendSettings) {
        actions_.sendSettings();
    }
}

void PowerWatch::armDeadline() {
    const auto until = guard_.waitDeadline();
    if (!until) {
        return;
    }
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - clock_.now());
    deadline_.start(std::max<std::chrono::milliseconds>(left, std::chrono::milliseconds(0)));
}

void PowerWatch::onDeadline() {
    if (!guard_.waiting()) {
        return;
    }
    if (!guard_.waitExpired(clock_.now())) {
        armDeadline(); // the timer ran short of the deadline
        return;
    }
    // One last look, in case the arrival was not reported.
    if (actions_.rediscover && actions_.rediscover()) {
        mouseBack();
        return;
    }
    if (actions_.endByUnplug) {
        actions_.endByUnplug();
    }
}

} // namespace rivelo
