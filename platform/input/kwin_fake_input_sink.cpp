/*
 * Plays keys and mouse buttons as requests on a Wayland connection to KWin. open() connects, binds
 * the fake input and authenticates before a sink exists, so the later calls can count on a bound
 * object. A key event then takes in a changed keymap, turns the virtual key into an evdev code,
 * sends it and flushes. Impl holds the connection, the compiled keymap and the record of what is
 * held down, from which the destructor sends the missing releases. One mutex covers key(),
 * mouseButton() and the destructor.
 */
#include "platform/input/kwin_fake_input_sink.h"

#include "macro/vk_table.h"
#include "platform/input/wayland_seat.h"

#include "fake-input-client-protocol.h"

#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <bitset>
#include <cstdio>
#include <mutex>
#include <optional>

namespace rivelo::platform {
namespace {

// Version 4 brings keyboard_key.
constexpr std::uint32_t kFakeInputVersion = 4;

int buttonCode(MouseButton button) {
    return button == MouseButton::Left    ? BTN_LEFT
           : button == MouseButton::Right ? BTN_RIGHT
                                          : BTN_MIDDLE;
}

} // namespace

std::string kwinFakeInputAdvice() {
    return "KWin does not offer its fake input (org_kde_kwin_fake_input) to this program: the "
           "program's desktop entry, with X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input and an "
           "Exec of the program's own path, must be installed in an applications folder";
}

struct KwinFakeInputSink::Impl {
    WaylandSeat wl;
    org_kde_kwin_fake_input* fake = nullptr;
    KwinFakeInputSink::Layout sessionLayout;
    xkb_context* context = nullptr;
    xkb_keymap* keymap = nullptr;
    std::optional<vk::KeyLayout> keymapLayout; // keymap's, in its group
    unsigned keymapsSeen = 0;
    std::uint32_t group = 0;
    // Indexed by evdev code, as buttons is by the MouseButton value. The bitsets' set() and test()
    // throw beyond their size, so an index has to be checked before it gets here.
    std::bitset<256> pressed;
    std::bitset<3> buttons;
    // Indexed by virtual key, so that each one without a key is reported once.
    std::bitset<256> warned;
    std::mutex mu;

    // open() may drop an Impl that is only half set up, hence the null checks. wl is a member and
    // is destroyed after this body, so the display is still there for the steps below.
    ~Impl() {
        wl.stopReading(); // the roundtrip below reads the connection here
        if (fake != nullptr) {
            org_kde_kwin_fake_input_destroy(fake);
        }
        // Waits until KWin has handled the requests sent so far, the last releases included,
        // before wl closes the connection.
        if (wl.display() != nullptr) {
            wl_display_roundtrip(wl.display());
        }
        if (keymap != nullptr) {
            xkb_keymap_unref(keymap);
        }
        if (context != nullptr) {
            xkb_context_unref(context);
        }
    }

    // The keymap KWin gives the seat's keyboard, compiled anew when it changes.
    void followSeat() {
        // Leaves the reading to the reader while that runs, and otherwise picks up what has
        // arrived without waiting.
        wl.takeEvents();
        if (wl.keymapCount() != keymapsSeen) {
            compile();
        }
    }

    void compile() {
        const WaylandSeat::Keymap seat = wl.keymap();
        // Noted before compiling, so a text that does not compile is not tried again at each key;
        // the keymap compiled before it stays in use.
        keymapsSeen = seat.count;
        if (seat.text.empty() || context == nullptr) {
            return;
        }
        xkb_keymap* km = xkb_keymap_new_from_string(
            context, seat.text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
        if (km != nullptr) {
            if (keymap != nullptr) {
                xkb_keymap_unref(keymap);
            }
            keymap = km;
            group = seat.group;
            keymapLayout = keyLayoutOfKeymap(keymap, group);
        }
    }

    // With a keymap, the layout's own key comes first, then a key that types the row's keysym
    // without modifiers. If both fail, key() turns to the row's evdev code. The layout callback
    // and the US places serve only as long as no keymap has been compiled.
    std::optional<int> place(std::uint8_t vk) const {
        if (keymap != nullptr) {
            if (auto p = keymapLayout->key(vk)) {
                return p;
            }
            if (vk::keyRow(vk).keysym != 0) {
                return keyTypingKeysym(keymap, group, vk::keyRow(vk).keysym);
            }
            return std::nullopt;
        }
        return sessionLayout ? sessionLayout().key(vk) : vk::KeyLayout::usPlaces().key(vk);
    }

    // evdev must lie within 0 to 255, which key() checks. The request is only queued here: the
    // caller flushes.
    void sendKey(int evdev, bool down) {
        org_kde_kwin_fake_input_keyboard_key(fake, static_cast<std::uint32_t>(evdev),
                                             down ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                  : WL_KEYBOARD_KEY_STATE_RELEASED);
        pressed.set(static_cast<std::size_t>(evdev), down);
    }

    void sendButton(MouseButton button, bool down) {
        org_kde_kwin_fake_input_button(fake, static_cast<std::uint32_t>(buttonCode(button)),
                                       down ? WL_POINTER_BUTTON_STATE_PRESSED
                                            : WL_POINTER_BUTTON_STATE_RELEASED);
        buttons.set(static_cast<std::size_t>(button), down);
    }

    // Events go nowhere once the compositor has closed the connection: said once.
    bool usable() { return wl.usable("KWin closed the fake input"); }
};

KwinFakeInputSink::KwinFakeInputSink(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}

KwinFakeInputSink::~KwinFakeInputSink() {
    std::lock_guard lock(d_->mu);
    // No release can reach KWin over a broken connection.
    if (d_->wl.broken()) {
        return;
    }
    for (std::size_t k = 0; k < d_->pressed.size(); ++k) {
        if (d_->pressed.test(k)) {
            d_->sendKey(static_cast<int>(k), false);
        }
    }
    for (const MouseButton b : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
        if (d_->buttons.test(static_cast<std::size_t>(b))) {
            d_->sendButton(b, false);
        }
    }
    d_->wl.flush();
}

std::unique_ptr<KwinFakeInputSink> KwinFakeInputSink::open(std::string* error, Layout layout) {
    auto d = std::make_unique<Impl>();
    d->sessionLayout = std::move(layout);
    if (!d->wl.connect(error)) {
        return nullptr;
    }
    const auto* global = d->wl.global(org_kde_kwin_fake_input_interface.name);
    if (global == nullptr) {
        if (error != nullptr) {
            *error = kwinFakeInputAdvice();
        }
        return nullptr;
    }
    // Binding a higher version than the one offered is a protocol error, which would end the
    // connection. A newer offer, say 5, is still bound as 4.
    if (global->version < kFakeInputVersion) {
        if (error != nullptr) {
            *error = "KWin's fake input is version " + std::to_string(global->version) +
                     ", without keys (version 4 has them)";
        }
        return nullptr;
    }
    d->fake = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
        d->wl.registry(), global->name, &org_kde_kwin_fake_input_interface, kFakeInputVersion));
    org_kde_kwin_fake_input_authenticate(d->fake, "Rivelo",
                                         "plays the mouse's macros and shortcut buttons");
    // The two requests above have no reply of their own; the round trip brings back an error or a
    // hang-up they caused.
    if (wl_display_roundtrip(d->wl.display()) < 0 || d->wl.broken()) {
        if (error != nullptr) {
            *error = "KWin refused the fake input";
        }
        return nullptr;
    }
    d->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // The round trips in connect() have already asked for the keymap, so a text that came is ready
    // before the first key.
    d->compile();
    d->wl.startReading();
    return std::unique_ptr<KwinFakeInputSink>(new KwinFakeInputSink(std::move(d)));
}

void KwinFakeInputSink::key(std::uint8_t vk, bool down) {
    std::lock_guard lock(d_->mu);
    if (!d_->usable()) {
        return;
    }
    d_->followSeat();
    const std::optional<int> place = d_->place(vk);
    const int code = place ? *place : vk::keyRow(vk).evdev;
    // Such a code has no slot in pressed: the event is dropped.
    if (code < 0 || code > 255) {
        if (!d_->warned.test(vk)) {
            d_->warned.set(vk);
            std::fprintf(stderr, "rivelo: no key on this keyboard layout for virtual key 0x%02X\n",
                         vk);
        }
        return;
    }
    if (!down && !d_->pressed.test(static_cast<std::size_t>(code))) {
        return; // KWin would hand the window a release of a key never pressed
    }
    d_->sendKey(code, down);
    d_->wl.flush();
}

void KwinFakeInputSink::mouseButton(MouseButton button, bool down) {
    std::lock_guard lock(d_->mu);
    if (!d_->usable()) {
        return;
    }
    d_->sendButton(button, down);
    d_->wl.flush();
}

} // namespace rivelo::platform
