/*
 * Answers questions about paths straight from the system and makes the changes a first start
 * needs: private folders, removed files and a copy that leaves an existing target alone. The
 * questions return a bare value without a reason, while the changing calls return an outcome and
 * fill in error if the caller passed one. Nothing is remembered between calls. Failures travel as
 * errno values, so each has to be picked up before another system call overwrites it.
 */
#include "platform/fs/posix_path_system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace rivelo::platform {
namespace {

std::string reason(int err) {
    return std::generic_category().message(err);
}

void setError(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
}

// The whole file, or nothing with errno set.
bool readAll(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            // close() may set errno itself, so the value from read() is kept across it for the
            // caller's message.
            const int err = errno;
            ::close(fd);
            errno = err;
            return false;
        }
        if (n == 0) {
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

// Returns 0 or an errno value. write() may take fewer bytes than offered: of 10 bytes with 4
// taken, the loop goes round with the remaining 6.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        // No progress and no error would repeat forever, so it is reported as a full disk.
        if (n == 0) {
            return ENOSPC;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

} // namespace

std::optional<std::string> PosixPathSystem::environment(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    if (v == nullptr) {
        return std::nullopt;
    }
    // Copied at once, because a later change of the environment may invalidate the pointer. A
    // variable that is set but empty gives an empty string, not nullopt.
    return std::string(v);
}

std::string PosixPathSystem::userDatabaseHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf() gives -1 when the system names no limit; 16384 bytes are used then. The strings of
    // pw point into buf, so the result must be copied out before buf goes.
    std::string buf(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    struct passwd pw {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return {};
    }
    return found->pw_dir;
}

// lstat() looks at the entry itself, so a symbolic link counts as existing even when its target is
// gone. isFile() and isFolder() follow links instead.
bool PosixPathSystem::exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

bool PosixPathSystem::isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PosixPathSystem::isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool PosixPathSystem::isWritableFolder(const std::string& path) {
    // Creating an entry in a folder takes search permission as well as write permission.
    return isFolder(path) && ::access(path.c_str(), W_OK | X_OK) == 0;
}

bool PosixPathSystem::ownedByUser(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // A path that cannot be examined, such as a missing one, counts as the user's own.
        return true;
    }
    return st.st_uid == ::geteuid();
}

bool PosixPathSystem::makePrivateFolders(const std::string& path, std::string* error) {
    if (path.empty()) {
        setError(error, "no folder named");
        return false;
    }
    // Every level from the top, so that only the missing ones are made (mode 0700).
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading slash: "/a/b" gives "/a", then "/a/b", where
        // pos becomes npos and ends the loop. Levels made before a failure stay.
        pos = path.find('/', pos + 1);
        const std::string level = path.substr(0, pos);
        if (level.empty() || isFolder(level)) {
            continue;
        }
        // EEXIST is fine if another process made the folder between the check and this call, but
        // not if a file has the name.
        if (::mkdir(level.c_str(), 0700) != 0 && !(errno == EEXIST && isFolder(level))) {
            setError(error, level + ": " + reason(errno));
            return false;
        }
    }
    return true;
}

bool PosixPathSystem::removeFile(const std::string& path, std::string* error) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        setError(error, path + ": " + reason(errno));
        return false;
    }
    return true;
}

PathSystem::CopyOutcome PosixPathSystem::copyIfAbsent(const std::string& from,
                                                      const std::string& to, std::string* error) {
    if (exists(to)) {
        return CopyOutcome::AlreadyThere;
    }
    std::string bytes;
    if (!readAll(from, bytes)) {
        setError(error, from + ": " + reason(errno));
        return CopyOutcome::Failed;
    }
    const auto slash = to.rfind('/');
    // "a" splits into "." and "a", "/a" into "/" and "a", "/x/a" into "/x" and "a". The later
    // calls work relative to the opened folder, so they stay in it even if its path is renamed.
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : to.substr(0, slash);
    const std::string name = slash == std::string::npos ? to : to.substr(slash + 1);
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        setError(error, folder + ": " + reason(errno));
        return CopyOutcome::Failed;
    }
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".new%ld", static_cast<long>(::getpid()));
    const std::string tmpName = "." + name + suffix;
    ::unlinkat(dir, tmpName.c_str(), 0); // one left by a killed start of this same process id
    const int fd = ::openat(dir, tmpName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        setError(error, folder + ": " + reason(errno));
        ::close(dir);
        return CopyOutcome::Failed;
    }
    int err = writeAll(fd, bytes);
    if (err == 0 && ::fsync(fd) != 0) {
        err = errno;
    }
    // A delayed write error can surface in close(); an earlier error takes precedence.
    if (::close(fd) != 0 && err == 0) {
        err = errno;
    }
    CopyOutcome outcome = CopyOutcome::Created;
    // The check at the top can be outdated by now, so the kernel has to refuse an existing target
    // in the same step as the rename.
    if (err == 0 && ::renameat2(dir, tmpName.c_str(), dir, name.c_str(), RENAME_NOREPLACE) != 0) {
        err = errno;
        if (err == EINVAL || err == ENOSYS) {
            // A file system without the no-replace rename: a hard link is never made over a file.
            err = ::linkat(dir, tmpName.c_str(), dir, name.c_str(), 0) == 0 ? 0 : errno;
        }
        if (err == EEXIST) {
            outcome = CopyOutcome::AlreadyThere; // another start made it meanwhile
            err = 0;
        }
    }
    ::unlinkat(dir, tmpName.c_str(), 0);
    if (err == 0) {
        ::fsync(dir);
    }
    ::close(dir);
    if (err != 0) {
        setError(error, to + ": " + reason(err));
        return CopyOutcome::Failed;
    }
    return outcome;
}

} // namespace rivelo::platform
