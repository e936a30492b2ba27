#pragma once
// Shared test doubles: a recording UiHost and a temporary folder.
#include "ports/ui_host.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace rivelo::test {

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
