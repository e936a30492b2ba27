#pragma once
// The DPI level a mouse button steps to is saved to config.ini at most once a second: the first
// step after a quiet second is written at once, the steps within the following second are written
// together when that second has passed, and a level still pending is written by flush() (the
// program's end). A chattering DPI button so costs one synced rewrite a second, not one a press.
#include "ports/clock.h"
#include "ports/ui_host.h"
#include "settings/ini_file.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace rivelo {

inline constexpr auto kDpiSaveInterval = std::chrono::seconds(1);

class DpiLevelSaver {
public:
    // Writes DPI_LEVEL = level into profile n's section.
    using Write = std::function<ini::WriteResult(int profile, int level)>;
    using Failure = std::function<void(const ini::WriteResult&)>;

    // later: the UI the deferred write is handed to (runOnUiAfter); it outlives the saver or
    // drops what it holds when it goes.
    DpiLevelSaver(Clock& clock, UiHost& later, Write write, Failure onFailure = {});
    ~DpiLevelSaver();
    DpiLevelSaver(const DpiLevelSaver&) = delete;
    DpiLevelSaver& operator=(const DpiLevelSaver&) = delete;

    // The level of profile n changed (any thread).
    void levelChanged(int profile, int level);
    // Writes the pending level now, if any (any thread). Returns the write's result.
    ini::WriteResult flush();
    bool pending() const;

private:
    struct State {
        mutable std::mutex mu;
        bool pending = false;
        bool scheduled = false;
        int profile = 0;
        int level = 0;
        bool wroteOnce = false;
        Clock::TimePoint lastWrite{};
    };
    // Writes what is pending (the lock held by the caller is released for the write).
    ini::WriteResult writePending(std::unique_lock<std::mutex>& lock);

    Clock& clock_;
    UiHost& later_;
    Write write_;
    Failure onFailure_;
    std::shared_ptr<State> state_;
};

} // namespace rivelo
