#pragma once
// What the Wayland sinks share: a connection of their own to the compositor, its globals, the
// seat and the keymap the compositor gives the seat's keyboard, and the key assignment of such a
// keymap read through libxkbcommon. No Qt here: the sinks run on the playing thread.
#include "macro/key_layout.h"
#include "platform/common/reader_thread.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;
struct xkb_keymap;

namespace rivelo::platform {

// The key assignment of a keymap's layout `group` (a key with fewer groups wraps round, as XKB
// does): every key's symbols at the first two levels, as the X11 layout source reads them.
vk::KeyLayout keyLayoutOfKeymap(xkb_keymap* keymap, std::uint32_t group);
// The evdev key that types `keysym` at the first level of `group`; nothing when no key does.
std::optional<int> keyTypingKeysym(xkb_keymap* keymap, std::uint32_t group, std::uint32_t keysym);

// One connection to the compositor named by $WAYLAND_DISPLAY, with its globals listed and the
// first seat bound; the seat's keyboard keymap follows what the compositor sends. Once reading
// (startReading), a thread of its own takes the compositor's events as they come, so that they
// never pile up on the connection between two macros; requests may be sent from any thread.
class WaylandSeat {
public:
    struct Global {
        std::uint32_t name = 0;
        std::string interface;
        std::uint32_t version = 0;
    };

    WaylandSeat() = default;
    ~WaylandSeat();
    WaylandSeat(const WaylandSeat&) = delete;
    WaylandSeat& operator=(const WaylandSeat&) = delete;

    // Connects and reads the globals, the seat's capabilities and, where the seat has a keyboard,
    // its keymap. False with the reason in *error when there is no compositor to talk to.
    bool connect(std::string* error);
    wl_display* display() const { return display_; }
    wl_registry* registry() const { return registry_; }
    wl_seat* seat() const { return seat_; }
    // The global of that interface; nullptr when the compositor does not offer it to this client.
    const Global* global(const char* interface) const;
    // Reads and handles what the compositor sent, without waiting (nothing once reading).
    void takeEvents();
    // Reads the compositor's events on a thread of its own from now on; false when it cannot.
    bool startReading();
    // Ends that thread (before a roundtrip of the caller's own).
    void stopReading() { reader_.stop(); }
    // Sends what is queued; false once the connection is broken.
    bool flush();
    // The compositor ended the connection (a protocol error, say).
    bool broken() const;
    // Events can still be sent; once the connection is broken, false, and the first time
    // "rivelo: <what> closed ...'s connection; host-played keys and buttons go nowhere" on stderr
    // (`closedBy`: who closed it and what, "the compositor closed the virtual keyboard").
    bool usable(const char* closedBy);

    // The last keymap the compositor gave the seat's keyboard: its text (empty when it gave none:
    // a seat without a keyboard), the layout group in effect, and how many keymaps came.
    struct Keymap {
        std::string text;
        std::uint32_t group = 0;
        unsigned count = 0;
    };
    Keymap keymap() const;
    unsigned keymapCount() const;

    // For the listeners.
    void onGlobal(std::uint32_t name, const char* interface, std::uint32_t version);
    void onCapabilities(std::uint32_t caps);
    void onKeymap(std::uint32_t format, int fd, std::uint32_t size);
    void onGroup(std::uint32_t group);

private:
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    std::vector<Global> globals_;
    mutable std::mutex mu_; // the keymap, written by the reading thread
    Keymap keymap_;
    bool saidBroken_ = false;
    ReaderThread reader_;
};

// Milliseconds of the monotonic clock, the time stamp of the events sent.
std::uint32_t waylandEventTime();

} // namespace rivelo::platform
