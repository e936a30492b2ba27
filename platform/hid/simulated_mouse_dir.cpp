/*
 * Connects a simulated mouse to a folder: its feature reports go out to a log and commands come in
 * through a FIFO. The constructor opens the log and sets an observer on the mouse that writes each
 * report; then, if control is wanted, it makes the FIFO and starts a reader that cuts the input
 * into lines for applyControlLine. A step that fails stores its message in error_ and leaves the
 * earlier steps in force, so the log can work while the control does not. The destructor ends the
 * reader before it detaches the observer and closes the log.
 */
#include "platform/hid/simulated_mouse_dir.h"

#include "device/report_encoder.h"
#include "platform/common/reader_thread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace rivelo {
namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// "N" with 1 <= N <= 7, nothing else.
int buttonNumber(std::string_view s) {
    // 0 can stand for a failed parse because the buttons start at 1. After trimming, " 3" gives 3,
    // while "0", "8" and "12" give 0.
    s = trim(s);
    if (s.size() != 1 || s[0] < '1' || s[0] > '7') {
        return 0;
    }
    return s[0] - '0';
}

bool writeAll(int fd, const std::string& text) {
    // write may take only part of the text, so the loop goes on from what is done. An error other
    // than an interruption gives up, possibly with part of the line written.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::optional<std::string> simulatedMouseOption(std::string_view arg) {
    constexpr std::string_view kOption = "--simulated-mouse";
    if (arg == kOption) {
        return std::string();
    }
    // The size test asks for at least one character after the '=', so "--simulated-mouse=" gives
    // nothing, not an empty folder.
    if (arg.size() > kOption.size() + 1 && arg.substr(0, kOption.size()) == kOption &&
        arg[kOption.size()] == '=') {
        return std::string(arg.substr(kOption.size() + 1));
    }
    return std::nullopt;
}

// The control FIFO, read on its own thread. The FIFO is opened for reading and writing so that
// opening never blocks and writers coming and going never give end of file.
struct SimulatedMouseDir::Control {
    int fifo = -1;
    std::string pending; // the start of a line not yet ended
    platform::ReaderThread reader;

    ~Control() {
        // The reader uses the FIFO's descriptor, so it has to stop before the descriptor is
        // closed.
        reader.stop();
        if (fifo >= 0) {
            ::close(fifo);
        }
    }

    // Reads what the FIFO holds and applies every whole line; false when it can no longer be read.
    bool read(SimulatedMouse& mouse) {
        char buf[512];
        const ssize_t n = ::read(fifo, buf, sizeof buf);
        if (n < 0) {
            return errno == EINTR || errno == EAGAIN;
        }
        // A read can end in the middle of a line: "pre" and then "ss 3\n" are joined here and
        // applied once, as "press 3".
        pending.append(buf, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (!trim(line).empty() && !applyControlLine(mouse, line)) {
                std::fprintf(stderr, "simulated mouse: unknown control line: %s\n", line.c_str());
            }
        }
        // Measured after the whole lines were taken out, so only an unfinished rest counts; this
        // bounds the memory used by a writer that sends no newline.
        if (pending.size() > 4096) {
            pending.clear(); // no line is that long
        }
        return true;
    }
};

bool SimulatedMouseDir::applyControlLine(SimulatedMouse& mouse, std::string_view line) {
    line = trim(line);
    if (line == "unplug") {
        mouse.unplug();
        return true;
    }
    if (line == "plug") {
        mouse.plug();
        return true;
    }
    // The blank is part of the verb, so "press3" and a bare "press" match neither and give false.
    for (std::string_view verb : {std::string_view("press "), std::string_view("release ")}) {
        if (line.substr(0, verb.size()) == verb) {
            const int button = buttonNumber(line.substr(verb.size()));
            if (button == 0) {
                return false;
            }
            if (verb[0] == 'p') {
                mouse.press(button);
            } else {
                mouse.release(button);
            }
            return true;
        }
    }
    return false;
}

SimulatedMouseDir::SimulatedMouseDir(SimulatedMouse& mouse, std::string dir, bool withControl)
    : mouse_(mouse), dir_(std::move(dir)) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) {
        error_ = dir_ + ": " + ec.message();
        return;
    }
    logFd_ =
        ::open(logPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (logFd_ < 0) {
        error_ = logPath() + ": " + std::strerror(errno);
        return;
    }
    // The observer keeps the descriptor's number, so the log must stay open for as long as the
    // observer is set.
    const int fd = logFd_;
    mouse_.setFeatureObserver([fd](const SimulatedMouse::LoggedReport& r) {
        // One write per line: with O_APPEND the lines of concurrent writers never interleave.
        writeAll(fd, toHex(r.bytes.data(), r.bytes.size()) + "\n");
    });
    if (!withControl) {
        return;
    }

    const std::string control = controlPath();
    struct stat st {};
    // lstat does not follow links, so a symbolic link with this name is refused even if it points
    // to a FIFO. A FIFO that exists is used again.
    if (::lstat(control.c_str(), &st) == 0) {
        if (!S_ISFIFO(st.st_mode)) {
            error_ = control + ": exists and is not a FIFO";
            return;
        }
    } else if (::mkfifo(control.c_str(), 0600) != 0) {
        error_ = control + ": " + std::strerror(errno);
        return;
    }
    auto c = std::make_unique<Control>();
    c->fifo = ::open(control.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (c->fifo < 0) {
        error_ = control + ": " + std::strerror(errno);
        return;
    }
    platform::ReaderLoop loop;
    loop.fd = c->fifo;
    // The raw pointer stays good when c is moved into control_, since the Control itself does not
    // move.
    loop.ready = [raw = c.get(), &mouse](short) { return raw->read(mouse); };
    if (!c->reader.start(std::move(loop))) {
        error_ = control + ": no thread to read it";
        return;
    }
    control_ = std::move(c);
}

SimulatedMouseDir::~SimulatedMouseDir() {
    control_.reset();
    if (logFd_ >= 0) {
        mouse_.setFeatureObserver(nullptr);
        ::close(logFd_);
    }
}

} // namespace rivelo
