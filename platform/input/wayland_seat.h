#pragma once
// What the Wayland sinks share: a connection of their own to the compositor, its globals, the
// seat and the keymap the compositor gives the seat's keyboard, and the key assignment of such a
// keymap read through libxkbcommon. No Qt here: the sinks run on the playing thread.
#include "macro/key_layout.h"

#include <cstdint>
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
// first seat bound; the seat's keyboard keymap follows what the compositor sends.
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
    // Reads and handles what the compositor sent, without waiting.
    void takeEvents();
    // Sends what is queued; false once the connection is broken.
    bool flush();
    // The compositor ended the connection (a protocol error, say).
    bool broken() const;

    // The text of the last keymap the compositor gave the seat's keyboard (empty when it gave
    // none: a seat without a keyboard), the layout group in effect, and how many keymaps came.
    const std::string& keymapText() const { return keymapText_; }
    std::uint32_t group() const { return group_; }
    unsigned keymapCount() const { return keymapCount_; }

    // For the listeners.
    void onGlobal(std::uint32_t name, const char* interface, std::uint32_t version);
    void onCapabilities(std::uint32_t caps);
    void onKeymap(std::uint32_t format, int fd, std::uint32_t size);
    void onGroup(std::uint32_t group) { group_ = group; }

private:
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    wl_keyboard* keyboard_ = nullptr;
    std::vector<Global> globals_;
    std::string keymapText_;
    std::uint32_t group_ = 0;
    unsigned keymapCount_ = 0;
};

// Milliseconds of the monotonic clock, the time stamp of the events sent.
std::uint32_t waylandEventTime();

} // namespace rivelo::platform
