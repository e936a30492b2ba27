#pragma once
// The running program on the session bus: the object at kBusPath with the interface kBusInterface
// (services/program_api.h holds what its calls do), the name kBusName, and PropertiesChanged
// whenever a property changes, whoever changed it (a call, the window, a press on the mouse).
//
// The object is registered before the name is requested, and calls that arrive before the window
// is ready wait for it: a call that started the program through activation is answered once the
// program can perform it.
#include "ports/focus_source.h"
#include "services/program_api.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace rivelo {

class BusFocusSource;
class MainWindow;
class FocusSwitch;

class BusService final : public QDBusVirtualObject {
    Q_OBJECT
public:
    // Registers the object on the session bus, when there is one.
    explicit BusService(QObject* parent = nullptr);
    ~BusService() override;

    // The session bus is there and the object is registered on it.
    bool available() const { return registered_; }

    // Asks for kBusName, once this copy is the one running copy (it holds the single-instance
    // lock). The name never decides that: another process that owns it is told of on stderr (with
    // its process id where the bus knows it) and neither asked nor obeyed, and this copy runs
    // without the name.
    enum class NameClaim {
        Owned, // this copy holds the name
        Taken, // another process holds it: the interface is not offered by name
        NoBus, // no session bus, or the name could not be requested
    };
    NameClaim claimName();
    bool ownsName() const { return ownsName_; }

    // Broadcasts RaiseRequested(title): the GNOME Shell extension raises the program's window.
    void requestRaise(const QString& title);

    // The window is ready: calls are performed from now on (the waiting ones first).
    void attach(MainWindow& window, const std::string& version);
    // The program ends: the name is given up and calls are refused from now on.
    void detach();
    // Where PickWindow waits for windows (null: no pick can be made). Set after attach().
    void setFocusSwitch(FocusSwitch* focus) { focus_ = focus; }
    // The desktop focused this window: the waiting picks may take it (their callers alone get it).
    void windowFocused(const FocusedWindow& window);

    // The focus source whose reporter may call ReportFocusedWindow (null: none may). A report is
    // taken only from the connection that owns the source's reporterName() at that moment.
    void setFocusSource(BusFocusSource* source) { focusSource_ = source; }

    // How host-played input goes out, its state, and what to install or allow where it misses
    // native Wayland programs (the properties InputPath, InputState, InputAdvice). Announced at
    // once when the window is attached.
    void setInput(std::string path, std::string state, std::string advice);

    // QDBusVirtualObject
    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    class WindowActions;
    void dispatch(const QDBusMessage& message);
    void callMethod(const QDBusMessage& message);
    void callProperties(const QDBusMessage& message);
    // The call comes from the focus source's reporter.
    bool fromFocusReporter(const QDBusMessage& message) const;
    void reply(const QDBusMessage& answer);
    // Announces the properties that changed since the last look.
    void checkChanges();
    ApiState snapshot() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // PickWindow: the call waits for a window, the source held running meanwhile.
    void startPick(const QDBusMessage& call, std::uint32_t seconds);
    void expirePicks();
    void endPicks(const QString& error, const QString& text);
    void armPickTimer();

    QDBusConnection bus_;
    bool registered_ = false;
    bool ownsName_ = false;
    bool ended_ = false;
    QList<QDBusMessage> waiting_; // calls that came before attach()
    QPointer<MainWindow> window_;
    std::unique_ptr<WindowActions> actions_;
    std::unique_ptr<ProgramApi> api_;
    ApiChangeTracker changes_;
    BusFocusSource* focusSource_ = nullptr;
    std::string inputPath_;
    std::string inputState_;
    std::string inputAdvice_;

    using Clock = std::chrono::steady_clock;
    struct Pick {
        QDBusMessage call;
        Clock::time_point deadline;
        // The window focused when the pick began, which is not the one picked: the last one the
        // running source reported, or else the first it reports once started (before settled).
        std::optional<FocusedWindow> focusedBefore;
        Clock::time_point settled;
        std::uint32_t seconds = 0;
    };
    FocusSwitch* focus_ = nullptr;
    std::vector<Pick> picks_;
    QTimer pickTimer_;
};

} // namespace rivelo
