/*
 * Connects to the Wayland compositor, lists its globals and follows the keymap and group of the
 * first seat's keyboard. connect() sets off a chain in which each handler sends the request whose
 * reply the next one handles: globals, seat capabilities, keymap. Later events come in through the
 * loop begun by startReading(), or through takeEvents() while that is not running. mu_ guards the
 * stored keymap, which the handlers write and the sinks copy. Two helpers turn a compiled keymap
 * into key places, and all key codes leaving here are evdev codes.
 */
#include "platform/input/wayland_seat.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>

namespace rivelo::platform {
namespace {

// The seat's version asked for: 5 has the keyboard's release request.
constexpr std::uint32_t kSeatVersion = 5;
// X keycodes (and so xkbcommon's) are the kernel key codes plus 8.
constexpr std::uint32_t kEvdevOffset = 8;

// A level may carry several keysyms, of which only the first counts. 0 is xkbcommon's value for no
// symbol.
std::uint32_t firstSym(xkb_keymap* keymap, xkb_keycode_t kc, xkb_layout_index_t group,
                       xkb_level_index_t level) {
    const xkb_keysym_t* syms = nullptr;
    if (xkb_keymap_key_get_syms_by_level(keymap, kc, group, level, &syms) > 0 && syms != nullptr) {
        return syms[0];
    }
    return 0;
}

void registryGlobal(void* data, wl_registry*, std::uint32_t name, const char* interface,
                    std::uint32_t version) {
    static_cast<WaylandSeat*>(data)->onGlobal(name, interface, version);
}
// The empty handlers are needed: libwayland aborts the program when an event arrives whose
// listener entry is null.
void registryGlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener{&registryGlobal, &registryGlobalRemove};

void seatCapabilities(void* data, wl_seat*, std::uint32_t caps) {
    static_cast<WaylandSeat*>(data)->onCapabilities(caps);
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener{&seatCapabilities, &seatName};

void keyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    static_cast<WaylandSeat*>(data)->onKeymap(format, fd, size);
}
void keyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void keyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void keyboardKey(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void keyboardModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uint32_t, std::uint32_t group) {
    static_cast<WaylandSeat*>(data)->onGroup(group);
}
void keyboardRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener{&keyboardKeymap, &keyboardEnter,     &keyboardLeave,
                                             &keyboardKey,    &keyboardModifiers, &keyboardRepeat};

} // namespace

vk::KeyLayout keyLayoutOfKeymap(xkb_keymap* keymap, std::uint32_t group) {
    std::vector<vk::LayoutKey> keys;
    // Starting at 8 or above keeps kc - kEvdevOffset from wrapping below zero. The upper bound of
    // 255 makes 247 the highest evdev code.
    const xkb_keycode_t lo = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap), kEvdevOffset);
    const xkb_keycode_t hi = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (xkb_keycode_t kc = lo; kc <= hi; ++kc) {
        const int evdev = static_cast<int>(kc - kEvdevOffset);
        const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(keymap, kc);
        if (groups == 0) {
            keys.push_back({evdev, 0, 0}); // a key without symbols still records
            continue;
        }
        // Keys may have fewer groups than the keymap, so the group wraps: group 1 on a key with a
        // single group becomes 1 % 1 = 0.
        const xkb_layout_index_t g = group % groups;
        // Level 1 is usually the symbol with Shift; a key with one level gets 0.
        const std::uint32_t sym1 =
            xkb_keymap_num_levels_for_key(keymap, kc, g) > 1 ? firstSym(keymap, kc, g, 1) : 0;
        keys.push_back({evdev, firstSym(keymap, kc, g, 0), sym1});
    }
    return vk::KeyLayout(keys);
}

// Looks at level 0 only, since the key is to be played without modifiers; the lowest keycode wins.
// On a US keymap keysym 0x61 (a) is found at keycode 38, which gives 30, KEY_A. Callers must not
// pass 0, as it would match a key whose level 0 is empty.
std::optional<int> keyTypingKeysym(xkb_keymap* keymap, std::uint32_t group, std::uint32_t keysym) {
    const xkb_keycode_t lo = std::max<xkb_keycode_t>(xkb_keymap_min_keycode(keymap), kEvdevOffset);
    const xkb_keycode_t hi = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
    for (xkb_keycode_t kc = lo; kc <= hi; ++kc) {
        const xkb_layout_index_t groups = xkb_keymap_num_layouts_for_key(keymap, kc);
        if (groups != 0 && firstSym(keymap, kc, group % groups, 0) == keysym) {
            return static_cast<int>(kc - kEvdevOffset);
        }
    }
    return std::nullopt;
}

// Milliseconds of the monotonic clock: 5 s and 250000000 ns give 5250. The cast keeps the low 32
// bits, so the value starts again from 0 after about 49.7 days.
std::uint32_t waylandEventTime() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

WaylandSeat::~WaylandSeat() {
    // The reader uses the display, so it stops before anything is destroyed; the objects go before
    // the connection they belong to.
    reader_.stop();
    if (keyboard_ != nullptr) {
        // release tells the compositor as well, but sending it on a keyboard bound at an older
        // version would be a protocol error. destroy only frees the client's side.
        if (wl_keyboard_get_version(keyboard_) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
            wl_keyboard_release(keyboard_);
        } else {
            wl_keyboard_destroy(keyboard_);
        }
    }
    if (seat_ != nullptr) {
        wl_seat_destroy(seat_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    if (display_ != nullptr) {
        wl_display_disconnect(display_);
    }
}

bool WaylandSeat::connect(std::string* error) {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) {
        if (error != nullptr) {
            *error = std::string("no Wayland compositor to connect to: ") + std::strerror(errno);
        }
        return false;
    }
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &kRegistryListener, this);
    // The globals; then the seat's capabilities; then the keyboard's keymap.
    for (int i = 0; i < 3; ++i) {
        // The handlers run inside the round trip, on this thread. After a failure the destructor
        // frees what was already made.
        if (wl_display_roundtrip(display_) < 0) {
            if (error != nullptr) {
                *error = "the Wayland compositor closed the connection";
            }
            return false;
        }
    }
    return true;
}

// The result points into globals_, which onGlobal() may extend when more events are handled, so it
// is meant for use right away.
const WaylandSeat::Global* WaylandSeat::global(const char* interface) const {
    for (const auto& g : globals_) {
        if (g.interface == interface) {
            return &g;
        }
    }
    return nullptr;
}

void WaylandSeat::onGlobal(std::uint32_t name, const char* interface, std::uint32_t version) {
    globals_.push_back({name, interface, version});
    // Only the first seat is followed. The version bound may not exceed the one the compositor
    // announced, hence the min().
    if (seat_ == nullptr && std::strcmp(interface, wl_seat_interface.name) == 0) {
        seat_ = static_cast<wl_seat*>(
            wl_registry_bind(registry_, name, &wl_seat_interface, std::min(version, kSeatVersion)));
        wl_seat_add_listener(seat_, &kSeatListener, this);
    }
}

void WaylandSeat::onCapabilities(std::uint32_t caps) {
    // Capabilities can be announced again, and a keyboard already held is kept.
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && keyboard_ == nullptr) {
        keyboard_ = wl_seat_get_keyboard(seat_);
        wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
    }
}

void WaylandSeat::onKeymap(std::uint32_t format, int fd, std::uint32_t size) {
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The text ends with its NUL.
            const auto* chars = static_cast<const char*>(text);
            // strnlen() stops at the mapping's end even when no NUL is found, and the copy
            // outlives the munmap().
            std::string copy(chars, strnlen(chars, size));
            munmap(text, size);
            std::lock_guard lock(mu_);
            keymap_.text = std::move(copy);
            // Counts each keymap received, even one with the same text, so a user can tell from
            // the number alone that it should compile anew.
            ++keymap_.count;
        }
    }
    // The descriptor belongs to the client once the event arrives, so it is closed also when the
    // format is not taken or the mapping fails.
    close(fd);
}

void WaylandSeat::onGroup(std::uint32_t group) {
    std::lock_guard lock(mu_);
    keymap_.group = group;
}

// Text, count and group are copied under one lock, so they belong together.
WaylandSeat::Keymap WaylandSeat::keymap() const {
    std::lock_guard lock(mu_);
    return keymap_;
}

unsigned WaylandSeat::keymapCount() const {
    std::lock_guard lock(mu_);
    return keymap_.count;
}

void WaylandSeat::takeEvents() {
    if (reader_.running()) {
        return;
    }
    // prepare_read() fails while events already read are still queued; these are handled first.
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            return; // the connection is broken
        }
    }
    pollfd pfd{wl_display_get_fd(display_), POLLIN, 0};
    // The timeout of 0 keeps this from waiting. A prepared read must be ended by either reading or
    // cancelling, or other readers of the display would block.
    if (poll(&pfd, 1, 0) > 0 && (pfd.revents & POLLIN) != 0) {
        wl_display_read_events(display_);
    } else {
        wl_display_cancel_read(display_);
    }
    wl_display_dispatch_pending(display_);
}

bool WaylandSeat::startReading() {
    ReaderLoop loop;
    loop.fd = wl_display_get_fd(display_);
    // Same preparation as in takeEvents(): ready or cancelWait then ends the prepared read.
    loop.beforeWait = [this] {
        while (wl_display_prepare_read(display_) != 0) {
            if (wl_display_dispatch_pending(display_) < 0) {
                return false;
            }
        }
        return true;
    };
    loop.ready = [this](short) {
        // Readable or hung up: either way read_events ends the prepared read.
        return wl_display_read_events(display_) >= 0 &&
               wl_display_dispatch_pending(display_) >= 0; // false: the compositor went away
    };
    loop.cancelWait = [this] { wl_display_cancel_read(display_); };
    return reader_.start(std::move(loop));
}

bool WaylandSeat::flush() {
    // EAGAIN means the socket is full for now: the rest stays in libwayland's buffer for a later
    // flush and counts as no failure.
    return wl_display_flush(display_) >= 0 || errno == EAGAIN;
}

bool WaylandSeat::broken() const {
    // A display error is final: libwayland never clears it, so only a new connection would help.
    return wl_display_get_error(display_) != 0;
}

// closedBy is the start of the sentence printed: "KWin closed the fake input" becomes "KWin closed
// the fake input's connection; ...".
bool WaylandSeat::usable(const char* closedBy) {
    if (!broken()) {
        return true;
    }
    if (!saidBroken_) {
        saidBroken_ = true;
        std::fprintf(stderr, "rivelo: %s's connection; host-played keys and buttons go nowhere\n",
                     closedBy);
    }
    return false;
}

} // namespace rivelo::platform
