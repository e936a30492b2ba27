#pragma once
// Where the settings files are kept, as the logic sees it: one operation that replaces a file's
// bytes as a whole. The platform's store makes the replacement atomic and durable.
#include <string>
#include <string_view>
#include <utility>

namespace rivelo {

// The outcome of a write: ok, or why it failed.
struct WriteResult {
    bool ok = true;
    std::string error; // why the write failed, for the user or the log
    explicit operator bool() const { return ok; }
    static WriteResult failure(std::string why) { return {false, std::move(why)}; }
};

class FileStore {
public:
    virtual ~FileStore() = default;
    // Replaces the file at path (a symbolic link is followed) with exactly these bytes. Readers,
    // and the disk after a crash or a power loss, see the old file or the new one, never a mix.
    // The old file's permissions and owner are kept; a new file gets 0666 less the umask. A file
    // that is read-only for its owner, a folder or any other non-regular file is refused. Every
    // failure is reported and leaves the old file as it was and no temporary file behind.
    virtual WriteResult replace(const std::string& path, std::string_view bytes) = 0;
};

} // namespace rivelo
