// The mouse on the kernel's own HID and input stacks, run inside the test VM (tests/vm/run.sh).
//
// It creates the mouse through /dev/uhid (the mouse's vendor and product, its two vendor
// collections), first on the USB bus, then on the virtual bus (which hidapi does not list),
// answers every report request the kernel passes on, logs the feature reports it receives and
// runs riveloctl against it:
//   1. `riveloctl devices` finds both channels on the hidraw node with the report lengths of the
//      descriptor below (read from sysfs);
//   2. `riveloctl send` writes the nine reports of `riveloctl reports`, received byte for byte,
//      padded to the feature report length;
//   3. on the USB bus, `riveloctl listen` runs its start-up send, then takes the confirmation
//      (06 00) and a press (05 F9, 05 00) injected here, and the executor's keys are read back
//      from the evdev node of its uinput device; SIGTERM ends it with the exit report.
// Prints one line per check and exits 0 when every check passed.
//
// usage: vm_mouse RIVELOCTL CONFIG
#include "platform/common/reader_thread.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/uhid.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kVendor = 0x18F8;
constexpr std::uint16_t kProduct = 0x0F99;
constexpr std::size_t kInputLength = 17;  // report ID + 16 bytes
constexpr std::size_t kFeatureLength = 9; // report ID + 8 bytes
constexpr auto kDeadline = std::chrono::seconds(30);

// Vendor collection 0xFF00/1 with input reports 5 and 6, vendor collection 0xFF01/1 with feature
// report 7.
const Bytes kDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01,       // Usage Page 0xFF00, Usage 1, Application
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,       //   Logical 0..255, Report Size 8
    0x85, 0x05, 0x09, 0x01, 0x95, 0x10, 0x81, 0x02, //   Report ID 5: 16 bytes, Input
    0x85, 0x06, 0x09, 0x01, 0x95, 0x10, 0x81, 0x02, //   Report ID 6: 16 bytes, Input
    0xC0,                                           // End Collection
    0x06, 0x01, 0xFF, 0x09, 0x01, 0xA1, 0x01,       // Usage Page 0xFF01, Usage 1, Application
    0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08,       //   Logical 0..255, Report Size 8
    0x85, 0x07, 0x09, 0x01, 0x95, 0x08, 0xB1, 0x02, //   Report ID 7: 8 bytes, Feature
    0xC0,                                           // End Collection
};

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("vm: %s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    std::fflush(stdout);
    if (!ok) {
        ++failures;
    }
}

std::string hex(const Bytes& b) {
    std::string s;
    char two[4];
    for (std::size_t i = 0; i < b.size(); ++i) {
        std::snprintf(two, sizeof two, i == 0 ? "%02X" : " %02X", b[i]);
        s += two;
    }
    return s;
}

Bytes padded(Bytes b, std::size_t length) {
    if (b.size() < length) {
        b.resize(length, 0);
    }
    return b;
}

Bytes parseHex(const std::string& line) {
    Bytes b;
    std::istringstream in(line);
    for (std::string word; in >> word;) {
        b.push_back(static_cast<std::uint8_t>(std::stoul(word, nullptr, 16)));
    }
    return b;
}

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The mouse on /dev/uhid. A thread answers the kernel's requests and logs what it receives.
class UhidMouse {
public:
    struct Received {
        std::uint8_t type = 0; // UHID_SET_REPORT or UHID_OUTPUT
        std::uint8_t rtype = 0;
        Bytes data;
    };

    bool create(std::uint16_t bus) {
        fd_ = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
        if (fd_ < 0) {
            std::printf("vm: /dev/uhid: %s\n", std::strerror(errno));
            return false;
        }
        uhid_event ev{};
        ev.type = UHID_CREATE2;
        auto& c = ev.u.create2;
        std::snprintf(reinterpret_cast<char*>(c.name), sizeof c.name, "Test Mouse");
        std::snprintf(reinterpret_cast<char*>(c.phys), sizeof c.phys, "uhid/vm-mouse");
        c.rd_size = static_cast<std::uint16_t>(kDescriptor.size());
        c.bus = bus;
        c.vendor = kVendor;
        c.product = kProduct;
        std::memcpy(c.rd_data, kDescriptor.data(), kDescriptor.size());
        if (!send(ev)) {
            return false;
        }
        rivelo::platform::ReaderLoop loop;
        loop.fd = fd_;
        loop.ready = [this](short) {
            uhid_event got{};
            if (::read(fd_, &got, sizeof got) <= 0) {
                return false;
            }
            handle(got);
            return true;
        };
        return reader_.start(std::move(loop));
    }

    ~UhidMouse() {
        reader_.stop();
        if (fd_ >= 0) {
            uhid_event ev{};
            ev.type = UHID_DESTROY;
            send(ev);
            ::close(fd_);
        }
    }

    bool inject(const Bytes& report) {
        uhid_event ev{};
        ev.type = UHID_INPUT2;
        ev.u.input2.size = static_cast<std::uint16_t>(report.size());
        std::memcpy(ev.u.input2.data, report.data(), report.size());
        return send(ev);
    }

    std::vector<Received> received() const {
        std::lock_guard lock(mu_);
        return log_;
    }

    // Waits until count reports have been received in all.
    bool waitReceived(std::size_t count) {
        std::unique_lock lock(mu_);
        return cv_.wait_for(lock, kDeadline, [&] { return log_.size() >= count; });
    }

private:
    bool send(const uhid_event& ev) {
        if (::write(fd_, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev)) {
            std::printf("vm: uhid write (event %u): %s\n", ev.type, std::strerror(errno));
            return false;
        }
        return true;
    }

    void handle(const uhid_event& ev) {
        uhid_event reply{};
        switch (ev.type) {
        case UHID_SET_REPORT: {
            const auto& r = ev.u.set_report;
            record({UHID_SET_REPORT, r.rtype, Bytes(r.data, r.data + r.size)});
            reply.type = UHID_SET_REPORT_REPLY;
            reply.u.set_report_reply.id = r.id;
            reply.u.set_report_reply.err = 0;
            send(reply);
            break;
        }
        case UHID_GET_REPORT: {
            // The mouse has no report to give back: an error, so the caller does not wait.
            reply.type = UHID_GET_REPORT_REPLY;
            reply.u.get_report_reply.id = ev.u.get_report.id;
            reply.u.get_report_reply.err = EIO;
            send(reply);
            break;
        }
        case UHID_OUTPUT: {
            const auto& o = ev.u.output;
            record({UHID_OUTPUT, o.rtype, Bytes(o.data, o.data + o.size)});
            break;
        }
        default: // UHID_START, UHID_STOP, UHID_OPEN, UHID_CLOSE
            break;
        }
    }

    void record(Received r) {
        {
            std::lock_guard lock(mu_);
            log_.push_back(std::move(r));
        }
        cv_.notify_all();
    }

    int fd_ = -1;
    rivelo::platform::ReaderThread reader_;
    mutable std::mutex mu_;
    std::condition_variable cv_;
    std::vector<Received> log_;
};

// A child process with its standard output on a pipe; standard error goes to the console.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        if (out_ >= 0) {
            ::close(out_);
        }
    }

    // The next line of its output; nothing at its end or after the deadline.
    std::optional<std::string> readLine(Clock::time_point deadline) {
        for (;;) {
            if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
                std::string line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd p{out_, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return std::nullopt;
            }
            char chunk[512];
            const ssize_t n = ::read(out_, chunk, sizeof chunk);
            if (n <= 0) {
                return std::nullopt;
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void signal(int sig) {
        if (pid_ > 0) {
            ::kill(pid_, sig);
        }
    }

    // The exit code (-1 when it did not end normally).
    int wait() {
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) {
            return -1;
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

struct Run {
    int code = -1;
    std::vector<std::string> out;
};

Run run(const std::vector<std::string>& args) {
    Child child(args);
    Run r;
    const auto deadline = Clock::now() + kDeadline;
    while (auto line = child.readLine(deadline)) {
        r.out.push_back(*line);
    }
    r.code = child.wait();
    return r;
}

template <typename Found> auto waitFor(Found found) -> decltype(found()) {
    const auto deadline = Clock::now() + kDeadline;
    for (;;) {
        if (auto r = found(); r || Clock::now() > deadline) {
            return r;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The node in devDir of the class device named prefix... whose file holds text ("/dev/hidraw0").
std::optional<std::string> findNode(const std::string& cls, const std::string& prefix,
                                    const std::string& devDir, const std::string& file,
                                    const std::string& text) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/sys/class/" + cls, ec)) {
        const std::string name = e.path().filename().string();
        const std::string node = devDir + "/" + name;
        if (name.rfind(prefix, 0) == 0 &&
            readFile(e.path() / file).find(text) != std::string::npos &&
            ::access(node.c_str(), F_OK) == 0) {
            return node;
        }
    }
    return std::nullopt;
}

struct Key {
    int code;
    int value;
    bool operator==(const Key&) const = default;
};

std::string keyText(const std::vector<Key>& keys) {
    std::string s;
    for (const Key& k : keys) {
        s += (s.empty() ? "" : " ") + std::to_string(k.code) + (k.value ? "+" : "-");
    }
    return s.empty() ? "(none)" : s;
}

// Key events from an evdev node until count have come or the deadline passed.
std::vector<Key> readKeys(int fd, std::size_t count) {
    std::vector<Key> keys;
    const auto deadline = Clock::now() + kDeadline;
    while (keys.size() < count && Clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) {
            continue;
        }
        input_event ev{};
        while (::read(fd, &ev, sizeof ev) == static_cast<ssize_t>(sizeof ev)) {
            if (ev.type == EV_KEY) {
                keys.push_back({ev.code, ev.value});
            }
        }
    }
    return keys;
}

// The feature reports received from index from on, as the mouse saw them.
std::vector<Bytes> featuresFrom(const UhidMouse& mouse, std::size_t from) {
    std::vector<Bytes> out;
    const auto log = mouse.received();
    for (std::size_t i = from; i < log.size(); ++i) {
        if (log[i].type == UHID_SET_REPORT && log[i].rtype == UHID_FEATURE_REPORT) {
            out.push_back(log[i].data);
        }
    }
    return out;
}

std::string joined(const std::vector<Bytes>& reports) {
    std::string s;
    for (const auto& r : reports) {
        s += "\n      " + hex(r);
    }
    return s;
}

void devicesStep(const std::string& ctl, const std::string& node) {
    const Run devices = run({ctl, "devices"});
    for (const auto& line : devices.out) {
        std::printf("  | %s\n", line.c_str());
    }
    check(devices.code == 0,
          "riveloctl devices exits 0 (exit " + std::to_string(devices.code) + ")");
    bool read = false;
    bool write = false;
    for (const auto& line : devices.out) {
        std::istringstream in(line);
        std::string path, ids, usage, mark1, mark2;
        std::size_t input = 0, feature = 0;
        in >> path >> ids >> usage >> input >> feature >> mark1 >> mark2;
        if (path != node || ids != "18f8:0f99") {
            continue;
        }
        read |= usage == "ff00:0001" && input == kInputLength && mark1 == "read";
        write |= usage == "ff01:0001" && feature == kFeatureLength && mark1 == "write";
    }
    check(read, "read channel 0xFF00/1 on " + node + ", input report length 17");
    check(write, "write channel 0xFF01/1 on " + node + ", feature report length 9");
    check(!devices.out.empty() && devices.out.back() == "mouse: " + node + ", both channels open",
          "the discovery opens both channels");
}

void sendStep(const std::string& ctl, const std::string& config, UhidMouse& mouse) {
    const Run plan = run({ctl, "reports", "--config", config, "--profile", "2"});
    std::vector<Bytes> expected;
    for (const auto& line : plan.out) {
        expected.push_back(padded(parseHex(line), kFeatureLength));
    }
    check(plan.code == 0 && expected.size() == 9, "riveloctl reports gives the nine reports");

    const std::size_t before = mouse.received().size();
    const Run send = run({ctl, "send", "--config", config, "--profile", "2"});
    check(send.code == 0, "riveloctl send exits 0 (exit " + std::to_string(send.code) + ")");
    std::vector<Bytes> printed;
    for (const auto& line : send.out) {
        printed.push_back(padded(parseHex(line), kFeatureLength));
    }
    const auto got = featuresFrom(mouse, before);
    check(printed == expected, "riveloctl send says it wrote the planned reports");
    check(got == expected,
          "the mouse received the nine feature reports byte for byte:" + joined(got) +
              (got == expected ? "" : "\n    expected:" + joined(expected)));
    check(mouse.received().size() == before + got.size(), "nothing but feature reports arrived");
}

void listenStep(const std::string& ctl, const std::string& config, UhidMouse& mouse) {
    const std::size_t before = mouse.received().size();
    Child listen({ctl, "listen", "--config", config, "--profile", "2"});
    const auto ready = listen.readLine(Clock::now() + kDeadline);
    check(
        ready && ready->rfind("listening: ", 0) == 0 && ready->find("uinput") != std::string::npos,
        "riveloctl listen is listening with input through uinput: " + ready.value_or("(nothing)"));
    check(featuresFrom(mouse, before).size() == 9, "its start-up send wrote the nine reports");

    const auto event = waitFor([] {
        return findNode("input", "event", "/dev/input", "device/name", "Rivelo virtual input");
    });
    check(event.has_value(), "the uinput device has an evdev node: " + event.value_or("(none)"));
    if (!event) {
        return;
    }
    const int fd = ::open(event->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    check(fd >= 0, "the evdev node opens");
    if (fd < 0) {
        return;
    }
    auto input = [&](std::uint8_t id, std::uint8_t code) {
        return mouse.inject(padded({id, code}, kInputLength));
    };
    // The confirmation, then button 6 (device number 9, copy in profile 2) pressed and released.
    check(input(6, 0x00), "injected the confirmation 06 00");
    check(input(5, 0xF9) && input(5, 0x00), "injected 05 F9, 05 00");
    const std::vector<Key> copy{{KEY_LEFTCTRL, 1}, {KEY_C, 1}, {KEY_C, 0}, {KEY_LEFTCTRL, 0}};
    const auto keys = readKeys(fd, copy.size());
    check(keys == copy, "the executor typed Ctrl+C: " + keyText(keys));
    ::close(fd);

    const std::size_t beforeExit = mouse.received().size();
    listen.signal(SIGTERM);
    const int code = listen.wait();
    check(code == 0,
          "riveloctl listen ends on SIGTERM with exit 0 (exit " + std::to_string(code) + ")");
    const auto exit = featuresFrom(mouse, beforeExit);
    check(exit.size() == 1 && exit[0].size() == kFeatureLength && exit[0][0] == 0x07 &&
              exit[0][1] == 0x20,
          "its last report is the exit report:" + joined(exit));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: vm_mouse RIVELOCTL CONFIG\n");
        return 2;
    }
    const std::string ctl = argv[1];
    const std::string config = argv[2];
    // The mouse as a USB device, then on the virtual bus (which hidapi does not list).
    for (const std::uint16_t bus : {std::uint16_t{BUS_USB}, std::uint16_t{BUS_VIRTUAL}}) {
        char busText[8];
        std::snprintf(busText, sizeof busText, "%04X", bus);
        std::printf("vm: the mouse on bus 0x%s\n", busText);
        UhidMouse mouse;
        if (!mouse.create(bus)) {
            check(false, "the mouse is created through /dev/uhid");
            break;
        }
        const std::string id = std::string("HID_ID=") + busText + ":000018F8:00000F99";
        const auto node =
            waitFor([&] { return findNode("hidraw", "hidraw", "/dev", "device/uevent", id); });
        check(node.has_value(), "the mouse has a hidraw node: " + node.value_or("(none)"));
        if (!node) {
            break;
        }
        devicesStep(ctl, *node);
        sendStep(ctl, config, mouse);
        if (bus == BUS_USB) {
            listenStep(ctl, config, mouse);
        }
    }
    std::printf("vm: %s\n", failures == 0 ? "every check passed" : "some checks failed");
    return failures == 0 ? 0 : 1;
}
