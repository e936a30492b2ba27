// A Wayland toplevel with the application ID and title it is given, painted in one colour, until
// it is ended: a program for the compositor to give the focus to (wlr_focus.sh, kwin_session.sh).
// With LATER_TITLE, SIGUSR1 changes the title to it. With RIVELO_WL_INPUT_LOG=FILE it also logs to
// FILE, a line each, the keys it gets (their keysyms under the keymap and modifiers the compositor
// sends, with the key's evdev code: "key z down 44", "key quotedbl up 3") and its pointer buttons
// ("button 272 down"), and when the keyboard and the pointer come and go ("keyboard enter",
// "pointer leave") (the input paths' tests).
// Usage: rivelo_wl_window APP_ID TITLE [LATER_TITLE]
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Client {
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    std::FILE* log = nullptr;
    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* state = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    bool configured = false;
};

void say(Client* c, const char* text) {
    std::fputs(text, c->log);
    std::fputc('\n', c->log);
    std::fflush(c->log);
}

void keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    auto* c = static_cast<Client*>(data);
    void* text = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1
                     ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)
                     : MAP_FAILED;
    close(fd);
    if (text == MAP_FAILED) {
        return;
    }
    xkb_keymap* km = xkb_keymap_new_from_buffer(
        c->xkb, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (km == nullptr) {
        say(c, "keymap unreadable");
        return;
    }
    if (c->state != nullptr) {
        xkb_state_unref(c->state);
        xkb_keymap_unref(c->keymap);
    }
    c->keymap = km;
    c->state = xkb_state_new(km);
}
void keyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
    say(static_cast<Client*>(data), "keyboard enter");
}
void keyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
    say(static_cast<Client*>(data), "keyboard leave");
}
void key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
         std::uint32_t state) {
    auto* c = static_cast<Client*>(data);
    char name[64] = "none";
    if (c->state != nullptr) {
        xkb_keysym_get_name(xkb_state_key_get_one_sym(c->state, key + 8), name, sizeof name);
    }
    char line[96];
    std::snprintf(line, sizeof line, "key %s %s %u", name,
                  state == WL_KEYBOARD_KEY_STATE_PRESSED ? "down" : "up", key);
    say(c, line);
}
void modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
               std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    auto* c = static_cast<Client*>(data);
    if (c->state != nullptr) {
        xkb_state_update_mask(c->state, depressed, latched, locked, 0, 0, group);
    }
}
void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboard{&keymap, &keyboardEnter, &keyboardLeave,
                                     &key,    &modifiers,     &repeatInfo};

void pointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {
    say(static_cast<Client*>(data), "pointer enter");
}
void pointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*) {
    say(static_cast<Client*>(data), "pointer leave");
}
void pointerMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                   std::uint32_t state) {
    char line[64];
    std::snprintf(line, sizeof line, "button %u %s", button,
                  state == WL_POINTER_BUTTON_STATE_PRESSED ? "down" : "up");
    say(static_cast<Client*>(data), line);
}
void pointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void pointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// By member: a newer libwayland's listener has members past these (events of pointer versions this
// client does not bind), left empty.
wl_pointer_listener pointerListener() {
    wl_pointer_listener l{};
    l.enter = &pointerEnter;
    l.leave = &pointerLeave;
    l.motion = &pointerMotion;
    l.button = &pointerButton;
    l.axis = &pointerAxis;
    l.frame = &pointerFrame;
    l.axis_source = &pointerAxisSource;
    l.axis_stop = &pointerAxisStop;
    l.axis_discrete = &pointerAxisDiscrete;
    l.axis_value120 = &pointerAxisValue120;
    return l;
}
const wl_pointer_listener kPointer = pointerListener();

// A keyboard and a pointer as soon as the seat has them (a compositor without input devices gets
// them when a virtual device is made).
void capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto* c = static_cast<Client*>(data);
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && c->keyboard == nullptr) {
        c->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(c->keyboard, &kKeyboard, c);
    }
    if ((caps & WL_SEAT_CAPABILITY_POINTER) != 0 && c->pointer == nullptr) {
        c->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(c->pointer, &kPointer, c);
    }
}
void seatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat{&capabilities, &seatName};

void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
    auto* c = static_cast<Client*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        c->compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        c->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && c->log != nullptr &&
               c->seat == nullptr) {
        c->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        wl_seat_add_listener(c->seat, &kSeat, c);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        c->wmBase =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    }
}
void globalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry{&global, &globalRemove};

void ping(void*, xdg_wm_base* base, std::uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBase{&ping};

void surfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    auto* c = static_cast<Client*>(data);
    xdg_surface_ack_configure(surface, serial);
    wl_surface_attach(c->surface, c->buffer, 0, 0);
    wl_surface_damage(c->surface, 0, 0, kWidth, kHeight);
    wl_surface_commit(c->surface);
    c->configured = true;
}
const xdg_surface_listener kSurface{&surfaceConfigure};

void toplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void toplevelClose(void*, xdg_toplevel*) {}
void toplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void toplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevel{&toplevelConfigure, &toplevelClose, &toplevelBounds,
                                      &toplevelCapabilities};

wl_buffer* makeBuffer(wl_shm* shm) {
    const int stride = kWidth * 4;
    const int size = stride * kHeight;
    const int fd = memfd_create("rivelo-wl-window", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) {
        return nullptr;
    }
    void* pixels =
        mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* p = static_cast<std::uint32_t*>(pixels);
    for (int i = 0; i < kWidth * kHeight; ++i) {
        p[i] = 0xff30343cu;
    }
    munmap(pixels, static_cast<std::size_t>(size));
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: rivelo_wl_window APP_ID TITLE [LATER_TITLE]\n");
        return 2;
    }
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigprocmask(SIG_BLOCK, &usr1, nullptr);
    const int signals = signalfd(-1, &usr1, SFD_CLOEXEC);
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "rivelo_wl_window: no Wayland display\n");
        return 1;
    }
    Client c;
    if (const char* path = std::getenv("RIVELO_WL_INPUT_LOG")) {
        c.log = std::fopen(path, "a");
        c.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        if (c.log == nullptr || c.xkb == nullptr) {
            std::fprintf(stderr, "rivelo_wl_window: cannot log input to %s\n", path);
            return 1;
        }
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &c);
    wl_display_roundtrip(display);
    if (c.compositor == nullptr || c.shm == nullptr || c.wmBase == nullptr) {
        std::fprintf(stderr, "rivelo_wl_window: the compositor lacks xdg-shell or wl_shm\n");
        return 1;
    }
    xdg_wm_base_add_listener(c.wmBase, &kWmBase, &c);
    c.buffer = makeBuffer(c.shm);
    if (c.buffer == nullptr) {
        std::fprintf(stderr, "rivelo_wl_window: no shared memory buffer\n");
        return 1;
    }
    c.surface = wl_compositor_create_surface(c.compositor);
    xdg_surface* xdgSurface = xdg_wm_base_get_xdg_surface(c.wmBase, c.surface);
    xdg_surface_add_listener(xdgSurface, &kSurface, &c);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdgSurface);
    xdg_toplevel_add_listener(toplevel, &kToplevel, &c);
    xdg_toplevel_set_app_id(toplevel, argv[1]);
    xdg_toplevel_set_title(toplevel, argv[2]);
    wl_surface_commit(c.surface);
    for (;;) {
        while (wl_display_prepare_read(display) != 0) {
            wl_display_dispatch_pending(display);
        }
        wl_display_flush(display);
        pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            wl_display_cancel_read(display);
            if (errno == EINTR) {
                continue;
            }
            return 1;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            if (wl_display_read_events(display) < 0) {
                return 0; // the compositor went
            }
        } else {
            wl_display_cancel_read(display);
        }
        if (wl_display_dispatch_pending(display) < 0) {
            return 0;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (read(signals, &info, sizeof info) > 0 && argc == 4) {
                xdg_toplevel_set_title(toplevel, argv[3]);
                wl_display_flush(display);
            }
        }
    }
}
