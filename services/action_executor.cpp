#include "services/action_executor.h"

#include "device/report_ids.h"
#include "macro/playback.h"
#include "settings/profile_file.h"

#include <cstdio>
#include <variant>

namespace rivelo {
namespace {

void reportWriteFailure(ActionContext& ctx, const ini::WriteResult& r) {
    if (r) {
        return;
    }
    if (ctx.onWriteFailure) {
        ctx.onWriteFailure(r);
    } else {
        std::fprintf(stderr, "rivelo: %s\n", r.error.c_str());
    }
}

bool quitting(const ActionContext& ctx) {
    return ctx.quit != nullptr && ctx.quit->load(std::memory_order_relaxed);
}

// The modifier and the key down, the hold, the key and the modifier up. Without a hold the chord
// goes out in one flush; a lone synthetic press would stay held (and auto-repeat), so a chord
// always releases what it pressed.
void pressChord(ActionContext& ctx, const KeyChord& chord) {
    if (chord.modifier != 0) {
        ctx.input.key(chord.modifier, true);
    }
    ctx.input.key(chord.key, true);
    if (chord.hold.count() > 0) {
        ctx.input.flush();
        ctx.clock.sleepFor(chord.hold);
    }
    ctx.input.key(chord.key, false);
    if (chord.modifier != 0) {
        ctx.input.key(chord.modifier, false);
    }
    ctx.input.flush();
}

void nextProfile(ActionContext& ctx) {
    auto& s = ctx.settings;
    // From the profile the mouse has; profile 5, none (0) or a number a broken file gave continue
    // with profile 1.
    const int next = profileAfter(profileInUse(s, ctx.driver));
    s.currentProfile = next;
    // The user chose this profile: the send writes it, unless the load replaces values out of
    // range (it holds the writes again).
    s.holdConfigWrites = false;
    if (ctx.dpiSaver != nullptr) {
        ctx.dpiSaver->flush(); // the level of the profile being left
    }
    loadProfile(s, ctx.configPath, next);
    ctx.device.sendSettings();
    ctx.ui.invalidate();
}

} // namespace

void stepDpiLevel(ActionContext& ctx, std::int32_t action) {
    auto& p = ctx.settings.profile;
    const auto enabled = [&](int level) {
        return p.dpiSetEnabled[static_cast<std::size_t>(level)].load() != 0;
    };
    // A level outside 0..3 from a file searches from the nearest real level.
    const int from = static_cast<int>(indexIn(p.dpiLevel.load(), kDpiLevels));
    int to = -1;
    if (action == kDpiDown) {
        for (int l = from - 1; l >= 0 && to < 0; --l) {
            to = enabled(l) ? l : -1;
        }
    } else if (action == kDpiUp) {
        for (int l = from + 1; l < kDpiLevels && to < 0; ++l) {
            to = enabled(l) ? l : -1;
        }
    } else {
        for (int i = 1; i <= kDpiLevels && to < 0; ++i) {
            const int l = (from + i) % kDpiLevels;
            to = enabled(l) ? l : -1;
        }
    }
    if (to >= 0) {
        p.dpiLevel = to;
    }
    ctx.device.sendDpiLevel();
    ctx.ui.invalidate();
    if (ctx.settings.holdConfigWrites.load()) {
        return;
    }
    // Kept in the profile the mouse has, which the window may not be showing.
    const int profile = profileInUse(ctx.settings, ctx.driver);
    if (ctx.dpiSaver != nullptr) {
        ctx.dpiSaver->levelChanged(profile, p.dpiLevel);
        return;
    }
    reportWriteFailure(ctx, saveDpiLevel(ctx.settings, ctx.configPath, profile));
}

void playMacro(ActionContext& ctx, int slot) {
    // A copy taken under the table's lock: an edit on the UI thread never tears the playback.
    const MacroRecord record = ctx.macros.record(slot);
    const bool loop = ctx.settings.profile.loopMode.load() != 0;
    // Watchers of the program (its bus interface) learn of the playback through the repaint.
    ctx.event.macroPlaying.store(true);
    ctx.ui.invalidate();
    playMacroRecord(record, playbackPasses(record, loop), ctx.input, ctx.clock, [&] {
        return ctx.event.stopRequested.load(std::memory_order_acquire) || quitting(ctx);
    });
    ctx.event.macroPlaying.store(false);
    ctx.ui.invalidate();
}

namespace {

// Performs the host action of a row; the one place that acts on HostAction.
struct HostActionRunner {
    ActionContext& ctx;
    void operator()(std::monostate) const {}
    void operator()(const KeyChord& chord) const { pressChord(ctx, chord); }
    void operator()(const StartProgram& program) const { ctx.shell.startProgram(program.role); }
    void operator()(NextProfile) const { nextProfile(ctx); }
    void operator()(const PlayMacro& macro) const {
        if (macro.slot < ctx.macros.count()) {
            playMacro(ctx, macro.slot);
        }
    }
};

} // namespace

void runButtonFunction(ActionContext& ctx, int button) {
    const std::int32_t code =
        ctx.settings.profile.buttonFunction[indexIn(button - 1, kButtonCount)];
    const FunctionRow& f = functionRow(code);
    if (f.dpi != kDpiNone) {
        stepDpiLevel(ctx, f.dpi);
        return;
    }
    std::visit(HostActionRunner{ctx}, f.host);
}

void performPendingEvent(ActionContext& ctx) {
    auto& ev = ctx.event;
    const std::uint8_t code = ev.eventCode.load(std::memory_order_relaxed);
    if (isPressCode(code)) {
        if (const int button = buttonForDeviceId(pressedDeviceId(code)); button != 0) {
            runButtonFunction(ctx, button);
        }
    }
    // stopRequested is cleared on both sides of eventPending: a stop the listener stored while
    // this event ended cannot outlive it (the listener takes its stop back when it then finds no
    // event pending).
    ev.stopRequested.store(false, std::memory_order_seq_cst);
    ev.eventPending.store(false, std::memory_order_seq_cst);
    ev.stopRequested.store(false, std::memory_order_seq_cst);
    ev.eventPending.notify_all(); // for anyone waiting for the executor to be idle
}

ActionExecutor::ActionExecutor(ActionContext ctx, std::function<void()> onThreadStart)
    : ctx_(std::move(ctx)), onThreadStart_(std::move(onThreadStart)) {
    ctx_.quit = &quit_;
}

ActionExecutor::~ActionExecutor() {
    stop();
}

void ActionExecutor::start() {
    if (thread_.joinable()) {
        return;
    }
    quit_.store(false);
    thread_ = std::thread([this] { run(); });
}

void ActionExecutor::stop() {
    if (!thread_.joinable()) {
        return;
    }
    quit_.store(true);
    // The thread waits for eventPending to change; make it change so the thread wakes and sees
    // quit_.
    ctx_.event.eventPending.store(true, std::memory_order_release);
    ctx_.event.eventPending.notify_all();
    thread_.join();
    ctx_.event.eventPending.store(false);
    ctx_.event.stopRequested.store(false);
}

void ActionExecutor::run() {
    if (onThreadStart_) {
        onThreadStart_();
    }
    auto& ev = ctx_.event;
    for (;;) {
        while (!ev.eventPending.load(std::memory_order_acquire)) {
            if (quit_.load()) {
                return;
            }
            ev.eventPending.wait(false, std::memory_order_acquire);
        }
        if (quit_.load()) {
            return;
        }
        performPendingEvent(ctx_);
    }
}

} // namespace rivelo
