#pragma once
// Shared test doubles of the unit and UI tests: the file store of the whole test program, a
// store that counts replacements, a recording UiHost, a clock whose time of day the test sets,
// scripted power events and a temporary folder.
#include "platform/fs/durable_file_store.h"
#include "ports/clock.h"
#include "ports/file_store.h"
#include "ports/power_events.h"
#include "ports/ui_host.h"
#include "settings/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace rivelo::test {

// Every settings write of a test program that includes this header goes through the platform's
// durable store, as in the program (tests that need another store install it for a while and put
// this one back).
class FileStoreEnvironment final : public ::testing::Environment {
public:
    void SetUp() override { platform::installFileStore(); }
};
inline ::testing::Environment* const kFileStoreEnvironment =
    ::testing::AddGlobalTestEnvironment(new FileStoreEnvironment);

// The installed store, with every replacement counted, while it lives.
class CountingFileStore final : public FileStore {
public:
    CountingFileStore() : inner_(ini::fileStore()) { ini::setFileStore(this); }
    ~CountingFileStore() override { ini::setFileStore(inner_); }
    CountingFileStore(const CountingFileStore&) = delete;
    CountingFileStore& operator=(const CountingFileStore&) = delete;

    ReadResult read(const std::string& path, std::size_t limit) override {
        return inner_->read(path, limit);
    }
    OpenResult open(const std::string& path, std::size_t limit) override {
        return inner_->open(path, limit);
    }
    WriteResult keepCopy(const std::string& path, const std::string& copyPath) override {
        return inner_->keepCopy(path, copyPath);
    }
    WriteResult replace(const std::string& path, std::string_view bytes) override {
        std::lock_guard lock(mu_);
        ++replaces_[path];
        return inner_->replace(path, bytes);
    }
    // How many times the file at path was replaced.
    int replaces(const std::string& path) {
        std::lock_guard lock(mu_);
        return replaces_[path];
    }

private:
    FileStore* inner_;
    std::mutex mu_;
    std::map<std::string, int> replaces_;
};

class RecordingUiHost final : public UiHost {
public:
    void messageBox(const std::string& text) override {
        std::lock_guard lock(mu);
        messages.push_back(text);
    }
    void invalidate() override {
        std::lock_guard lock(mu);
        ++invalidations;
    }
    void runOnUi(std::function<void()> fn) override { fn(); }
    std::vector<std::string> takeMessages() {
        std::lock_guard lock(mu);
        return std::exchange(messages, {});
    }

    std::mutex mu;
    std::vector<std::string> messages;
    int invalidations = 0;
};

// A clock whose time of day the test sets; its steady time stands still.
class TimeOfDayClock final : public Clock {
public:
    TimePoint now() override { return {}; }
    void sleepUntil(TimePoint) override {}
    std::uint32_t timeOfDayMs() override { return ms; }
    std::uint32_t ms = 0;
};

// Sleep and resume as the test says; it can also offer no notifications at all.
class ScriptedPowerEvents final : public PowerEvents {
public:
    bool available = true;
    bool start(Handler h) override {
        if (!available) {
            return false;
        }
        handler_ = std::move(h);
        return true;
    }
    void stop() override { handler_ = nullptr; }
    void fire(PowerEvent e) {
        if (handler_) {
            handler_(e);
        }
    }
    bool started() const { return static_cast<bool>(handler_); }

private:
    Handler handler_;
};

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("rivelo-test-" + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// "a\nb" as UTF-16LE bytes with BOM (ASCII input only).
inline std::string utf16le(std::string_view ascii, bool bom = true) {
    std::string out = bom ? std::string("\xFF\xFE") : std::string();
    for (const char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

} // namespace rivelo::test
