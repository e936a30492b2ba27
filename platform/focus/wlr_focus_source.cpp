#include "platform/focus/wlr_focus_source.h"

#include "platform/common/reader_thread.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <unistd.h>

namespace rivelo::platform {
namespace {

// The highest version of the protocol this source knows (version 3 adds the parent event).
constexpr std::uint32_t kManagerVersion = 3;

class WlrFocusSource final : public FocusSource {
public:
    explicit WlrFocusSource(wl_display* display) : display_(display) {
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &kRegistryListener, this);
        if (wl_display_roundtrip(display_) < 0) {
            managerName_ = 0;
        }
    }

    ~WlrFocusSource() override {
        stop();
        for (auto& t : toplevels_) {
            zwlr_foreign_toplevel_handle_v1_destroy(t.handle);
        }
        if (manager_ != nullptr) {
            zwlr_foreign_toplevel_manager_v1_destroy(manager_);
        }
        wl_registry_destroy(registry_);
        wl_display_disconnect(display_);
    }

    // The compositor offers the toplevel list.
    bool usable() const { return managerName_ != 0; }

    bool start(Handler handler) override {
        if (manager_ != nullptr || !usable()) {
            return false;
        }
        handler_ = std::move(handler);
        // The toplevels and their states come once the thread reads them.
        manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
            wl_registry_bind(registry_, managerName_, &zwlr_foreign_toplevel_manager_v1_interface,
                             std::min(managerVersion_, kManagerVersion)));
        zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &kManagerListener, this);
        ReaderLoop loop;
        loop.fd = wl_display_get_fd(display_);
        loop.beforeWait = [this] { return prepareRead(); };
        loop.ready = [this](short) {
            // Readable or hung up: either way read_events ends the prepared read.
            return wl_display_read_events(display_) >= 0 &&
                   wl_display_dispatch_pending(display_) >= 0; // false: the compositor went away
        };
        loop.cancelWait = [this] { wl_display_cancel_read(display_); };
        if (!reader_.start(std::move(loop))) {
            zwlr_foreign_toplevel_manager_v1_destroy(manager_);
            manager_ = nullptr;
            return false;
        }
        return true;
    }

    void stop() override { reader_.stop(); }

private:
    // One toplevel: what the compositor said last (applied at its done event) and what it is
    // saying now.
    struct Toplevel {
        WlrFocusSource* source = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        std::uint64_t id = 0; // a handle's address may come back for a later toplevel
        std::string appId, title, pendingAppId, pendingTitle;
        bool activated = false, pendingActivated = false;
    };

    // ---- The registry
    static void global(void* data, wl_registry*, std::uint32_t name, const char* interface,
                       std::uint32_t version) {
        auto* self = static_cast<WlrFocusSource*>(data);
        if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
            self->managerName_ = name;
            self->managerVersion_ = version;
        }
    }
    static void globalRemove(void*, wl_registry*, std::uint32_t) {}
    static constexpr wl_registry_listener kRegistryListener{&global, &globalRemove};

    // ---- The manager
    static void toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                         zwlr_foreign_toplevel_handle_v1* handle) {
        auto* self = static_cast<WlrFocusSource*>(data);
        auto& t = self->toplevels_.emplace_back();
        t.source = self;
        t.handle = handle;
        t.id = ++self->lastId_;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, &t);
    }
    static void finished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
        // The compositor ends the list (it is going away): no more focus changes come.
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        static_cast<WlrFocusSource*>(data)->manager_ = nullptr;
    }
    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener{&toplevel,
                                                                                &finished};

    // ---- A toplevel
    static void title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* text) {
        static_cast<Toplevel*>(data)->pendingTitle = text != nullptr ? text : "";
    }
    static void appId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* text) {
        static_cast<Toplevel*>(data)->pendingAppId = text != nullptr ? text : "";
    }
    static void outputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void outputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        auto* t = static_cast<Toplevel*>(data);
        t->pendingActivated = false;
        const auto* s = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof *s; ++i) {
            if (s[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) {
                t->pendingActivated = true;
            }
        }
    }
    static void done(void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* t = static_cast<Toplevel*>(data);
        t->appId = t->pendingAppId;
        t->title = t->pendingTitle;
        t->activated = t->pendingActivated;
        if (t->activated) {
            t->source->activated(*t);
        }
    }
    static void closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        auto* t = static_cast<Toplevel*>(data);
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
        t->source->toplevels_.remove_if([t](const Toplevel& x) { return &x == t; });
    }
    static void parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}
    static constexpr zwlr_foreign_toplevel_handle_v1_listener kToplevelListener{
        &title, &appId, &outputEnter, &outputLeave, &state, &done, &closed, &parent};

    // Reported when another toplevel gets the focus, or the focused one takes another
    // application ID (some programs set theirs after their first frame).
    void activated(const Toplevel& t) {
        if (t.id == reportedId_ && t.appId == reportedAppId_) {
            return;
        }
        reportedId_ = t.id;
        reportedAppId_ = t.appId;
        if (!toldReported_) {
            toldReported_ = true;
            std::fprintf(stderr, "rivelo: focus reported by the wlroots compositor "
                                 "(zwlr_foreign_toplevel_manager_v1)\n");
        }
        FocusedWindow window;
        window.windowClass = t.appId;
        window.title = t.title;
        handler_(window);
    }

    // Dispatches what is queued and prepares the read of the next events; false once the
    // connection broke.
    bool prepareRead() {
        while (wl_display_prepare_read(display_) != 0) {
            if (wl_display_dispatch_pending(display_) < 0) {
                return false;
            }
        }
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            return false;
        }
        return true;
    }

    wl_display* display_;
    wl_registry* registry_ = nullptr;
    std::uint32_t managerName_ = 0;
    std::uint32_t managerVersion_ = 0;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::list<Toplevel> toplevels_; // the listeners hold their addresses
    std::uint64_t lastId_ = 0;
    std::uint64_t reportedId_ = 0;
    std::string reportedAppId_;
    bool toldReported_ = false; // said once, at the first toplevel reported
    Handler handler_;
    ReaderThread reader_;
};

} // namespace

std::unique_ptr<FocusSource> makeWlrFocusSource() {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    auto source = std::make_unique<WlrFocusSource>(display);
    if (!source->usable()) {
        return nullptr;
    }
    return source;
}

} // namespace rivelo::platform
