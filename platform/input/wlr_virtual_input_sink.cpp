/*
 * Types macro keys and buttons by sending requests over one Wayland connection and mirroring each
 * key in an xkb_state, whose modifiers it reports to the compositor. open() connects, creates the
 * devices, uploads a keymap and checks with a roundtrip that the compositor accepted them, and
 * only then starts the reading thread. After that, key() turns a virtual key into an evdev code
 * through the uploaded keymap's layout, sends it and flushes. The keymap, the layout and the set
 * of held keys belong together, so the keymap is replaced only while no key is held. Impl::mu
 * serialises key(), mouseButton() and the final release.
 */
#include "platform/input/wlr_virtual_input_sink.h"

#include "macro/vk_table.h"
#include "platform/input/wayland_seat.h"

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <bitset>
#include <cstdio>
#include <mutex>

namespace rivelo::platform {
namespace {

// XKB keycodes are evdev codes plus 8: evdev 30 is keycode 38. Requests to the compositor carry
// the evdev code, calls on the xkb_state the keycode.
constexpr std::uint32_t kEvdevOffset = 8;

int buttonCode(MouseButton button) {
    return button == MouseButton::Left    ? BTN_LEFT
           : button == MouseButton::Right ? BTN_RIGHT
                                          : BTN_MIDDLE;
}

} // namespace

// Owns the protocol and xkb objects. open() can give up at several points, so a pointer here may
// still be null when the destructor runs. The methods take no lock themselves: once the sink
// exists, its public methods hold mu around them.
struct WlrVirtualInputSink::Impl {
    WaylandSeat wl;
    zwp_virtual_keyboard_manager_v1* keyboardManager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    zwlr_virtual_pointer_manager_v1* pointerManager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    std::string uploaded;     // the keymap text the virtual keyboard carries
    unsigned keymapsSeen = 0; // the seat's keymaps taken into account
    std::uint32_t group = 0;
    vk::KeyLayout layout = vk::KeyLayout::usPlaces();
    std::uint32_t mods[4] = {0, 0, 0, 0};
    std::bitset<256> pressed; // evdev keys held
    std::bitset<3> buttons;   // mouse buttons held
    std::bitset<256> warned;
    std::mutex mu;

    // The connection outlives this body because wl is a member, so the destroy requests can still
    // be sent and answered.
    ~Impl() {
        wl.stopReading(); // the roundtrip below reads the connection here
        if (keyboard != nullptr) {
            zwp_virtual_keyboard_v1_destroy(keyboard);
        }
        if (pointer != nullptr) {
            zwlr_virtual_pointer_v1_destroy(pointer);
        }
        if (pointerManager != nullptr) {
            zwlr_virtual_pointer_manager_v1_destroy(pointerManager);
        }
        if (keyboardManager != nullptr) {
            zwp_virtual_keyboard_manager_v1_destroy(keyboardManager);
        }
        if (wl.display() != nullptr) {
            wl_display_roundtrip(wl.display()); // the releases delivered before the end
        }
        if (state != nullptr) {
            xkb_state_unref(state);
        }
        if (keymap != nullptr) {
            xkb_keymap_unref(keymap);
        }
        if (context != nullptr) {
            xkb_context_unref(context);
        }
    }

    // Takes `text` as the virtual keyboard's keymap (compiled, then uploaded as the compositor
    // will read it). False when it does not compile.
    bool useKeymap(const std::string& text, std::uint32_t newGroup) {
        xkb_keymap* km = xkb_keymap_new_from_string(
            context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (km == nullptr) {
            return false;
        }
        return install(km, newGroup);
    }

    // Takes over the caller's reference to km: kept on success, dropped on failure. Both failure
    // returns come before the old keymap and state are touched, so those stay in use.
    bool install(xkb_keymap* km, std::uint32_t newGroup) {
        char* serialized = xkb_keymap_get_as_string(km, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (serialized == nullptr) {
            xkb_keymap_unref(km);
            return false;
        }
        const std::string text(serialized);
        std::free(serialized);
        const int fd = memfd_create("rivelo-keymap", MFD_CLOEXEC);
        // The terminating NUL is part of the size, as readers map the text as a C string: 10
        // characters give 11 bytes. A short write counts as failure, so that no truncated keymap
        // is uploaded.
        const auto size = text.size() + 1;
        if (fd < 0 || write(fd, text.c_str(), size) != static_cast<ssize_t>(size)) {
            if (fd >= 0) {
                close(fd);
            }
            xkb_keymap_unref(km);
            return false;
        }
        zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                       static_cast<std::uint32_t>(size));
        // libwayland duplicated the descriptor when it queued the request, so this one can be
        // closed before the flush.
        close(fd);
        if (state != nullptr) {
            xkb_state_unref(state);
        }
        if (keymap != nullptr) {
            xkb_keymap_unref(keymap);
        }
        keymap = km;
        state = xkb_state_new(keymap);
        // Wraps a group the keymap lacks: group 3 of 2 layouts becomes 1. The lower bound of 1
        // keeps the modulo from dividing by zero.
        group = newGroup % std::max<xkb_layout_index_t>(xkb_keymap_num_layouts(keymap), 1);
        // The group goes in as the locked layout, so it stays in effect without any key held.
        xkb_state_update_mask(state, 0, 0, 0, 0, 0, group);
        layout = keyLayoutOfKeymap(keymap, group);
        uploaded = text;
        pressed.reset();
        // Forced, because the compositor has to learn the group and modifiers for the new keymap
        // even when the four values equal the last ones sent.
        sendModifiers(true);
        return true;
    }

    // A keymap the compositor gave the seat since the last key: the session's layout changed
    // (or the seat's keyboard is now this one, whose keymap is the one uploaded).
    void followSeat() {
        wl.takeEvents();
        // keymapsSeen stays unchanged on this return, so a keymap that came while a key was held
        // is picked up by a later press. Holding it back also lets a release resolve to the same
        // code as its press.
        if (wl.keymapCount() == keymapsSeen || pressed.any()) {
            return; // a new keymap waits until no key is held
        }
        const WaylandSeat::Keymap seat = wl.keymap();
        // The count comes from the same copy as the text. A keymap arriving after the copy raises
        // the count again and is noticed at the next press.
        keymapsSeen = seat.count;
        if (!seat.text.empty() && seat.text != uploaded) {
            useKeymap(seat.text, seat.group);
        }
    }

    // Reports the modifiers when one of the four values differs from the last report, or when
    // forced. Pressing Shift turns the depressed mask from 0 to 1 and is reported; pressing a
    // letter changes nothing and is not.
    void sendModifiers(bool always) {
        const std::uint32_t now[4] = {
            xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
            xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
            xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
            xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE)};
        if (always || now[0] != mods[0] || now[1] != mods[1] || now[2] != mods[2] ||
            now[3] != mods[3]) {
            for (int i = 0; i < 4; ++i) {
                mods[i] = now[i];
            }
            zwp_virtual_keyboard_v1_modifiers(keyboard, now[0], now[1], now[2], now[3]);
        }
    }

    // evdev must lie in 0..255, the range of the pressed set; key() checks this and releaseAll()
    // takes its codes from the set itself. The state is updated before sendModifiers(), which
    // reads the modifiers from it.
    void sendKey(int evdev, bool down) {
        const auto kc = static_cast<xkb_keycode_t>(evdev) + kEvdevOffset;
        zwp_virtual_keyboard_v1_key(keyboard, waylandEventTime(), static_cast<std::uint32_t>(evdev),
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                         : WL_KEYBOARD_KEY_STATE_RELEASED);
        xkb_state_update_key(state, kc, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        pressed.set(static_cast<std::size_t>(evdev), down);
        sendModifiers(false);
    }

    // Needs a pointer, which both callers check for. The frame request closes the group of pointer
    // events, so each button change stands as a group of its own.
    void sendButton(MouseButton button, bool down) {
        zwlr_virtual_pointer_v1_button(
            pointer, waylandEventTime(), static_cast<std::uint32_t>(buttonCode(button)),
            down ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
        buttons.set(static_cast<std::size_t>(button), down);
    }

    // Goes by rising evdev code, so left Ctrl (29) is released before C (46). sendKey() clears
    // just the bit being visited, which leaves the rest of the walk intact.
    void releaseAll() {
        for (std::size_t k = 0; k < pressed.size(); ++k) {
            if (pressed.test(k)) {
                sendKey(static_cast<int>(k), false);
            }
        }
        if (pointer != nullptr) {
            for (const MouseButton b :
                 {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
                if (buttons.test(static_cast<std::size_t>(b))) {
                    sendButton(b, false);
                }
            }
        }
        wl.flush();
    }

    // Events go nowhere once the compositor has closed the connection: said once.
    bool usable() { return wl.usable("the compositor closed the virtual keyboard"); }
};

WlrVirtualInputSink::WlrVirtualInputSink(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}

WlrVirtualInputSink::~WlrVirtualInputSink() {
    // The guard unlocks at the end of this body, before d_ and the mutex in it are destroyed.
    std::lock_guard lock(d_->mu);
    if (!d_->wl.broken()) {
        d_->releaseAll();
    }
}

std::unique_ptr<WlrVirtualInputSink> WlrVirtualInputSink::open(std::string* error, Layout) {
    auto d = std::make_unique<Impl>();
    if (!d->wl.connect(error)) {
        return nullptr;
    }
    const auto* keyboards = d->wl.global(zwp_virtual_keyboard_manager_v1_interface.name);
    if (keyboards == nullptr || d->wl.seat() == nullptr) {
        if (error != nullptr) {
            *error = "the compositor offers no virtual keyboard (zwp_virtual_keyboard_manager_v1)";
        }
        return nullptr;
    }
    d->keyboardManager = static_cast<zwp_virtual_keyboard_manager_v1*>(wl_registry_bind(
        d->wl.registry(), keyboards->name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    d->keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(d->keyboardManager, d->wl.seat());
    // The pointer is optional: without its manager the sink still opens and types keys, and
    // mouseButton() does nothing.
    if (const auto* pointers = d->wl.global(zwlr_virtual_pointer_manager_v1_interface.name)) {
        d->pointerManager = static_cast<zwlr_virtual_pointer_manager_v1*>(wl_registry_bind(
            d->wl.registry(), pointers->name, &zwlr_virtual_pointer_manager_v1_interface, 1));
        d->pointer =
            zwlr_virtual_pointer_manager_v1_create_virtual_pointer(d->pointerManager, d->wl.seat());
    }
    d->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (d->context == nullptr) {
        if (error != nullptr) {
            *error = "libxkbcommon could not start";
        }
        return nullptr;
    }
    // The seat's keymap where the seat has a keyboard; else the compositor's default settings.
    const WaylandSeat::Keymap seat = d->wl.keymap();
    d->keymapsSeen = seat.count;
    // A seat keymap that is empty or does not compile leaves ready false, and the default keymap
    // is tried with its first group.
    bool ready = !seat.text.empty() && d->useKeymap(seat.text, seat.group);
    if (!ready) {
        xkb_keymap* km =
            xkb_keymap_new_from_names(d->context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
        ready = km != nullptr && d->install(km, 0);
    }
    if (!ready) {
        if (error != nullptr) {
            *error = "no keymap for the virtual keyboard";
        }
        return nullptr;
    }
    // Waits until the compositor has handled the requests so far, so a refusal shows here and not
    // at the first key. It has to precede startReading(), after which another thread reads the
    // connection.
    if (wl_display_roundtrip(d->wl.display()) < 0 || d->wl.broken()) {
        if (error != nullptr) {
            *error = "the compositor refused the virtual keyboard";
        }
        return nullptr;
    }
    // Keymaps that came during the roundtrip count as seen, so the first key press does not
    // install one of them again.
    d->keymapsSeen = d->wl.keymapCount();
    d->wl.startReading();
    if (d->pointer == nullptr) {
        std::fprintf(stderr,
                     "rivelo: the compositor offers no virtual pointer "
                     "(zwlr_virtual_pointer_manager_v1): macro mouse buttons are dropped\n");
    }
    return std::unique_ptr<WlrVirtualInputSink>(new WlrVirtualInputSink(std::move(d)));
}

void WlrVirtualInputSink::key(std::uint8_t vk, bool down) {
    std::lock_guard lock(d_->mu);
    if (!d_->usable()) {
        return;
    }
    if (down) {
        d_->followSeat();
    }
    // The key the code stands for under the keymap's layout; a code no key holds goes to the key
    // that types its row's keysym, else to its place on a US keyboard.
    std::optional<int> place = d_->layout.key(vk);
    // Only reached when the layout has no key for vk. The row's own evdev code is the last resort,
    // and a code outside 0..255 is dropped with one message per virtual key.
    if (!place && vk::keyRow(vk).keysym != 0) {
        place = keyTypingKeysym(d_->keymap, d_->group, vk::keyRow(vk).keysym);
    }
    const int code = place ? *place : vk::keyRow(vk).evdev;
    if (code < 0 || code > 255) {
        if (!d_->warned.test(vk)) {
            d_->warned.set(vk);
            std::fprintf(stderr, "rivelo: no key on this keyboard layout for virtual key 0x%02X\n",
                         vk);
        }
        return;
    }
    if (!down && !d_->pressed.test(static_cast<std::size_t>(code))) {
        return; // not held (a keymap change in between released it)
    }
    d_->sendKey(code, down);
    d_->wl.flush();
}

void WlrVirtualInputSink::mouseButton(MouseButton button, bool down) {
    std::lock_guard lock(d_->mu);
    if (d_->pointer == nullptr || !d_->usable()) {
        return;
    }
    // Unlike key(), this sends a release whether or not the button is held.
    d_->sendButton(button, down);
    d_->wl.flush();
}

} // namespace rivelo::platform
