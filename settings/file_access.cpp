/*
 * Reads files through the installed FileStore or, without one, through the standard library, turns
 * failed reads into Chinese or English text, and guards files against being overwritten. The guard
 * is a process-wide map from path to mark: keepBeforeOverwrite and neverOverwrite set a mark, and
 * beforeOverwrite looks it up when a write is about to replace that path, then refuses, or has the
 * store make a copy and drops the mark. A copy that was made is reported through fileNotice. Marks
 * and notice handler each have their own mutex, and the handler runs with neither held.
 */
#include "settings/file_access.h"

#include "settings/ini_file.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>

namespace rivelo {
namespace {

namespace fs = std::filesystem;

struct Mark {
    bool keepCopy = false; // else: never overwrite
    std::string why;
};

std::mutex& marksMutex() {
    static std::mutex m;
    return m;
}

// Keyed by the path string exactly as given, so two spellings of one file have separate marks.
// Hold marksMutex for every use.
std::map<std::string, Mark>& marks() {
    static std::map<std::string, Mark> m;
    return m;
}

std::mutex& noticeMutex() {
    static std::mutex m;
    return m;
}

std::function<void(const FileNotice&)>& noticeHandler() {
    static std::function<void(const FileNotice&)> h;
    return h;
}

ReadResult failed(ReadResult::Status status, int err = 0) {
    ReadResult r;
    r.status = status;
    r.error = err;
    return r;
}

// For callers that installed no store: the same rules through the standard library.
ReadResult readWithoutStore(const std::string& path, std::size_t limit) {
    std::error_code ec;
    // The type is asked for before anything is opened, because opening a FIFO for reading would
    // wait for a writer. Symbolic links are followed.
    const auto st = fs::status(path, ec);
    // Only "no such file" counts as Missing; another error, such as a folder that may not be
    // searched, is Failed and keeps its number for readFailureReason.
    if (ec || st.type() == fs::file_type::not_found) {
        return failed(ec && ec != std::errc::no_such_file_or_directory
                          ? ReadResult::Status::Failed
                          : ReadResult::Status::Missing,
                      ec.value());
    }
    switch (st.type()) {
    case fs::file_type::regular:
        break;
    case fs::file_type::directory:
        return failed(ReadResult::Status::Folder);
    case fs::file_type::fifo:
        return failed(ReadResult::Status::Fifo);
    case fs::file_type::character:
    case fs::file_type::block:
        return failed(ReadResult::Status::Device);
    default:
        return failed(ReadResult::Status::NotRegular);
    }
    if (fs::file_size(path, ec) > limit) {
        return failed(ReadResult::Status::TooLarge);
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return failed(ReadResult::Status::NoAccess);
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    ReadResult r;
    r.bytes = ss.str();
    // Checked again on the bytes really read, since the file may have grown after file_size looked
    // at it. Exactly limit bytes are still Ok.
    r.status = r.bytes.size() > limit ? ReadResult::Status::TooLarge : ReadResult::Status::Ok;
    return r;
}

// A file read whole, served in parts.
class FileInMemory final : public OpenedFile {
public:
    explicit FileInMemory(std::string bytes) : bytes_(std::move(bytes)) {}
    std::uint64_t size() const override { return bytes_.size(); }
    // Adds to what out already holds. append cuts n at the end: with 10 bytes held, offset 8 and n
    // 4 add 2. It would throw for an offset past the end, hence the test; there nothing is added
    // and the result is still 0.
    int readAt(std::uint64_t offset, std::size_t n, std::string& out) override {
        if (offset < bytes_.size()) {
            out.append(bytes_, static_cast<std::size_t>(offset), n);
        }
        return 0;
    }

private:
    std::string bytes_;
};

// "20261216-031500", local time.
std::string timeStamp() {
    const std::time_t now = std::time(nullptr);
    // Zeroed so that a failed conversion still gives text of the same shape: "19000100-000000".
    std::tm local{};
    {
        static std::mutex m; // std::localtime's result is shared
        const std::lock_guard<std::mutex> lock(m);
        if (const std::tm* t = std::localtime(&now)) {
            local = *t;
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace

ReadResult readWholeFile(const std::string& path, std::size_t limit) {
    if (FileStore* store = ini::fileStore()) {
        return store->read(path, limit);
    }
    return readWithoutStore(path, limit);
}

OpenResult openForReading(const std::string& path, std::size_t limit) {
    if (FileStore* store = ini::fileStore()) {
        return store->open(path, limit);
    }
    OpenResult r;
    r.result = readWithoutStore(path, limit);
    if (r.ok()) {
        r.file = std::make_unique<FileInMemory>(std::move(r.result.bytes));
        // A moved-from string has unspecified contents; after this the bytes are in file alone and
        // result carries just the status.
        r.result.bytes.clear();
    }
    return r;
}

namespace {

struct ReasonText {
    ReadResult::Status status;
    const char* chinese;
    const char* english;
};

constexpr ReasonText kReasons[] = {
    {ReadResult::Status::Missing, "文件不存在", "no such file"},
    {ReadResult::Status::Folder, "这是一个文件夹，不是文件", "is a folder, not a file"},
    {ReadResult::Status::Fifo, "这是一个管道（FIFO），不是普通文件",
     "is a named pipe (FIFO), not a regular file"},
    {ReadResult::Status::Device, "这是一个设备，不是普通文件", "is a device, not a regular file"},
    {ReadResult::Status::NotRegular, "这不是普通文件", "is not a regular file"},
    {ReadResult::Status::TooLarge, "文件过大，不是有效的文件", "is too large to be a valid file"},
    {ReadResult::Status::NoAccess, "没有读取权限", "permission denied"},
};

} // namespace

std::string readFailureReason(const ReadResult& r, TextLanguage language) {
    if (r.ok()) {
        return {};
    }
    for (const auto& t : kReasons) {
        if (t.status == r.status) {
            return language == TextLanguage::Chinese ? t.chinese : t.english;
        }
    }
    const auto system = std::generic_category().message(r.error);
    return language == TextLanguage::Chinese ? "读取出错（" + system + "）"
                                             : "read error: " + system;
}

std::string readFailureMessage(const std::string& path, const ReadResult& r,
                               TextLanguage language) {
    return language == TextLanguage::Chinese
               ? "无法读取文件 " + path + "：" + readFailureReason(r, language)
               : path + ": " + readFailureReason(r, language);
}

void keepBeforeOverwrite(const std::string& path, const std::string& why) {
    const std::lock_guard<std::mutex> lock(marksMutex());
    auto& m = marks()[path];
    // operator[] has just made an entry with keepCopy false if there was none, so a non-empty why
    // is what tells a real never-overwrite mark from a new entry.
    if (!m.why.empty() && !m.keepCopy) {
        return; // never overwriting stays the stronger mark
    }
    m = Mark{true, why};
}

// Replaces a keep-a-copy mark, so this mark wins in either order of calls. why must not be empty,
// or keepBeforeOverwrite takes the entry for a new one.
void neverOverwrite(const std::string& path, const std::string& why) {
    const std::lock_guard<std::mutex> lock(marksMutex());
    marks()[path] = Mark{false, why};
}

void clearFileMarks(const std::string& path) {
    const std::lock_guard<std::mutex> lock(marksMutex());
    marks().erase(path);
}

// Emptiness is judged by full alone, so a notice with just a brief is dropped. The separator goes
// in only where text already stands: "a" and "b" become "a; b" in an English window.
void FileNotice::add(const FileNotice& more) {
    if (more.empty()) {
        return;
    }
    const char* between = windowLanguage() == TextLanguage::English ? "; " : "；";
    brief += (brief.empty() ? "" : between) + more.brief;
    full += (full.empty() ? "" : between) + more.full;
}

std::string fileNameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The lock is held from lookup to erase, so two writers of one path cannot both make the copy. The
// store's calls run inside it and must not come back to the mark functions: one thread cannot lock
// a std::mutex twice.
WriteResult beforeOverwrite(FileStore& store, const std::string& path) {
    FileNotice notice;
    {
        const std::lock_guard<std::mutex> lock(marksMutex());
        const auto it = marks().find(path);
        if (it == marks().end()) {
            return {};
        }
        if (!it->second.keepCopy) {
            return WriteResult::failure(it->second.why + (windowLanguage() == TextLanguage::English
                                                              ? "; the file was not rewritten"
                                                              : "；未改写该文件"));
        }
        // Nothing there any more (the user removed it): nothing to keep.
        if (readWholeFile(path, 0).status == ReadResult::Status::Missing) {
            // The read above asks only whether the file exists, so limit 0 will do, and any other
            // status goes on to the copy.
            marks().erase(it);
            return {};
        }
        const std::string base = path + ".unreadable-" + timeStamp();
        std::string copy = base;
        WriteResult kept;
        // Any failure, not just a taken name, leads to the next name: first the plain one, then
        // "-2" to "-98", 98 tries in all. The break comes before copy changes, so copy is the name
        // that worked.
        for (int n = 2; n < 100; ++n) {
            kept = store.keepCopy(path, copy);
            if (kept) {
                break;
            }
            copy = base + "-" + std::to_string(n);
        }
        if (!kept) {
            // The mark stays, so the next write tries for a copy again.
            return WriteResult::failure(
                windowLanguage() == TextLanguage::English
                    ? path +
                          ": no copy of the old file could be kept; the file was not rewritten (" +
                          kept.error + ")"
                    : path + "：无法保留原文件的副本，未改写该文件（" + kept.error + "）");
        }
        if (windowLanguage() == TextLanguage::English) {
            notice.full = it->second.why + "; the old file was kept as " + copy;
            notice.brief = "Old file kept as " + fileNameOf(copy);
        } else {
            notice.full = it->second.why + "；原文件已保留为 " + copy;
            notice.brief = "已保留原文件副本：" + fileNameOf(copy);
        }
        marks().erase(it);
    }
    // Outside the lock, so the handler may itself set or clear marks.
    fileNotice(notice);
    return {};
}

void setFileNoticeHandler(std::function<void(const FileNotice&)> handler) {
    const std::lock_guard<std::mutex> lock(noticeMutex());
    noticeHandler() = std::move(handler);
}

void fileNotice(const FileNotice& notice) {
    // The handler is copied and then called unlocked, so it may install another handler or raise a
    // notice without deadlock. A copy taken earlier can still run after a replacement, so what it
    // captures must live long enough.
    std::function<void(const FileNotice&)> h;
    {
        const std::lock_guard<std::mutex> lock(noticeMutex());
        h = noticeHandler();
    }
    if (h) {
        h(notice);
    } else {
        std::fprintf(stderr, "rivelo: %s\n", notice.full.c_str());
    }
}

} // namespace rivelo
