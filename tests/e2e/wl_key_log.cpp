// A Wayland toplevel that logs the keyboard events it gets, one line each on stdout: "enter" when
// it gets the keyboard focus, "key CODE down" and "key CODE up" with the evdev key code, "leave";
// and on stderr each key event's time as the compositor stamped it ("MS key CODE down"), for the
// timing of the keys played (bench/portal_timing.sh).
// A native client for the input paths' tests (gnome_portal.sh): what a program of the desktop
// receives from the keys the program plays.
// Usage: rivelo_wl_key_log APP_ID TITLE
#include "xdg-shell-client-protocol.h"

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;

struct Client {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* wmBase = nullptr;
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    wl_keyboard* keyboard = nullptr;
};

void say(const char* format, unsigned value = 0) {
    std::printf(format, value);
    std::fflush(stdout);
}

void keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) {
    close(fd);
}
void enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {
    say("enter\n");
}
void leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {
    say("leave\n");
}
void key(void*, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t code,
         std::uint32_t state) {
    const bool down = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    say(down ? "key %u down\n" : "key %u up\n", code);
    std::fprintf(stderr, "%u key %u %s\n", time, code, down ? "down" : "up");
}
void modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
               std::uint32_t) {}
void repeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboard{&keymap, &enter, &leave, &key, &modifiers, &repeatInfo};

void capabilities(void* data, wl_seat* seat, std::uint32_t caps) {
    auto* c = static_cast<Client*>(data);
    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && c->keyboard == nullptr) {
        c->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(c->keyboard, &kKeyboard, c);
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
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && c->seat == nullptr) {
        c->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 4));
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
    const int fd = memfd_create("rivelo-wl-key-log", MFD_CLOEXEC);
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
        p[i] = 0xff2c5030u;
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: rivelo_wl_key_log APP_ID TITLE\n");
        return 2;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "rivelo_wl_key_log: no Wayland display\n");
        return 1;
    }
    Client c;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistry, &c);
    wl_display_roundtrip(display);
    if (c.compositor == nullptr || c.shm == nullptr || c.wmBase == nullptr || c.seat == nullptr) {
        std::fprintf(stderr,
                     "rivelo_wl_key_log: the compositor lacks xdg-shell, wl_shm or a seat\n");
        return 1;
    }
    xdg_wm_base_add_listener(c.wmBase, &kWmBase, &c);
    c.buffer = makeBuffer(c.shm);
    if (c.buffer == nullptr) {
        std::fprintf(stderr, "rivelo_wl_key_log: no shared memory buffer\n");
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
    while (wl_display_dispatch(display) >= 0) {
    }
    return 0; // the compositor went
}
