/*
 * Builds a table of each X key's symbols at its first two levels and keeps one per XKB group until
 * the server reports a mapping change. The cache requests those change events but does not read
 * them: whoever reads the connection must pass them to note() before calling layout().
 * X11LayoutSource does so on a connection it opens at the first current().
 */
#include "platform/input/x11_layout.h"

#include "platform/input/x11_layout_cache.h"

#include "platform/input/xlib_threads.h"

#include <X11/XKBlib.h>

#include <vector>

namespace rivelo::platform {
namespace {

// X keycodes of evdev keyboards are the kernel key codes plus 8.
constexpr int kEvdevOffset = 8;

vk::KeyLayout readLayout(Display* dpy, int group) {
    std::vector<vk::LayoutKey> keys;
    XkbDescPtr xkb = XkbGetMap(dpy, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (xkb == nullptr) {
        return vk::KeyLayout::usPlaces();
    }
    for (int kc = xkb->min_key_code; kc <= xkb->max_key_code; ++kc) {
        const int groups = XkbKeyNumGroups(xkb, kc);
        if (groups == 0) {
            keys.push_back({kc - kEvdevOffset, 0, 0}); // a key without symbols still records
            continue;
        }
        // A key with fewer groups than the one in effect wraps round, as XKB does by default.
        const int g = group % groups;
        // A key with one level gets 0 as its second symbol. The width comes from the key types,
        // which is why they are fetched along with the symbols.
        const int width = XkbKeyGroupWidth(xkb, kc, g);
        const auto sym0 = static_cast<std::uint32_t>(XkbKeySymEntry(xkb, kc, 0, g));
        const auto sym1 =
            width > 1 ? static_cast<std::uint32_t>(XkbKeySymEntry(xkb, kc, 1, g)) : 0u;
        keys.push_back({kc - kEvdevOffset, sym0, sym1});
    }
    XkbFreeKeyboard(xkb, 0, True);
    return vk::KeyLayout(keys);
}

} // namespace

X11LayoutCache::X11LayoutCache(Display* dpy) : dpy_(dpy) {
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (XkbQueryExtension(dpy_, &opcode, &xkbEvent_, &error, &major, &minor)) {
        const unsigned int mask = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
        XkbSelectEvents(dpy_, XkbUseCoreKbd, mask, mask);
    } else {
        // Marks XKB as absent: note() then goes by MappingNotify alone, and currentGroup() answers
        // 0.
        xkbEvent_ = -1;
    }
}

void X11LayoutCache::note(const XEvent& ev) {
    if (ev.type == MappingNotify) {
        XMappingEvent m = ev.xmapping;
        XRefreshKeyboardMapping(&m);
        groups_ = {};
    } else if (xkbEvent_ >= 0 && ev.type == xkbEvent_) {
        groups_ = {};
    }
}

// Reads a group from the server on first use; 5 is masked to 1. The reference holds only until
// note() drops the tables.
const vk::KeyLayout& X11LayoutCache::layout(int group) {
    auto& slot = groups_[static_cast<std::size_t>(group & 3)];
    if (!slot) {
        slot = readLayout(dpy_, group & 3);
    }
    return *slot;
}

int X11LayoutCache::currentGroup() {
    XkbStateRec state{};
    if (xkbEvent_ < 0 || XkbGetState(dpy_, XkbUseCoreKbd, &state) != Success) {
        return 0;
    }
    return state.group & 3;
}

struct X11LayoutSource::Impl {
    bool opened = false;
    Display* dpy = nullptr;
    std::unique_ptr<X11LayoutCache> cache;

    ~Impl() {
        // The cache works on dpy, so it goes before the display is closed.
        cache.reset();
        if (dpy != nullptr) {
            XCloseDisplay(dpy);
        }
    }
};

X11LayoutSource::X11LayoutSource() : d_(std::make_unique<Impl>()) {}

X11LayoutSource::~X11LayoutSource() = default;

vk::KeyLayout X11LayoutSource::current() {
    std::lock_guard lock(mu_);
    if (!d_->opened) {
        // Set before the attempt, so a failed open is not repeated and later calls return the US
        // places.
        d_->opened = true;
        initXlibThreads();
        d_->dpy = XOpenDisplay(nullptr);
        if (d_->dpy != nullptr) {
            d_->cache = std::make_unique<X11LayoutCache>(d_->dpy);
        }
    }
    if (d_->dpy == nullptr) {
        return vk::KeyLayout::usPlaces();
    }
    // Takes in pending mapping changes without blocking, so that the lookup below does not use an
    // outdated table.
    while (XPending(d_->dpy) > 0) {
        XEvent ev;
        XNextEvent(d_->dpy, &ev);
        d_->cache->note(ev);
    }
    return d_->cache->layout(d_->cache->currentGroup());
}

} // namespace rivelo::platform
