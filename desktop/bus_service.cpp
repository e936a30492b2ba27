/*
 * Answers D-Bus calls to the running program and announces its property changes. A call enters at
 * handleMessage, moves to this object's thread, and dispatch then answers it, keeps it in waiting_
 * until attach() has built api_, or hands it to callMethod. A PickWindow call stays open in picks_
 * until windowFocused, expirePicks or endPicks replies to it. checkChanges compares a new snapshot
 * with the previous one and broadcasts the differences. Once detach() has set ended_, method calls
 * on the program's own interface are refused.
 */
#include "desktop/bus_service.h"

#include "desktop/desktop_focus.h"
#include "desktop/focus_switch.h"
#include "rivelo_app_id.h"
#include "window/main_window.h"

#include <QApplication>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QVariantMap>

#include <cstdio>
#include <utility>

namespace rivelo {
namespace {

const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
// What the object answers beside its own interface, as Introspect shows it (with the closing
// tag of the node).
constexpr const char* kStandardInterfaces =
    R"xml(  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="GetAll">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="values" type="a{sv}" direction="out"/>
    </method>
    <method name="Set">
      <arg name="interface_name" type="s" direction="in"/>
      <arg name="property_name" type="s" direction="in"/>
      <arg name="value" type="v" direction="in"/>
    </method>
    <signal name="PropertiesChanged">
      <arg name="interface_name" type="s"/>
      <arg name="changed_properties" type="a{sv}"/>
      <arg name="invalidated_properties" type="as"/>
    </signal>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect">
      <arg name="xml_data" type="s" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.DBus.Peer">
    <method name="Ping"/>
  </interface>
</node>
)xml";

// A caller's name or text as an error repeats it: bounded.
QString echo(const QString& text) {
    return QString::fromStdString(echoed(text.toStdString()));
}

QString busInterface() {
    return QString::fromLatin1(kBusInterface);
}

QVariant toVariant(const ApiValue& v) {
    switch (v.kind) {
    case ApiValue::Kind::Bool:
        return QVariant(v.b);
    case ApiValue::Kind::Uint:
        // D-Bus types follow the C++ type: a 32-bit uint goes out as "u", which is also the one
        // number type callMethod reads from callers.
        return QVariant(static_cast<uint>(v.u));
    case ApiValue::Kind::String:
        return QVariant(QString::fromStdString(v.s));
    }
    return {};
}

// Standard D-Bus error names pass unchanged, and others are placed under the program's interface:
// a name Foo becomes the interface name followed by ".Error.Foo".
QString errorName(const ApiResult& r) {
    const QString name = QString::fromLatin1(apiErrorName(r.error));
    return name.startsWith(QLatin1String("org.freedesktop.")) ? name
                                                              : busInterface() + ".Error." + name;
}

} // namespace

// The window side of the calls.
class BusService::WindowActions final : public ProgramActions {
public:
    // Both are held as plain references, so the window must still exist whenever api_ performs a
    // call through this object.
    WindowActions(MainWindow& window, BusService& bus) : window_(window), bus_(bus) {}

    bool busy() const override {
        // A modal box or dialog runs its own event loop: a call now would run inside it.
        return window_.session().sender().sending() || QApplication::activeModalWidget() != nullptr;
    }
    bool closing() const override { return window_.ended(); }
    void applyProfile(int profile) override { window_.applyProfile(profile); }
    void setDpiLevel(int level) override { window_.useDpiLevel(level); }
    void showWindow() override { window_.showFromTray(); }
    // callMethod replies only after api_->call has returned. The zero timer runs closeSequence on
    // a later pass of the event loop, and is dropped if the window is destroyed first.
    void quit() override {
        // After the reply has gone out.
        QTimer::singleShot(0, &window_, &MainWindow::closeSequence);
    }
    void focusReported(const FocusReport& report) override {
        if (bus_.focusSource_ != nullptr) {
            bus_.focusSource_->deliver(report);
        }
    }
    // startPick uses focus_ without a null check, so a PickWindow call has to be refused whenever
    // this is false.
    bool canPick() const override { return bus_.focus_ != nullptr && bus_.focus_->following(); }

private:
    MainWindow& window_;
    BusService& bus_;
};

BusService::BusService(QObject* parent)
    : QDBusVirtualObject(parent), bus_(QDBusConnection::sessionBus()) {
    // Without a bus, registered_ stays false: claimName then gives NoBus, and attach and
    // requestRaise do nothing.
    if (!bus_.isConnected()) {
        return;
    }
    // Single shot, because armPickTimer starts it anew for whichever deadline comes next.
    pickTimer_.setSingleShot(true);
    connect(&pickTimer_, &QTimer::timeout, this, &BusService::expirePicks);
    registered_ = bus_.registerVirtualObject(QString::fromLatin1(kBusPath), this);
    if (!registered_) {
        std::fprintf(stderr, "rivelo: cannot register %s on the session bus\n", kBusPath);
    }
}

BusService::~BusService() {
    // Comes before the object is unregistered, so open calls still get their error reply. If
    // detach() has run already, this does nothing.
    detach();
    if (registered_) {
        bus_.unregisterObject(QString::fromLatin1(kBusPath));
    }
}

BusService::NameClaim BusService::claimName() {
    if (!registered_) {
        return NameClaim::NoBus;
    }
    QDBusConnectionInterface* names = bus_.interface();
    const QString name = QString::fromLatin1(kBusName);
    // DontQueueService makes a taken name fail at once instead of leaving this copy in line for
    // it; DontAllowReplacement keeps another process from taking the name over later.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> r =
        names->registerService(name, QDBusConnectionInterface::DontQueueService,
                               QDBusConnectionInterface::DontAllowReplacement);
    if (!r.isValid()) {
        std::fprintf(stderr, "rivelo: cannot request %s on the session bus: %s\n", kBusName,
                     qPrintable(r.error().message()));
        return NameClaim::NoBus;
    }
    if (r.value() == QDBusConnectionInterface::ServiceRegistered) {
        ownsName_ = true;
        return NameClaim::Owned;
    }
    // Not a copy of this program (this one holds the lock that only one copy can hold): its
    // calls would not reach this copy, so it is neither asked nor obeyed.
    const QDBusReply<uint> owner = names->servicePid(name);
    // The process id can be unavailable, for instance when the owner has left the bus since the
    // request, so the message also works without it.
    const QString who = owner.isValid()
                            ? QStringLiteral("another process (pid %1)").arg(owner.value())
                            : QStringLiteral("another process");
    std::fprintf(stderr,
                 "rivelo: the bus name %s is held by %s; running without it (calls to the name "
                 "do not reach this copy)\n",
                 kBusName, qPrintable(who));
    return NameClaim::Taken;
}

void BusService::attach(MainWindow& window, const std::string& version) {
    if (ended_ || !registered_) {
        return;
    }
    // window_ and api_ must both be set before snapshot() below, which returns an empty state
    // while either is missing.
    window_ = &window;
    actions_ = std::make_unique<WindowActions>(window, *this);
    api_ = std::make_unique<ProgramApi>(window.session().settings, window.session().driver,
                                        window.session().event, *actions_, version);
    // Records the starting values for later comparison. The returned list is dropped, so no
    // PropertiesChanged goes out for them.
    changes_.update(snapshot());
    // Workers' changes (DPI presses, the next profile, the confirmation, a macro) come with a
    // repaint request; the window's own with a paint.
    connect(&window.ui(), &QtUiHost::repaintRequested, this, &BusService::checkChanges);
    window.installEventFilter(this);
    connect(&window, &MainWindow::programEnded, this, &BusService::detach);
    // The waiting calls are performed in the order they came. They are moved out first, and with
    // api_ now set dispatch no longer puts method calls back in the queue.
    const QList<QDBusMessage> waiting = std::exchange(waiting_, {});
    for (const QDBusMessage& m : waiting) {
        dispatch(m);
    }
}

void BusService::detach() {
    if (ended_) {
        return;
    }
    // Set before anything else, so a call dispatched from here on is refused and a second detach()
    // returns at once.
    ended_ = true;
    if (ownsName_) {
        bus_.interface()->unregisterService(QString::fromLatin1(kBusName));
        ownsName_ = false;
    }
    const QList<QDBusMessage> waiting = std::exchange(waiting_, {});
    for (const QDBusMessage& m : waiting) {
        reply(m.createErrorReply(busInterface() + QStringLiteral(".Error.Closing"),
                                 QStringLiteral("the program is ending")));
    }
    // Open picks are no longer in waiting_, so they need their own refusal. This also stops the
    // timer and releases their holds on the focus source.
    endPicks(busInterface() + QStringLiteral(".Error.Closing"),
             QStringLiteral("the program is ending"));
    // window_ is a QPointer and becomes null if the window has been destroyed already.
    if (window_ != nullptr) {
        window_->removeEventFilter(this);
    }
}

// ---- PickWindow

namespace {

// How long after the source starts its first report is taken for the window focused already.
constexpr auto kPickSettle = std::chrono::milliseconds(500);

// No window id is compared: two windows with equal class, program and title count as the same one.
bool sameWindow(const FocusedWindow& a, const FocusedWindow& b) {
    return a.windowClass == b.windowClass && a.exe == b.exe && a.title == b.title;
}

} // namespace

// Keeps the call open until a window other than the present one gets the focus or the time runs
// out. Each pick takes one hold on the source, and whatever removes the pick from picks_ must
// release that hold.
void BusService::startPick(const QDBusMessage& call, std::uint32_t seconds) {
    Pick p;
    p.call = call;
    p.seconds = seconds;
    const auto now = Clock::now();
    p.deadline = now + std::chrono::seconds(seconds);
    // Must be asked before holdSource(true), which could itself start the source. A running source
    // already knows the present window, so nothing needs to settle; a newly started one has yet to
    // report it.
    if (focus_->sourceRunning()) {
        p.focusedBefore = focus_->lastWindow();
        p.settled = now;
    } else {
        p.settled = now + kPickSettle;
    }
    // Stored before the source is held, so a report that comes during holdSource already finds the
    // pick.
    picks_.push_back(std::move(p));
    focus_->holdSource(true);
    armPickTimer();
}

// Offers one focus report to each open pick, so a single report can answer several callers. The
// program's own windows are passed over and leave the picks waiting.
void BusService::windowFocused(const FocusedWindow& window) {
    if (picks_.empty() || isOwnWindow(window)) {
        return;
    }
    const auto now = Clock::now();
    for (auto it = picks_.begin(); it != picks_.end();) {
        Pick& p = *it;
        // Returning to the window the user started from doesn't complete the pick.
        if (p.focusedBefore && sameWindow(*p.focusedBefore, window)) {
            ++it;
            continue;
        }
        // Example with a source started at 0 ms: a terminal reported at 120 ms is set aside as
        // focusedBefore, and a game reported at 3000 ms is the answer. If the first report comes
        // at 700 ms, after the 500 ms limit, it is taken as the pick itself.
        if (!p.focusedBefore && now < p.settled) {
            p.focusedBefore = window; // the window the user is in while asking
            ++it;
            continue;
        }
        reply(p.call.createReply({QString::fromStdString(window.windowClass),
                                  QString::fromStdString(window.exe),
                                  QString::fromStdString(window.title)}));
        // erase returns the next pick, so the loop must not advance the iterator here as well.
        it = picks_.erase(it);
        focus_->holdSource(false);
    }
    armPickTimer();
}

void BusService::expirePicks() {
    const auto now = Clock::now();
    for (auto it = picks_.begin(); it != picks_.end();) {
        // The timer is set for the earliest deadline, but several may have passed by now; later
        // ones stay in the list.
        if (it->deadline > now) {
            ++it;
            continue;
        }
        reply(it->call.createErrorReply(
            busInterface() + QStringLiteral(".Error.") + apiErrorName(ApiError::NothingFocused),
            QStringLiteral("no window was focused within %1 s").arg(it->seconds)));
        it = picks_.erase(it);
        focus_->holdSource(false);
    }
    // Also covers a timer that fires slightly early, as Qt's coarse timers can: nothing has
    // expired then, and the remaining time is set again.
    armPickTimer();
}

void BusService::endPicks(const QString& error, const QString& text) {
    // picks_ is emptied before the first reply, so no pick can be answered twice. focus_ may be
    // null here, because detach() can run before a focus switch is set.
    for (const Pick& p : std::exchange(picks_, {})) {
        reply(p.call.createErrorReply(error, text));
        if (focus_ != nullptr) {
            focus_->holdSource(false);
        }
    }
    pickTimer_.stop();
}

void BusService::armPickTimer() {
    if (picks_.empty()) {
        pickTimer_.stop();
        return;
    }
    auto first = picks_.front().deadline;
    for (const Pick& p : picks_) {
        first = std::min(first, p.deadline);
    }
    // Rounded up so the timer doesn't aim before the deadline: 1500.3 ms left gives 1501. A
    // deadline already past gives a negative wait, which becomes 0 and fires on the next pass of
    // the event loop.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now());
    pickTimer_.start(static_cast<int>(std::max<std::chrono::milliseconds::rep>(wait.count(), 0)));
}

QString BusService::introspect(const QString& path) const {
    if (path != QLatin1String(kBusPath)) {
        return {};
    }
    // The interface element of the installed introspection file.
    const QString xml = QString::fromUtf8(kBusIntrospection);
    // Cuts from the first opening tag to the first closing tag, so the program's interface has to
    // be the first one in kBusIntrospection.
    const qsizetype from = xml.indexOf(QLatin1String("<interface "));
    const QString end = QStringLiteral("</interface>");
    const qsizetype to = xml.indexOf(end);
    // The closing tag is 12 characters long and is included: from 40 and to 900 give mid(40, 872).
    // If either tag is missing the result is empty.
    return from < 0 || to < 0 ? QString() : xml.mid(from, to + end.size() - from);
}

bool BusService::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
    if (message.type() != QDBusMessage::MethodCallMessage) {
        return false;
    }
    // Tells Qt not to answer by itself. Every path from here must therefore send a reply or keep
    // the message for later, or the caller waits until its own timeout.
    message.setDelayedReply(true);
    if (QThread::currentThread() == thread()) {
        dispatch(message);
    } else {
        // The rest of the class uses its members without locks, so a call arriving on another
        // thread is queued to this object's thread with its own copy of the message.
        QMetaObject::invokeMethod(
            this, [this, message] { dispatch(message); }, Qt::QueuedConnection);
    }
    return true;
}

void BusService::dispatch(const QDBusMessage& message) {
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Introspectable") &&
        message.member() == QLatin1String("Introspect")) {
        // kStandardInterfaces ends with its own "</node>", so replacing the tag inserts the
        // standard interfaces and still closes the document once.
        reply(message.createReply(
            QString::fromUtf8(kBusIntrospection)
                .replace(QLatin1String("</node>"), QLatin1String(kStandardInterfaces))));
        return;
    }
    if (message.interface() == QLatin1String("org.freedesktop.DBus.Peer") &&
        message.member() == QLatin1String("Ping")) {
        reply(message.createReply());
        return;
    }
    if (message.interface() == kPropertiesInterface) {
        callProperties(message);
        return;
    }
    // D-Bus lets a caller leave the interface out, so an empty one is taken as the program's own.
    if (!message.interface().isEmpty() && message.interface() != busInterface()) {
        reply(message.createErrorReply(QDBusError::UnknownInterface,
                                       QStringLiteral("no interface ") + message.interface()));
        return;
    }
    // Checked before api_: if the program ends before a window was attached, api_ is still null
    // and the call would wait in a queue that nobody empties.
    if (ended_) {
        reply(message.createErrorReply(busInterface() + QStringLiteral(".Error.Closing"),
                                       QStringLiteral("the program is ending")));
        return;
    }
    if (api_ == nullptr) {
        waiting_.append(message); // answered once the window is ready
        return;
    }
    callMethod(message);
}

bool BusService::fromFocusReporter(const QDBusMessage& message) const {
    if (focusSource_ == nullptr) {
        return false;
    }
    // Any client of the session bus may call; the reporter runs inside the desktop's shell, whose
    // connection owns the shell's own name (known from the bus's signals: no call waits here).
    const QString& owner = focusSource_->reporterOwner();
    // Both names must be non-empty, since an unknown owner and a missing sender would otherwise
    // compare equal.
    return !owner.isEmpty() && !message.service().isEmpty() && owner == message.service();
}

// Splits the arguments into numbers and texts, each list in call order; the signature passed along
// keeps the full order. An argument that is neither a string nor a uint counts as 0: ("a", 3,
// true) gives texts {"a"} and args {3, 0}.
void BusService::callMethod(const QDBusMessage& message) {
    std::vector<std::uint32_t> args;
    std::vector<std::string> texts;
    for (const QVariant& a : message.arguments()) {
        if (a.typeId() == QMetaType::QString) {
            texts.push_back(a.toString().toStdString());
        } else {
            args.push_back(a.typeId() == QMetaType::UInt ? a.toUInt() : 0);
        }
    }
    // The sender is checked for this method alone; for others the last argument of the call is
    // false.
    const bool report = message.member() == QLatin1String("ReportFocusedWindow");
    const ApiResult r =
        api_->call(message.member().toStdString(), message.signature().toStdString(), args,
                   snapshot().connected, texts, report && fromFocusReporter(message));
    if (!r) {
        reply(message.createErrorReply(errorName(r), QString::fromStdString(r.message)));
        return;
    }
    // No reply yet: startPick keeps the message. args.front() needs a number, so a PickWindow call
    // without one must already have failed above.
    if (message.member() == QLatin1String("PickWindow")) {
        startPick(message, args.front()); // answered when a window is focused, or in time
        return;
    }
    // The reply is sent before the change signal, so the caller sees its call succeed first.
    reply(message.createReply());
    checkChanges();
}

void BusService::callProperties(const QDBusMessage& message) {
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    const QString sig = message.signature();
    // Get and GetAll wait for the window like method calls do. Set isn't held back, as its answer
    // doesn't depend on any value.
    if (api_ == nullptr && !ended_ && (member == "Get" || member == "GetAll")) {
        waiting_.append(message); // the values come with the window
        return;
    }
    const auto wrongInterface = [&] {
        reply(message.createErrorReply(QDBusError::UnknownInterface,
                                       QStringLiteral("no interface ") +
                                           echo(args.value(0).toString())));
    };
    const ApiState state = api_ != nullptr ? snapshot() : ApiState{};
    // The signature is compared before args is indexed, which guarantees that the arguments read
    // below exist and are strings.
    if (member == QLatin1String("GetAll") && sig == QLatin1String("s")) {
        if (args[0].toString() != busInterface()) {
            wrongInterface();
            return;
        }
        QVariantMap all;
        for (const auto& p : apiProperties()) {
            // A QVariantMap goes out as a{sv}, so the values need no wrapping here.
            all.insert(QString::fromLatin1(p.name), toVariant(apiValue(state, p.property)));
        }
        reply(message.createReply(QVariant(all)));
        return;
    }
    if (member == QLatin1String("Get") && sig == QLatin1String("ss")) {
        if (args[0].toString() != busInterface()) {
            wrongInterface();
            return;
        }
        for (const auto& p : apiProperties()) {
            if (args[1].toString() == QLatin1String(p.name)) {
                // Get must return type "v". Without QDBusVariant the bare value would be sent as
                // "b", "u" or "s".
                reply(message.createReply(
                    QVariant::fromValue(QDBusVariant(toVariant(apiValue(state, p.property))))));
                return;
            }
        }
        reply(message.createErrorReply(QDBusError::UnknownProperty,
                                       QStringLiteral("no property ") + echo(args[1].toString())));
        return;
    }
    if (member == QLatin1String("Set") && sig == QLatin1String("ssv")) {
        reply(message.createErrorReply(QDBusError::PropertyReadOnly,
                                       QStringLiteral("the properties are read-only")));
        return;
    }
    // Also reached by a known method with the wrong arguments: GetAll with two strings is answered
    // with "no method GetAll(ss)".
    reply(message.createErrorReply(QDBusError::UnknownMethod,
                                   QStringLiteral("no method ") + echo(member + "(" + sig + ")")));
}

void BusService::reply(const QDBusMessage& answer) {
    bus_.send(answer);
}

ApiState BusService::snapshot() const {
    if (api_ == nullptr || window_ == nullptr) {
        return {};
    }
    ApiState s = api_->snapshot(window_->mousePresent());
    // The three input texts live in this class, so they are added after api_ has filled in its
    // part.
    s.inputPath = inputPath_;
    s.inputState = inputState_;
    s.inputAdvice = inputAdvice_;
    return s;
}

// Before attach() this only stores the texts, because checkChanges returns while api_ is null;
// attach() then includes them in its first snapshot.
void BusService::setInput(std::string path, std::string state, std::string advice) {
    inputPath_ = std::move(path);
    inputState_ = std::move(state);
    inputAdvice_ = std::move(advice);
    checkChanges();
}

// Called after calls, repaint requests, paints and input changes, so it often finds nothing new
// and then sends nothing.
void BusService::checkChanges() {
    if (api_ == nullptr || ended_) {
        return;
    }
    const ApiState now = snapshot();
    const std::vector<ApiProperty> changed = changes_.update(now);
    if (changed.empty()) {
        return;
    }
    QVariantMap values;
    for (const ApiProperty p : changed) {
        values.insert(QString::fromLatin1(apiPropertyName(p)), toVariant(apiValue(now, p)));
    }
    QDBusMessage signal = QDBusMessage::createSignal(
        QString::fromLatin1(kBusPath), kPropertiesInterface, QStringLiteral("PropertiesChanged"));
    // The last list names properties changed without a value. It stays empty because each new
    // value is sent along.
    signal << busInterface() << values << QStringList();
    bus_.send(signal);
}

// Needs the registered object but neither the bus name nor an attached window.
void BusService::requestRaise(const QString& title) {
    if (!registered_) {
        return;
    }
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kBusPath), busInterface(),
                                                     QStringLiteral("RaiseRequested"));
    signal << title;
    bus_.send(signal);
}

bool BusService::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        // Runs before the window handles the paint. The event is only observed and goes on to the
        // window as usual.
        checkChanges();
    }
    return QDBusVirtualObject::eventFilter(watched, event);
}

} // namespace rivelo
