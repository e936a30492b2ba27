#pragma once
// PowerEvents from logind: its PrepareForSleep(bool) signal on the system bus, true before the
// system sleeps and false once it is awake again. Where no system bus can be reached there are
// no power events (start() is false) and nothing is printed.
//
// Events are delivered on the thread that called start(), by its Qt event loop.
#include "ports/power_events.h"

#include <QDBusConnection>

#include <memory>
#include <optional>

class QObject;

namespace rivelo {

class LogindPowerEvents final : public PowerEvents {
public:
    // Listens on the system bus.
    LogindPowerEvents();
    // Listens on this connection (tests run a bus of their own).
    explicit LogindPowerEvents(const QDBusConnection& bus);
    ~LogindPowerEvents() override;
    LogindPowerEvents(const LogindPowerEvents&) = delete;
    LogindPowerEvents& operator=(const LogindPowerEvents&) = delete;

    bool start(Handler h) override;
    void stop() override;

private:
    std::optional<QDBusConnection> bus_; // empty: the system bus, reached at start()
    std::unique_ptr<QObject> receiver_;
};

} // namespace rivelo
