/*
 * Plays keys and buttons through a portal session that is asked for by the first press.
 * readyOrAsk() moves the state from Unasked to Asking, answered() settles it, and closed() takes a
 * running session back to Unasked. Presses go out only in Ready and are recorded, so that a
 * release goes out only for a recorded press and with the same code. mu_ guards the state and the
 * records; the listener, the layout callback, the token file and the portal's start() are used
 * without it.
 */
#include "platform/input/portal_input_sink.h"

#include "macro/vk_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace rivelo::platform {

// The switch has no default, so a compiler can warn when a new state lacks a name; the last return
// serves values outside the enum.
const char* portalStateName(PortalState state) {
    switch (state) {
    case PortalState::Unasked:
        return "not asked yet";
    case PortalState::Asking:
        return "asking";
    case PortalState::Ready:
        return "allowed";
    case PortalState::Refused:
        return "refused";
    case PortalState::Failed:
        return "failed";
    }
    return "?";
}

namespace {

int buttonCode(MouseButton button) {
    return button == MouseButton::Left    ? BTN_LEFT
           : button == MouseButton::Right ? BTN_RIGHT
                                          : BTN_MIDDLE;
}

// A token as the portal hands it out: printable ASCII, no spaces.
bool plausibleToken(const std::string& token) {
    return !token.empty() && token.size() <= PortalInputSink::kMaxTokenBytes &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace

PortalInputSink::PortalInputSink(std::unique_ptr<RemoteDesktopPortal> portal, FileStore& store,
                                 std::string tokenPath, Layout layout, Listener listener)
    : portal_(std::move(portal)), store_(store), tokenPath_(std::move(tokenPath)),
      layout_(std::move(layout)), listener_(std::move(listener)) {
    portal_->onClosed([this] { closed(); });
}

// The releases need the session, so they go out before it is closed.
PortalInputSink::~PortalInputSink() {
    releaseAll();
    portal_->close();
}

PortalState PortalInputSink::state() const {
    std::lock_guard lock(mu_);
    return state_;
}

void PortalInputSink::tell(PortalState state, const std::string& detail) const {
    if (listener_) {
        listener_(state, detail);
    }
}

// Setting Asking under the lock lets just one caller start the portal. The lock is dropped before
// start(), because an answer given at once runs answered() on this thread, which takes mu_ again.
// Even then the press that asked gets false and is dropped.
bool PortalInputSink::readyOrAsk() {
    unsigned asking = 0;
    {
        std::lock_guard lock(mu_);
        if (state_ != PortalState::Unasked) {
            return state_ == PortalState::Ready;
        }
        state_ = PortalState::Asking;
        asking = ++asking_;
    }
    tell(PortalState::Asking, {});
    // The answer may come at once (before start() returns) or much later on the portal's thread.
    portal_->start(loadToken(),
                   [this, asking](const RemoteDesktopPortal::Answer& a) { answered(asking, a); });
    return false;
}

void PortalInputSink::answered(unsigned asking, const RemoteDesktopPortal::Answer& answer) {
    PortalState now = PortalState::Failed;
    switch (answer.outcome) {
    case RemoteDesktopPortal::Outcome::Granted:
        now = PortalState::Ready;
        break;
    case RemoteDesktopPortal::Outcome::Refused:
        now = PortalState::Refused;
        break;
    case RemoteDesktopPortal::Outcome::Failed:
        now = PortalState::Failed;
        break;
    }
    {
        std::lock_guard lock(mu_);
        // Example: asking 1 was granted, the session closed, and a press began asking 2. A late
        // answer numbered 1 no longer matches and is dropped, as is a second answer to an asking
        // already settled.
        if (asking != asking_ || state_ != PortalState::Asking) {
            return;
        }
        state_ = now;
    }
    // The token offered was spent by this start: the new one replaces it (none: nothing to offer
    // next time). A refusal leaves the file as it was.
    if (answer.outcome == RemoteDesktopPortal::Outcome::Granted) {
        saveToken(answer.restoreToken);
    }
    tell(now, answer.error);
}

void PortalInputSink::closed() {
    {
        std::lock_guard lock(mu_);
        // While asking, the outcome is left to answered(); a refusal or failure stays remembered.
        if (state_ != PortalState::Ready) {
            return;
        }
        // The desktop let go of what was pressed with the session.
        pressedKeys_.clear();
        pressedButtons_.clear();
        state_ = PortalState::Unasked;
    }
    tell(PortalState::Unasked, "the desktop ended the session");
}

void PortalInputSink::key(std::uint8_t vk, bool down) {
    if (!down) {
        // A release never asks the portal, and its record goes even when no session is there to
        // send it to.
        std::lock_guard lock(mu_);
        const auto it = pressedKeys_.find(vk);
        if (it == pressedKeys_.end()) {
            return; // its press never went out
        }
        const int code = it->second;
        pressedKeys_.erase(it);
        if (state_ == PortalState::Ready) {
            portal_->keyboardKeycode(code, false);
        }
        return;
    }
    if (!readyOrAsk()) {
        return;
    }
    std::optional<int> place = layout_ ? layout_().key(vk) : vk::KeyLayout::usPlaces().key(vk);
    const int code = place ? *place : vk::keyRow(vk).evdev;
    if (code < 0) {
        return;
    }
    // The lock was free while the layout was asked, so the session may have ended since
    // readyOrAsk().
    std::lock_guard lock(mu_);
    if (state_ != PortalState::Ready) {
        return;
    }
    // emplace() keeps an existing entry. If a key held as code 30 is pressed again when the layout
    // gives 16, 30 is sent again, and the one release for 30 lets go of it.
    portal_->keyboardKeycode(pressedKeys_.emplace(vk, code).first->second, true);
}

void PortalInputSink::mouseButton(MouseButton button, bool down) {
    const int code = buttonCode(button);
    if (!down) {
        std::lock_guard lock(mu_);
        // erase() returns 0 for a button that is not recorded as pressed, and its release is then
        // dropped.
        if (pressedButtons_.erase(code) != 0 && state_ == PortalState::Ready) {
            portal_->pointerButton(code, false);
        }
        return;
    }
    if (!readyOrAsk()) {
        return;
    }
    std::lock_guard lock(mu_);
    if (state_ != PortalState::Ready) {
        return;
    }
    pressedButtons_.insert(code);
    portal_->pointerButton(code, true);
}

void PortalInputSink::releaseAll() {
    std::lock_guard lock(mu_);
    if (state_ == PortalState::Ready) {
        for (const auto& [vk, code] : pressedKeys_) {
            portal_->keyboardKeycode(code, false);
        }
        for (const int code : pressedButtons_) {
            portal_->pointerButton(code, false);
        }
    }
    // Cleared in every state, so a later release of the same key or button sends nothing.
    pressedKeys_.clear();
    pressedButtons_.clear();
}

std::string PortalInputSink::loadToken() {
    // The two extra bytes leave room for a line ending after a token of full length: 4096 + 2 =
    // 4098.
    const ReadResult r = store_.read(tokenPath_, kMaxTokenBytes + 2);
    if (!r.ok()) {
        return {};
    }
    std::string token = r.bytes;
    while (!token.empty() && (token.back() == '\n' || token.back() == '\r')) {
        token.pop_back();
    }
    return plausibleToken(token) ? token : std::string();
}

void PortalInputSink::saveToken(const std::string& token) {
    // A token that does not pass the check is stored as an empty file, which loadToken() reads
    // back as no token.
    const std::string bytes = plausibleToken(token) ? token + "\n" : std::string();
    // The file is the user's alone: made 0600 before anything is written, and made so again when
    // an older one was not (the store keeps the permissions of the file it replaces).
    const int fd = ::open(tokenPath_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
    // A failed write is only reported: the session that was just granted goes on.
    if (const WriteResult w = store_.replace(tokenPath_, bytes); !w) {
        std::fprintf(stderr, "rivelo: cannot keep the remote desktop's restore token: %s\n",
                     w.error.c_str());
    }
}

} // namespace rivelo::platform
