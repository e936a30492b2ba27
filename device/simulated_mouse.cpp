/*
 * Plays the HID side of a mouse in memory. A feature report enters through a write channel, is
 * applied by the state machine under mu and is then shown to the observers. A press or release
 * takes the opposite way: the state machine decides whether a report results, and deliver() queues
 * it on the read channels, where readInput() picks it up. Channels and mouse share one block of
 * state, so a channel may outlive the mouse, and a generation number tells channels opened before
 * an unplug from later ones.
 */
#include "device/simulated_mouse.h"

#include "device/device_link.h"
#include "device/report_descriptor.h"
#include "device/report_ids.h"
#include "settings/profile_settings.h"

#include <algorithm>
#include <utility>

namespace rivelo {
namespace {

// Reports a read channel holds before newer ones are dropped (as a hidraw node does).
constexpr std::size_t kInputQueueLimit = 64;

void append(std::vector<std::uint8_t>& out, std::initializer_list<std::uint8_t> bytes) {
    out.insert(out.end(), bytes);
}

// Writes the count as two bytes, low byte first, whatever its size: 8 gives 0x08 0x00 and 300
// gives 0x2C 0x01. Larger counts than 0xFFFF are capped, not wrapped.
void appendReportCount(std::vector<std::uint8_t>& out, std::size_t count) {
    const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(count, 0xFFFF));
    append(out, {0x96, static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8)});
}

std::vector<std::uint8_t> pointerCollection() {
    return {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x85, 0x01, 0x09, 0x01, 0xA1, 0x00, 0x05, 0x09,
            0x19, 0x01, 0x29, 0x05, 0x15, 0x00, 0x25, 0x01, 0x95, 0x05, 0x75, 0x01, 0x81, 0x02,
            0x95, 0x01, 0x75, 0x03, 0x81, 0x01, 0x05, 0x01, 0x09, 0x30, 0x09, 0x31, 0x09, 0x38,
            0x15, 0x81, 0x25, 0x7F, 0x75, 0x08, 0x95, 0x03, 0x81, 0x06, 0xC0, 0xC0};
}

std::vector<std::uint8_t> readCollection(std::size_t payload) {
    std::vector<std::uint8_t> d{0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,
                                0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08};
    // Both report IDs get the same count, because deliver() brings every input report to one
    // common length.
    for (std::uint8_t id : {kEventReportId, kConfirmReportId}) {
        append(d, {0x85, id, 0x09, 0x01});
        appendReportCount(d, payload);
        append(d, {0x81, 0x02});
    }
    d.push_back(0xC0);
    return d;
}

std::vector<std::uint8_t> writeCollection(std::size_t payload) {
    std::vector<std::uint8_t> d{0x06, 0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x85, kCommandReportId,
                                0x09, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08};
    appendReportCount(d, payload);
    append(d, {0xB1, 0x02, 0xC0});
    return d;
}

} // namespace

// Everything the mouse and its open channels share; channels keep it alive.
struct SimulatedMouse::Shared {
    explicit Shared(Clock& c) : clock(c) {}

    Clock& clock;
    std::mutex observerMu; // taken before mu; keeps observer calls in the order of the changes
    std::function<void(const LoggedReport&)> featureObserver;
    std::function<void()> stateObserver;

    mutable std::mutex mu;
    std::condition_variable cv;
    std::size_t inputLength = 0;
    unsigned generation = 0; // advances on unplug: every channel opened before is dead
    SimulatedMouseState mouse;
    std::vector<Channel*> readers;
};

// One open handle on the mouse, for reading or for writing but not both: the call of the other
// mode fails at once. Once cancelled or left behind by an unplug it stays dead, and the program
// has to open a new one.
class SimulatedMouse::Channel final : public HidChannel {
public:
    Channel(std::shared_ptr<Shared> shared, ChannelMode mode, unsigned generation)
        : s_(std::move(shared)), mode_(mode), generation_(generation) {
        if (mode_ == ChannelMode::Read) {
            std::lock_guard lock(s_->mu);
            // The list holds bare pointers, so the destructor must take this one out under the
            // same lock before the object goes; otherwise deliver() would push into a destroyed
            // channel.
            s_->readers.push_back(this);
        }
    }
    ~Channel() override {
        if (mode_ == ChannelMode::Read) {
            std::lock_guard lock(s_->mu);
            std::erase(s_->readers, this);
        }
    }

    bool writeFeature(std::span<const std::uint8_t> report) override {
        if (mode_ != ChannelMode::Write) {
            return false;
        }
        // Held until both observers have returned, while mu covers the change alone. An observer
        // can therefore call state() or featureLog(), but must not write a report, press a button
        // or set an observer, since those lock observerMu again on the same thread.
        std::lock_guard order(s_->observerMu);
        std::optional<LoggedReport> entry;
        {
            std::lock_guard lock(s_->mu);
            if (!aliveLocked()) {
                return false;
            }
            entry = s_->mouse.receiveFeature(report, s_->clock.now());
        }
        if (!entry) {
            return false;
        }
        if (s_->featureObserver) {
            s_->featureObserver(*entry);
        }
        if (s_->stateObserver) {
            s_->stateObserver();
        }
        return true;
    }

    std::optional<std::size_t> readInput(std::span<std::uint8_t> buffer) override {
        if (mode_ != ChannelMode::Read) {
            return std::nullopt;
        }
        std::unique_lock lock(s_->mu);
        // Being dead also ends the wait, and it is tested again before the queue is touched:
        // reports still queued at a cancel or an unplug are not handed out, and front() is not
        // reached on an empty queue.
        s_->cv.wait(lock, [&] { return !aliveLocked() || !queue_.empty(); });
        if (!aliveLocked()) {
            return std::nullopt;
        }
        const std::vector<std::uint8_t> report = std::move(queue_.front());
        queue_.pop_front();
        // The report has been moved out of the queue, so the copy into the caller's buffer needs
        // no lock and does not hold up writers or presses.
        lock.unlock();
        const std::size_t n = std::min(report.size(), buffer.size());
        std::copy_n(report.begin(), n, buffer.begin());
        std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(n), buffer.end(), 0);
        // Gives the report's full length, not the number of bytes copied. A 9-byte report read
        // into 16 bytes fills the last 7 with zeros and returns 9; read into 4 bytes it is cut,
        // and the result is still 9.
        return report.size();
    }

    void cancel() override {
        {
            std::lock_guard lock(s_->mu);
            // Set under mu so that a reader which has just found nothing to do, but is not yet
            // asleep, cannot miss the notification that follows.
            cancelled_ = true;
        }
        s_->cv.notify_all();
    }

    // With s_->mu held.
    void pushLocked(std::vector<std::uint8_t> report) {
        // When the queue is full the new report is dropped and the 64 older ones stay, in order.
        if (aliveLocked() && queue_.size() < kInputQueueLimit) {
            queue_.push_back(std::move(report));
        }
    }
    std::size_t queuedLocked() const { return aliveLocked() ? queue_.size() : 0; }

private:
    bool aliveLocked() const {
        // The plugged flag alone is not enough, since it turns true again on a replug. A channel
        // opened at generation 0 sees 1 after the unplug and remains dead when the mouse comes
        // back.
        return !cancelled_ && s_->mouse.values().plugged && generation_ == s_->generation;
    }

    std::shared_ptr<Shared> s_;
    ChannelMode mode_;
    unsigned generation_;
    bool cancelled_ = false;                      // guarded by s_->mu
    std::deque<std::vector<std::uint8_t>> queue_; // guarded by s_->mu
};

SimulatedMouse::SimulatedMouse() : SimulatedMouse(Options{}) {}

SimulatedMouse::SimulatedMouse(Options options, Clock& clock)
    : options_(std::move(options)), clock_(clock), shared_(std::make_shared<Shared>(clock)) {
    shared_->inputLength = inputReportLength();
}

SimulatedMouse::~SimulatedMouse() {
    // Drops the watch handler first; the new generation and the notification then release readers
    // still blocked in readInput(), which return without a report.
    stop();
    {
        std::lock_guard lock(shared_->mu);
        ++shared_->generation; // channels that outlive the mouse are dead
    }
    shared_->cv.notify_all();
}

std::vector<std::uint8_t> SimulatedMouse::reportDescriptor() const {
    std::vector<std::uint8_t> d = pointerCollection();
    for (const auto& part :
         {readCollection(options_.inputPayload), writeCollection(options_.featurePayload)}) {
        d.insert(d.end(), part.begin(), part.end());
    }
    return d;
}

std::string SimulatedMouse::readPath() const {
    return options_.path;
}

std::string SimulatedMouse::writePath() const {
    // With separate nodes the write path is the read path plus ":1"; open() and notifyWatch()
    // compare or report exactly these two strings.
    return options_.sharedPath ? options_.path : options_.path + ":1";
}

std::vector<HidInterfaceInfo> SimulatedMouse::enumerate() {
    // The other interfaces are listed whether or not the mouse is plugged in.
    std::vector<HidInterfaceInfo> out = options_.others;
    {
        std::lock_guard lock(shared_->mu);
        if (!shared_->mouse.values().plugged) {
            return out;
        }
    }
    // One node per path, each listing its collections as a real node's descriptor gives them.
    auto addNode = [&](const std::string& path, const std::vector<std::uint8_t>& descriptor) {
        for (auto& i : nodeInterfaces(path, kMouseVendorId, kMouseProductId, descriptor)) {
            out.push_back(std::move(i));
        }
    };
    if (options_.sharedPath) {
        addNode(readPath(), reportDescriptor());
    } else {
        // With two nodes the pointer collection goes with the input collection, so the write node
        // lists the feature collection alone.
        std::vector<std::uint8_t> first = pointerCollection();
        const auto read = readCollection(options_.inputPayload);
        first.insert(first.end(), read.begin(), read.end());
        addNode(readPath(), first);
        addNode(writePath(), writeCollection(options_.featurePayload));
    }
    return out;
}

std::unique_ptr<HidChannel> SimulatedMouse::open(const HidInterfaceInfo& iface, ChannelMode mode,
                                                 std::string* error) {
    const bool ours = iface.vendorId == kMouseVendorId && iface.productId == kMouseProductId &&
                      (iface.path == readPath() || iface.path == writePath());
    unsigned generation = 0;
    {
        std::lock_guard lock(shared_->mu);
        if (!ours || !shared_->mouse.values().plugged) {
            if (error) {
                *error = "no such device";
            }
            return nullptr;
        }
        // Read under the same lock as the plugged test. If an unplug slips in before the channel
        // is built, the channel carries the old number and is dead from the start.
        generation = shared_->generation;
    }
    return std::make_unique<Channel>(shared_, mode, generation);
}

bool SimulatedMouse::start(Handler handler) {
    std::lock_guard lock(watchMu_);
    handler_ = std::move(handler);
    return true;
}

// Waits for a handler call in progress, so the old handler no longer runs once this returns. For
// the same reason a handler must not call start() or stop() itself, nor plug or unplug the mouse.
void SimulatedMouse::stop() {
    std::lock_guard lock(watchMu_);
    handler_ = nullptr;
}

void SimulatedMouse::notifyWatch(DeviceEvent event) {
    std::lock_guard lock(watchMu_);
    if (!handler_) {
        return;
    }
    handler_(DeviceNotification{event, readPath()});
    if (writePath() != readPath()) {
        handler_(DeviceNotification{event, writePath()});
    }
}

void SimulatedMouse::deliver(std::span<const std::uint8_t> report) {
    std::vector<std::uint8_t> padded(report.begin(), report.end());
    // Cuts as well as pads: with the default payload of 8 every report becomes 9 bytes, the ID
    // included.
    padded.resize(shared_->inputLength, 0);
    for (Channel* c : shared_->readers) {
        c->pushLocked(padded);
    }
    shared_->cv.notify_all();
}

void SimulatedMouse::hand(int button, bool down) {
    if (button < 1 || button > kButtonCount) {
        return;
    }
    std::lock_guard order(shared_->observerMu);
    {
        std::lock_guard lock(shared_->mu);
        // The state machine may change without sending anything, for instance on a press of a
        // button the mouse handles itself, so the state observer below is called in either case.
        const auto sent = down ? shared_->mouse.press(button) : shared_->mouse.release(button);
        if (sent) {
            deliver(*sent);
        }
    }
    if (shared_->stateObserver) {
        shared_->stateObserver();
    }
}

void SimulatedMouse::press(int button) {
    hand(button, true);
}

void SimulatedMouse::release(int button) {
    hand(button, false);
}

void SimulatedMouse::injectInput(std::vector<std::uint8_t> report) {
    std::lock_guard lock(shared_->mu);
    if (shared_->mouse.values().plugged) {
        deliver(report);
    }
}

void SimulatedMouse::unplug() {
    {
        std::lock_guard order(shared_->observerMu);
        {
            std::lock_guard lock(shared_->mu);
            if (!shared_->mouse.unplug()) {
                return;
            }
            // Advanced here and not in plug(), so channels die at the removal and those opened
            // after the replug match the current number.
            ++shared_->generation;
        }
        shared_->cv.notify_all();
        if (shared_->stateObserver) {
            shared_->stateObserver();
        }
    }
    // Called after both locks are released, so the handler may use the mouse's reports and state.
    // A second unplug() in a row returns earlier and notifies nobody.
    notifyWatch(DeviceEvent::Removed);
}

void SimulatedMouse::plug() {
    {
        std::lock_guard order(shared_->observerMu);
        {
            std::lock_guard lock(shared_->mu);
            if (!shared_->mouse.plug()) {
                return;
            }
        }
        if (shared_->stateObserver) {
            shared_->stateObserver();
        }
    }
    notifyWatch(DeviceEvent::Added);
}

std::vector<SimulatedMouse::LoggedReport> SimulatedMouse::featureLog() const {
    std::lock_guard lock(shared_->mu);
    return shared_->mouse.log();
}

void SimulatedMouse::clearLog() {
    std::lock_guard lock(shared_->mu);
    shared_->mouse.clearLog();
}

SimulatedMouse::State SimulatedMouse::state() const {
    std::lock_guard lock(shared_->mu);
    State st;
    // Copies just the inherited values; the queue total is added separately. One report unread on
    // two open read channels counts as 2, and dead channels add 0.
    static_cast<SimulatedMouseState::Values&>(st) = shared_->mouse.values();
    for (const Channel* c : shared_->readers) {
        st.inputsQueued += c->queuedLocked();
    }
    return st;
}

void SimulatedMouse::setFeatureObserver(std::function<void(const LoggedReport&)> observer) {
    // Waits for observer calls in progress, so the previous observer is no longer used after the
    // return.
    std::lock_guard order(shared_->observerMu);
    shared_->featureObserver = std::move(observer);
}

void SimulatedMouse::setStateObserver(std::function<void()> observer) {
    std::lock_guard order(shared_->observerMu);
    shared_->stateObserver = std::move(observer);
}

} // namespace rivelo
