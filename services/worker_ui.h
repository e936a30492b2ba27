#pragma once
// The UI as the worker threads see it. A message box asked for by a worker is handed to the UI
// thread and the worker waits for it to be closed, unless the program is closing: close() ends
// every such wait at once and later requests return at once, so a UI thread that stops a worker
// never waits for a worker that waits for the UI thread.
#include "ports/ui_host.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace rivelo {

class WorkerUi final : public UiHost {
public:
    // Constructed on the UI thread; inner is the UI itself and outlives every box shown.
    explicit WorkerUi(UiHost& inner);

    // On the UI thread: the box at once. On a worker: the box on the UI thread, waited for until
    // the user closed it or close() was called.
    void messageBox(const std::string& text) override;
    void invalidate() override;
    void runOnUi(std::function<void()> fn) override;
    void runOnUiAfter(std::chrono::milliseconds delay, std::function<void()> fn) override;

    // From here on no box is shown and no wait lasts. Safe from any thread.
    void close();
    bool closed() const;

private:
    struct Shared {
        std::mutex mu;
        std::condition_variable cv;
        bool closed = false;
    };
    UiHost& inner_;
    std::thread::id uiThread_;
    std::shared_ptr<Shared> shared_;
};

} // namespace rivelo
