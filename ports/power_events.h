#pragma once
// Power notifications of the system: it is about to sleep, or it has woken up. The Linux
// implementation listens to logind on the system bus; tests script the events.
#include <functional>

namespace rivelo {

enum class PowerEvent {
    Suspending, // the system is about to sleep
    Resumed,    // the system is awake again (also after a sleep that failed)
};

class PowerEvents {
public:
    using Handler = std::function<void(PowerEvent)>;
    virtual ~PowerEvents() = default;
    // Starts delivering events to handler, on the thread that called start(). False when the
    // system offers no power notifications (the program then simply gets none); nothing is
    // printed.
    virtual bool start(Handler h) = 0;
    // After stop() returns the handler is not called again.
    virtual void stop() = 0;
};

} // namespace rivelo
