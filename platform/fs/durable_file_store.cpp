#include "platform/fs/durable_file_store.h"

#include "settings/ini_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace rivelo::platform {
namespace {

std::string reason(int err) {
    return std::generic_category().message(err);
}

WriteResult failure(const std::string& path, const std::string& what, int err) {
    return WriteResult::failure(path + ": " + what + ": " + reason(err));
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    // Gives the descriptor up: the caller closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; the close's own error (a late write error on some file systems) is returned.
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

// 0 when every byte was written, else the error (ENOSPC on a full disk).
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            return ENOSPC;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

int syncDescriptor(int fd) {
    while (::fsync(fd) != 0) {
        if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// A name no other writer uses right now: the process id, a count and the clock. The file is
// created with O_EXCL, so a name still taken (a temporary file left by a killed writer) is
// skipped, never reused.
std::string temporaryName(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    const auto ticks = static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld-%u-%llx", static_cast<long>(::getpid()),
                  counter.fetch_add(1), ticks & 0xFFFFFF);
    return "." + name + suffix;
}

// The file a write replaces: the path itself, or the file a symbolic link there points to.
bool resolveTarget(const std::string& path, std::string& target, int& err) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            err = errno;
            return false;
        }
        target = real;
        std::free(real);
        return true;
    }
    target = path;
    return true;
}

ReadResult::Status kindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return ReadResult::Status::Ok;
    }
    if (S_ISDIR(mode)) {
        return ReadResult::Status::Folder;
    }
    if (S_ISFIFO(mode)) {
        return ReadResult::Status::Fifo;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return ReadResult::Status::Device;
    }
    return ReadResult::Status::NotRegular;
}

ReadResult readFailure(ReadResult::Status status, int err = 0) {
    ReadResult r;
    r.status = status;
    r.error = err;
    return r;
}

// Reads every byte of fd into out, at most limit + 1 of them (so that a file that grew past the
// limit after fstat is seen to be too large). 0 or the error.
int readUpTo(int fd, std::size_t limit, std::string& out) {
    char buffer[65536];
    while (out.size() <= limit) {
        const std::size_t want = std::min(sizeof buffer, limit + 1 - out.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (n == 0) {
            break;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return 0;
}

// Opens path for reading without blocking (a named pipe with no writer, or a device, must not
// make it wait) and checks what the opened file is: a regular file of at most limit bytes, else
// why not. size is its size then.
ReadResult openChecked(const std::string& path, std::size_t limit, Descriptor& fd,
                       std::uint64_t& size) {
    fd.reset(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        const int err = errno;
        switch (err) {
        case ENOENT:
            return readFailure(ReadResult::Status::Missing, err);
        case EACCES:
        case EPERM:
            return readFailure(ReadResult::Status::NoAccess, err);
        case EISDIR:
            return readFailure(ReadResult::Status::Folder, err);
        case ENXIO: // a socket, or a device with nothing behind it
            return readFailure(ReadResult::Status::NotRegular, err);
        default:
            return readFailure(ReadResult::Status::Failed, err);
        }
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        return readFailure(ReadResult::Status::Failed, errno);
    }
    if (const auto kind = kindOf(st.st_mode); kind != ReadResult::Status::Ok) {
        return readFailure(kind);
    }
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > limit) {
        return readFailure(ReadResult::Status::TooLarge);
    }
    size = static_cast<std::uint64_t>(st.st_size);
    ReadResult ok;
    ok.status = ReadResult::Status::Ok;
    return ok;
}

class DescriptorFile final : public OpenedFile {
public:
    DescriptorFile(Descriptor& fd, std::uint64_t size) : fd_(fd.release()), size_(size) {}
    std::uint64_t size() const override { return size_; }
    int readAt(std::uint64_t offset, std::size_t n, std::string& out) override {
        const std::size_t start = out.size();
        out.resize(start + n);
        std::size_t got = 0;
        while (got < n) {
            const ssize_t r = ::pread(fd_.get(), out.data() + start + got, n - got,
                                      static_cast<off_t>(offset + got));
            if (r < 0 && errno == EINTR) {
                continue;
            }
            if (r <= 0) {
                const int err = r < 0 ? errno : 0;
                out.resize(start + got);
                return err;
            }
            got += static_cast<std::size_t>(r);
        }
        return 0;
    }

private:
    Descriptor fd_;
    std::uint64_t size_;
};

} // namespace

ReadResult DurableFileStore::read(const std::string& path, std::size_t limit) {
    Descriptor fd;
    std::uint64_t size = 0;
    if (ReadResult opened = openChecked(path, limit, fd, size); !opened.ok()) {
        return opened;
    }
    ReadResult r;
    r.bytes.reserve(static_cast<std::size_t>(size));
    if (const int err = readUpTo(fd.get(), limit, r.bytes); err != 0) {
        return readFailure(ReadResult::Status::Failed, err);
    }
    if (r.bytes.size() > limit) {
        return readFailure(ReadResult::Status::TooLarge);
    }
    r.status = ReadResult::Status::Ok;
    return r;
}

OpenResult DurableFileStore::open(const std::string& path, std::size_t limit) {
    Descriptor fd;
    std::uint64_t size = 0;
    OpenResult r;
    r.result = openChecked(path, limit, fd, size);
    if (r.ok()) {
        r.file = std::make_unique<DescriptorFile>(fd, size);
    }
    return r;
}

WriteResult DurableFileStore::keepCopy(const std::string& path, const std::string& copyPath) {
    std::string target;
    int err = 0;
    if (!resolveTarget(path, target, err)) {
        return failure(path, "cannot follow the link", err);
    }
    if (::link(target.c_str(), copyPath.c_str()) == 0) {
        return {};
    }
    err = errno;
    if (err == EEXIST) {
        return failure(copyPath, "cannot keep a copy", err);
    }
    // No hard links here (another file system, a FAT stick): a copy of the bytes.
    Descriptor in(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st {};
    if (in.get() < 0 || ::fstat(in.get(), &st) != 0) {
        return failure(path, "cannot read the file to copy", errno);
    }
    if (!S_ISREG(st.st_mode)) {
        return WriteResult::failure(path + ": is not a regular file");
    }
    Descriptor out(::open(copyPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                          static_cast<mode_t>(st.st_mode & 0777)));
    if (out.get() < 0) {
        return failure(copyPath, "cannot keep a copy", errno);
    }
    std::string bytes;
    if ((err = readUpTo(in.get(), static_cast<std::size_t>(st.st_size), bytes)) != 0 ||
        (err = writeAll(out.get(), bytes)) != 0 || (err = syncDescriptor(out.get())) != 0 ||
        (err = out.close()) != 0) {
        ::unlink(copyPath.c_str());
        return failure(copyPath, "cannot keep a copy", err);
    }
    return {};
}

namespace {

// The file a replacement may take the place of: none yet, or a writable regular file (old
// receives its status). An empty result when it may go on.
WriteResult checkReplaceable(const std::string& path, const std::string& target, struct stat& old,
                             bool& existed) {
    existed = true;
    if (::stat(target.c_str(), &old) != 0) {
        const int err = errno;
        if (err != ENOENT) {
            return failure(path, "cannot reach the file", err);
        }
        existed = false;
    } else if (S_ISDIR(old.st_mode)) {
        return WriteResult::failure(path + ": is a folder");
    } else if (!S_ISREG(old.st_mode)) {
        return WriteResult::failure(path + ": is not a regular file");
    } else if ((old.st_mode & S_IWUSR) == 0) {
        return WriteResult::failure(path + ": the file is read-only");
    }
    return {};
}

// A new temporary file beside `name` in the folder dir; its name in tmpName. 0 or the error.
int openTemporary(int dir, const std::string& name, std::string& tmpName, Descriptor& tmp) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmpName = temporaryName(name);
        // 0666: the kernel takes off the umask (and applies the folder's default ACL).
        const int fd =
            ::openat(dir, tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tmp.reset(fd);
            return 0;
        }
        if (errno != EEXIST) {
            return errno;
        }
    }
    return EEXIST;
}

// The replacement keeps the old file's owner and permissions. An empty result, or what failed.
std::optional<std::pair<const char*, int>> keepOwnerAndMode(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        return std::pair{"cannot keep the file's owner", errno};
    }
    if ((now.st_uid != old.st_uid || now.st_gid != old.st_gid) &&
        ::fchown(fd, old.st_uid, old.st_gid) != 0) {
        return std::pair{"cannot keep the file's owner", errno};
    }
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0) {
        return std::pair{"cannot keep the file's permissions", errno};
    }
    return std::nullopt;
}

} // namespace

WriteResult DurableFileStore::replace(const std::string& path, std::string_view bytes) {
    std::string target;
    int err = 0;
    if (!resolveTarget(path, target, err)) {
        return failure(path, "cannot follow the link", err);
    }
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : target.substr(0, slash);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return WriteResult::failure(path + ": is a folder");
    }
    struct stat old {};
    bool existed = true;
    if (auto r = checkReplaceable(path, target, old, existed); !r) {
        return r;
    }
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) {
        err = errno;
        return failure(path, "cannot open the folder " + folder, err);
    }
    std::string tmpName;
    Descriptor tmp;
    if ((err = openTemporary(dir.get(), name, tmpName, tmp)) != 0) {
        return failure(path, "cannot write in " + folder, err);
    }

    // From here on, a failure removes the temporary file.
    auto abandon = [&](const std::string& what, int e) {
        ::unlinkat(dir.get(), tmpName.c_str(), 0);
        return failure(path, what, e);
    };
    if (existed) {
        if (const auto failed = keepOwnerAndMode(tmp.get(), old)) {
            return abandon(failed->first, failed->second);
        }
    }
    if ((err = writeAll(tmp.get(), bytes)) != 0) {
        return abandon("write failed", err);
    }
    if ((err = syncDescriptor(tmp.get())) != 0) {
        return abandon("sync failed", err);
    }
    if ((err = tmp.close()) != 0) {
        return abandon("write failed", err);
    }
    if (::renameat(dir.get(), tmpName.c_str(), dir.get(), name.c_str()) != 0) {
        err = errno;
        return abandon("cannot replace the file", err);
    }
    // The rename is on disk only once the folder is; EINVAL: this file system keeps no folder
    // to sync (the rename is already as durable as it gets).
    if ((err = syncDescriptor(dir.get())) != 0 && err != EINVAL) {
        return failure(path, "written, but the folder could not be synced", err);
    }
    return {};
}

void installFileStore() {
    static DurableFileStore store;
    ini::setFileStore(&store);
}

} // namespace rivelo::platform
