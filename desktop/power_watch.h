#pragma once
// Sleep and resume as the program handles them. After a resume the mouse gets its settings
// again. A removal of the mouse while the system sleeps or just after it resumed (the USB bus
// enumerating its devices again) does not end the program: it waits for the mouse, runs the
// discovery at each arrival and sends the settings once the mouse is back; when the wait runs
// out the program ends as on an unplug. The rules are ResumeGuard's; this class routes the power
// events and arrivals to it and keeps the deadline's timer.
//
// Lives on the UI thread; power events delivered on another thread are passed to it there.
#include "base/system_clock.h"
#include "device/resume_guard.h"
#include "ports/clock.h"
#include "ports/power_events.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace rivelo {

class PowerWatch : public QObject {
    Q_OBJECT
public:
    // What the watch asks the window to do.
    struct Actions {
        // After a resume, and when the mouse is back: DeviceSender::sendSettings.
        std::function<void()> sendSettings;
        // At an arrival during a wait: the discovery again (DeviceLink::open); true when the
        // mouse is back with its write channel.
        std::function<bool()> rediscover;
        // The wait ran out without the mouse: the program ends as on an unplug.
        std::function<void()> endByUnplug;
    };

    // events may be null (no power events: removals always end the program). events and clock
    // outlive the watch.
    PowerWatch(PowerEvents* events, Actions actions, Clock& clock = SystemClock::instance(),
               ResumeGuard guard = {}, QObject* parent = nullptr);
    ~PowerWatch() override;

    // Starts the power events; false when the system has none.
    bool start();
    // Stops the power events and the deadline (for the end of the program).
    void stop();

    // At a removal of the mouse: true when the program waits for it instead of ending.
    bool waitInsteadOfEnding();
    // At every arrival of an interface. During a wait it runs the discovery and, with the mouse
    // back, ends the wait and sends the settings; true then (the arrival is handled). False when
    // no wait is in progress: the arrival is the link's as usual.
    bool deviceArrived();
    bool waiting() const { return guard_.waiting(); }

    // A power event as the port delivers it.
    void onPowerEvent(PowerEvent e);

private:
    void armDeadline();
    void onDeadline();
    void mouseBack();

    PowerEvents* events_;
    Actions actions_;
    Clock& clock_;
    ResumeGuard guard_;
    QTimer deadline_;
    bool started_ = false;
};

} // namespace rivelo
