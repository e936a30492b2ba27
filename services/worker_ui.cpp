#include "services/worker_ui.h"

#include <cstdio>

namespace rivelo {

WorkerUi::WorkerUi(UiHost& inner)
    : inner_(inner), uiThread_(std::this_thread::get_id()), shared_(std::make_shared<Shared>()) {}

void WorkerUi::messageBox(const std::string& text) {
    if (closed()) {
        std::fprintf(stderr, "rivelo: %s\n", text.c_str());
        return;
    }
    if (std::this_thread::get_id() == uiThread_) {
        inner_.messageBox(text);
        return;
    }
    // The box runs on the UI thread; the worker waits for it, or for the close. The task holds
    // the shared state, not this object, so it may run after the close.
    auto done = std::make_shared<bool>(false);
    auto shared = shared_;
    UiHost* inner = &inner_;
    inner_.runOnUi([shared, done, inner, text] {
        {
            std::lock_guard lock(shared->mu);
            if (shared->closed) {
                return;
            }
        }
        inner->messageBox(text);
        std::lock_guard lock(shared->mu);
        *done = true;
        shared->cv.notify_all();
    });
    std::unique_lock lock(shared->mu);
    shared->cv.wait(lock, [&] { return *done || shared->closed; });
}

void WorkerUi::invalidate() {
    inner_.invalidate();
}

void WorkerUi::runOnUi(std::function<void()> fn) {
    inner_.runOnUi(std::move(fn));
}

void WorkerUi::runOnUiAfter(std::chrono::milliseconds delay, std::function<void()> fn) {
    inner_.runOnUiAfter(delay, std::move(fn));
}

void WorkerUi::close() {
    std::lock_guard lock(shared_->mu);
    shared_->closed = true;
    shared_->cv.notify_all();
}

bool WorkerUi::closed() const {
    std::lock_guard lock(shared_->mu);
    return shared_->closed;
}

} // namespace rivelo
