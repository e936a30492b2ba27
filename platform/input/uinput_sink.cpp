/*
 * Plays keys and buttons through a virtual input device that the kernel shows to the desktop like
 * a plugged-in one. open() describes the device in a libevdev object, with each code it may ever
 * send, and creates it from that description. key() and mouseButton() then turn their argument
 * into an evdev code and write it through Impl::send() under one mutex. The two functions on the
 * udev rule and the device's permissions stand apart and open nothing.
 */
#include "macro/key_layout.h"
#include "macro/vk_table.h"
#include "platform/input/sinks.h"

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>

#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>

#include <unistd.h>

namespace rivelo::platform {

bool uinputRuleInstalled() {
    for (const char* folder :
         {"/etc/udev/rules.d/", "/usr/lib/udev/rules.d/", "/lib/udev/rules.d/"}) {
        // F_OK asks only whether the file exists, for example
        // /etc/udev/rules.d/71-rivelo-uinput.rules; its contents are not read.
        if (::access((std::string(folder) + kUinputRuleName).c_str(), F_OK) == 0) {
            return true;
        }
    }
    return false;
}

bool uinputAllowed() {
    // Asked without opening the device.
    return uinputRuleInstalled() && ::access("/dev/uinput", W_OK) == 0;
}

struct UinputSink::Impl {
    libevdev* dev = nullptr;
    libevdev_uinput* uidev = nullptr;
    std::mutex mu;
    std::bitset<256> warned;
    UinputSink::Layout layout;

    // Either pointer may be null when open() gave up early. Destroying uidev removes the virtual
    // device.
    ~Impl() {
        if (uidev != nullptr) {
            libevdev_uinput_destroy(uidev);
        }
        if (dev != nullptr) {
            libevdev_free(dev);
        }
    }

    // value is 1 for a press and 0 for a release. The SYN_REPORT closes the frame; without it,
    // readers of the device would not act on the key event yet.
    void send(int code, int value) {
        libevdev_uinput_write_event(uidev, EV_KEY, static_cast<unsigned int>(code), value);
        libevdev_uinput_write_event(uidev, EV_SYN, SYN_REPORT, 0);
    }
};

UinputSink::UinputSink(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
UinputSink::~UinputSink() = default;

std::unique_ptr<UinputSink> UinputSink::open(std::string* error, Layout layout) {
    auto impl = std::make_unique<Impl>();
    impl->layout = std::move(layout);
    impl->dev = libevdev_new();
    if (impl->dev == nullptr) {
        if (error != nullptr) {
            *error = "out of memory";
        }
        return nullptr;
    }
    libevdev_set_name(impl->dev, "Rivelo virtual input");
    libevdev_enable_event_type(impl->dev, EV_KEY);
    // Every key of a keyboard: a layout may put any code on any of them.
    for (unsigned int code = KEY_ESC; code < 256; ++code) {
        // Numbers in 1 to 255 that have no name in libevdev are no known keys and are left out.
        // Codes must be enabled before the device is created, as the kernel drops events for
        // others.
        if (libevdev_event_code_get_name(EV_KEY, code) != nullptr) {
            libevdev_enable_event_code(impl->dev, EV_KEY, code, nullptr);
        }
    }
    for (const int b : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) {
        libevdev_enable_event_code(impl->dev, EV_KEY, static_cast<unsigned int>(b), nullptr);
    }
    // Relative axes make the device a mouse as well, so its button events are taken as clicks.
    libevdev_enable_event_type(impl->dev, EV_REL);
    libevdev_enable_event_code(impl->dev, EV_REL, REL_X, nullptr);
    libevdev_enable_event_code(impl->dev, EV_REL, REL_Y, nullptr);
    const int rc =
        libevdev_uinput_create_from_device(impl->dev, LIBEVDEV_UINPUT_OPEN_MANAGED, &impl->uidev);
    if (rc != 0) {
        // libevdev returns a negative errno, so -rc is the number strerror() expects.
        if (error != nullptr) {
            *error = std::string("cannot create a uinput device: ") + std::strerror(-rc);
        }
        impl->uidev = nullptr;
        return nullptr;
    }
    return std::unique_ptr<UinputSink>(new UinputSink(std::move(impl)));
}

void UinputSink::key(std::uint8_t vk, bool down) {
    std::lock_guard lock(d_->mu);
    // The key the code stands for under the session's layout; a code no key holds goes to its
    // place on a US keyboard.
    std::optional<int> place;
    if (d_->layout) {
        place = d_->layout().key(vk);
    } else {
        place = vk::KeyLayout::usPlaces().key(vk);
    }
    const int code = place ? *place : vk::keyRow(vk).evdev;
    // Dropped with one message per virtual key.
    if (code < 0) {
        if (!d_->warned.test(vk)) {
            d_->warned.set(vk);
            std::fprintf(stderr, "rivelo: no input key for virtual key 0x%02X\n", vk);
        }
        return;
    }
    d_->send(code, down ? 1 : 0);
}

void UinputSink::mouseButton(MouseButton button, bool down) {
    std::lock_guard lock(d_->mu);
    const int code = button == MouseButton::Left    ? BTN_LEFT
                     : button == MouseButton::Right ? BTN_RIGHT
                                                    : BTN_MIDDLE;
    d_->send(code, down ? 1 : 0);
}

} // namespace rivelo::platform
