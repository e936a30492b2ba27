#pragma once
// Where the settings files are kept, as the logic sees it: a careful read of a whole file, one
// operation that replaces a file's bytes as a whole, and one that keeps a file's bytes under
// another name. The platform's store makes the replacement atomic and durable.
#include <cstddef>
#include <cstdint>
#include <memory>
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

// The outcome of a read.
struct ReadResult {
    enum class Status {
        Ok,         // bytes holds the whole file
        Missing,    // nothing at the path (or a link to nothing)
        Folder,     // a folder
        Fifo,       // a named pipe
        Device,     // a character or block device
        NotRegular, // a socket or another kind of file
        TooLarge,   // a regular file larger than the limit; bytes is empty
        NoAccess,   // the user may not read it
        Failed,     // the read failed (an I/O error); error says why
    };
    Status status = Status::Missing;
    std::string bytes;
    int error = 0; // the system's error number where there is one
    bool ok() const { return status == Status::Ok; }
};

// A file opened for reading by FileStore::open: read in parts, from any place in it.
class OpenedFile {
public:
    virtual ~OpenedFile() = default;
    // Its size when it was opened.
    virtual std::uint64_t size() const = 0;
    // Appends up to n bytes from offset on to out (fewer at the end of the file). 0, or the
    // system's error number.
    virtual int readAt(std::uint64_t offset, std::size_t n, std::string& out) = 0;
};

// The outcome of an open: the file, or why it cannot be read (result's status and error; result
// never holds bytes).
struct OpenResult {
    ReadResult result;
    std::unique_ptr<OpenedFile> file; // when result.ok()
    bool ok() const { return result.ok(); }
};

class FileStore {
public:
    virtual ~FileStore() = default;
    // Reads the whole file at path (links followed) when it is a regular file of at most limit
    // bytes. Never blocks on a named pipe or a device and never reads one: the file is opened
    // without blocking and looked at before any byte is read.
    virtual ReadResult read(const std::string& path, std::size_t limit) = 0;
    // Opens the file at path under the same rules as read (a regular file of at most limit bytes,
    // looked at before any byte is read) and reads nothing yet: for a reader that needs only its
    // first bytes, such as an image's header.
    virtual OpenResult open(const std::string& path, std::size_t limit) = 0;
    // Keeps the file at path, as it is now, under copyPath as well (a new file; an existing one
    // is never replaced). The file at path stays as it was.
    virtual WriteResult keepCopy(const std::string& path, const std::string& copyPath) = 0;
    // Replaces the file at path (a symbolic link is followed) with exactly these bytes. Readers,
    // and the disk after a crash or a power loss, see the old file or the new one, never a mix.
    // The old file's permissions and owner are kept; a new file gets 0666 less the umask. A file
    // that is read-only for its owner, a folder or any other non-regular file is refused. Every
    // failure is reported and leaves the old file as it was and no temporary file behind.
    virtual WriteResult replace(const std::string& path, std::string_view bytes) = 0;
};

} // namespace rivelo
