/*
 * Keeps only the newest level in one shared State, so a burst of steps ends in a single write.
 * levelChanged either writes at once or schedules one deferred write. That write, flush() and the
 * destructor all go through writePending, which empties the record, so whoever comes first writes
 * and the others find nothing to do.
 */
#include "services/dpi_level_saver.h"

namespace rivelo {

DpiLevelSaver::DpiLevelSaver(Clock& clock, UiHost& later, Write write, Failure onFailure)
    : clock_(clock), later_(later), write_(std::move(write)), onFailure_(std::move(onFailure)),
      state_(std::make_shared<State>()) {}

DpiLevelSaver::~DpiLevelSaver() {
    flush();
}

void DpiLevelSaver::levelChanged(int profile, int level) {
    std::unique_lock lock(state_->mu);
    State& s = *state_;
    s.pending = true;
    s.profile = profile;
    s.level = level;
    const auto now = clock_.now();
    if (!s.wroteOnce || now - s.lastWrite >= kDpiSaveInterval) {
        const auto r = writePending(lock);
        if (!r && onFailure_) {
            onFailure_(r);
        }
        return;
    }
    if (s.scheduled) {
        return; // the write already on its way takes this level too
    }
    s.scheduled = true;
    // Last write at 10.0 s and a step at 10.3 s give a wait of 700 ms; rounding up keeps the write
    // from coming early.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(s.lastWrite + kDpiSaveInterval - now);
    std::weak_ptr<State> weak = state_;
    lock.unlock();
    later_.runOnUiAfter(wait, [this, weak] {
        // The saver is gone when its state is: nothing to write then (flush() wrote it).
        const auto alive = weak.lock();
        if (!alive) {
            return;
        }
        std::unique_lock l(alive->mu);
        alive->scheduled = false;
        const auto r = writePending(l);
        if (!r && onFailure_) {
            onFailure_(r);
        }
    });
}

ini::WriteResult DpiLevelSaver::flush() {
    std::unique_lock lock(state_->mu);
    return writePending(lock);
}

bool DpiLevelSaver::pending() const {
    std::lock_guard lock(state_->mu);
    return state_->pending;
}

ini::WriteResult DpiLevelSaver::writePending(std::unique_lock<std::mutex>& lock) {
    State& s = *state_;
    if (!s.pending) {
        return {};
    }
    // Cleared and copied before unlocking, so a level arriving during the write is pending anew
    // instead of lost.
    s.pending = false;
    s.wroteOnce = true;
    s.lastWrite = clock_.now();
    const int profile = s.profile;
    const int level = s.level;
    lock.unlock();
    return write_(profile, level);
}

} // namespace rivelo
