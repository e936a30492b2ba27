// The window manager's part under load, for bench/focus_rules.sh: makes WINDOWS X windows, each
// with its own WM_CLASS and _NET_WM_NAME, and moves the root window's _NET_ACTIVE_WINDOW among
// them RATE times a second for SECONDS seconds. Prints the number of changes made.
// usage: rivelo_focus_flipper WINDOWS RATE SECONDS
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Waits for the server's answer, so each call costs a round trip. The 0 asks for the atom to be
// created if no client has used the name yet. A failed request yields XCB_ATOM_NONE; the reply
// belongs to the caller, and free accepts null.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r != nullptr ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(r);
    return a;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: rivelo_focus_flipper WINDOWS RATE SECONDS\n");
        return 2;
    }
    const int windows = std::atoi(argv[1]);
    const int rate = std::atoi(argv[2]);
    const int seconds = std::atoi(argv[3]);
    // atoi turns text that is not a number into 0, which is refused here too. At least two windows
    // are needed for each change to name another window than the one before.
    if (windows < 2 || rate < 1 || seconds < 1) {
        std::fprintf(stderr, "rivelo_focus_flipper: WINDOWS >= 2, RATE and SECONDS >= 1\n");
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    // xcb_connect returns a connection object even on failure, so the error state is tested and
    // not a null pointer.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "rivelo_focus_flipper: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    const xcb_atom_t name = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");
    std::vector<xcb_window_t> ids;
    for (int i = 0; i < windows; ++i) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 10, 10, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        const std::string instance = "flip" + std::to_string(i);
        // WM_CLASS holds instance and class, each ended by a NUL: window 0 gets "flip0" and
        // "Flip0", 12 bytes in all. The length must come from size(), as strlen would stop after
        // the instance.
        std::string wmClass = instance + '\0' + "Flip" + std::to_string(i) + '\0';
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
        const std::string title = "Window " + std::to_string(i) + " of the load";
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, name, utf8, 8,
                            static_cast<std::uint32_t>(title.size()), title.data());
        ids.push_back(w);
    }
    // Sends the windows and their properties off before the first change names one of them.
    xcb_flush(c);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    // Whole nanoseconds, cut down: RATE 4 gives 250000000, so one second holds 4 changes; RATE 3
    // gives 333333333, so a fourth falls at 999999999, still inside the second.
    const auto step = std::chrono::nanoseconds(1'000'000'000LL / rate);
    long long changes = 0;
    // Deadlines are counted from the start and the end is judged by the deadline, not by the time
    // of waking. A late wake-up therefore neither shifts the later changes nor lowers their
    // number; overdue ones follow without sleeping.
    for (auto next = start; next - start < std::chrono::seconds(seconds); next += step) {
        std::this_thread::sleep_until(next);
        const xcb_window_t w = ids[static_cast<std::size_t>(changes % windows)];
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, active, XCB_ATOM_WINDOW, 32, 1,
                            &w);
        // Without a flush for each change, xcb would keep the requests in its buffer and they
        // would reach the server in bunches.
        xcb_flush(c);
        ++changes;
    }
    xcb_disconnect(c);
    std::printf("%lld\n", changes);
    return 0;
}
