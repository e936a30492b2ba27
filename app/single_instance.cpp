#include "app/single_instance.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace rivelo {
namespace {

// What a later copy sends, and the most a connection may send before it is dropped.
constexpr char kShowRequest[] = "show";
constexpr qsizetype kMaxRequest = 64;
// How long a later copy tries to reach the first (which may still be starting up), and how long
// the first copy keeps a connection that sends nothing.
constexpr int kReachFirstMs = 3000;
constexpr int kRetryMs = 50;
constexpr int kIdleConnectionMs = 5000;

// A folder of this user, not a link, that no one else may enter (mode 0700).
bool isPrivateFolder(const QByteArray& path) {
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) {
        return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

// Makes path and the folders above it that are missing (the last one 0700).
void makeFolders(const QByteArray& path) {
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1)) {
        ::mkdir(path.left(slash).constData(), 0700);
    }
    ::mkdir(path.constData(), 0700);
}

// Letters, digits, '.', '-' and '_' of the key; everything else becomes '_'.
QString fileNameOf(const QString& key) {
    QString name;
    for (const QChar c : key) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                           (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'_';
        name += plain ? c : QChar(u'_');
    }
    if (name.isEmpty() || name.startsWith(u'.')) {
        name.prepend(u'_');
    }
    return name;
}

void warn(const QString& text) {
    std::fprintf(stderr, "rivelo: %s\n", text.toLocal8Bit().constData());
}

QString errorText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// The address of the socket file at path; false when the path does not fit in one.
bool socketAddress(const QByteArray& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof addr.sun_path) {
        return false;
    }
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

const sockaddr* asSockaddr(const sockaddr_un& addr) {
    return reinterpret_cast<const sockaddr*>(&addr);
}

// Binds fd to path and listens, with the socket file open to this user only (its mode is set
// before anyone can connect). Returns 0, or the errno of what failed.
int bindAndListen(int fd, const QByteArray& path) {
    sockaddr_un addr;
    if (!socketAddress(path, addr)) {
        return ENAMETOOLONG;
    }
    if (::bind(fd, asSockaddr(addr), sizeof addr) != 0) {
        return errno;
    }
    if (::chmod(path.constData(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int err = errno;
        ::unlink(path.constData());
        return err;
    }
    return 0;
}

// Waits until fd can be written to, or the deadline passes.
bool waitWritable(int fd, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, POLLOUT, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(deadline.remainingTime()));
        if (rc > 0) {
            return (p.revents & POLLOUT) != 0;
        }
        if (rc == 0 || errno != EINTR) {
            return false;
        }
    }
}

// A connection to the socket at addr, or -1 (nobody listens there yet, or its queue is full).
int connectTo(const sockaddr_un& addr, const QDeadlineTimer& deadline) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, asSockaddr(addr), sizeof addr) == 0) {
        return fd;
    }
    // Interrupted or still under way: the connection goes on and its end is told by writability.
    if (errno == EINPROGRESS || errno == EINTR) {
        int err = 0;
        socklen_t len = sizeof err;
        if (waitWritable(fd, deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 &&
            err == 0) {
            return fd;
        }
    }
    ::close(fd);
    return -1;
}

// Writes all of data to fd before the deadline. A peer that has gone makes it fail (no SIGPIPE).
bool sendAll(int fd, QByteArrayView data, const QDeadlineTimer& deadline) {
    while (!data.isEmpty()) {
        const ssize_t n = ::send(fd, data.data(), static_cast<size_t>(data.size()), MSG_NOSIGNAL);
        if (n > 0) {
            data = data.sliced(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                   waitWritable(fd, deadline)) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// One connection of a later copy. Reads whatever has come whenever the socket has data, never
// waiting for more, and ends after a full line (a "show" line asks for the window), after more
// than kMaxRequest bytes without one, when the other end closes, or after kIdleConnectionMs.
class Connection : public QObject {
public:
    Connection(int fd, std::function<void()> onShow, QObject* parent)
        : QObject(parent), fd_(fd), onShow_(std::move(onShow)),
          notifier_(fd, QSocketNotifier::Read) {
        connect(&notifier_, &QSocketNotifier::activated, this, &Connection::readSome);
        idle_.setSingleShot(true);
        connect(&idle_, &QTimer::timeout, this, &Connection::drop);
        idle_.start(kIdleConnectionMs);
        readSome(); // the request may have arrived with the connection
    }
    ~Connection() override { closeFd(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

private:
    void readSome() {
        char chunk[kMaxRequest + 1];
        while (fd_ >= 0) {
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return; // the rest comes later
            }
            if (n <= 0) {
                drop(); // closed without a full line, or failed
                return;
            }
            request_.append(chunk, n);
            const qsizetype end = request_.indexOf('\n');
            if (end >= 0 && end < kMaxRequest) {
                const bool show = request_.left(end).trimmed() == kShowRequest;
                drop();
                if (show) {
                    onShow_();
                }
                return;
            }
            if (request_.size() > kMaxRequest) {
                drop();
            }
        }
    }

    // Closes the connection now; the object goes when the event loop next runs (this may be
    // called from its own notifier's signal).
    void drop() {
        if (fd_ >= 0) {
            closeFd();
            deleteLater();
        }
    }

    void closeFd() {
        if (fd_ >= 0) {
            notifier_.setEnabled(false);
            idle_.stop();
            ::close(fd_);
            fd_ = -1;
        }
    }

    int fd_;
    std::function<void()> onShow_;
    QSocketNotifier notifier_;
    QTimer idle_;
    QByteArray request_;
};

} // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

SingleInstance::~SingleInstance() {
    // The socket file goes before the lock is released: the next first copy makes its own.
    if (listenFd_ >= 0) {
        delete listenNotifier_;
        ::close(listenFd_);
        ::unlink(QFile::encodeName(serverPath_).constData());
    }
    if (lockFd_ >= 0) {
        ::close(lockFd_);
    }
}

QString SingleInstance::privateFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/') && isPrivateFolder(runtime)) {
        return QFile::decodeName(runtime);
    }
    // Without a private runtime folder: a folder of the user's own cache, which no other user can
    // make first (a shared folder such as /tmp would let another user take the name).
    QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (!cache.startsWith('/')) {
        const QByteArray home = qgetenv("HOME");
        if (!home.startsWith('/')) {
            return {};
        }
        cache = home + "/.cache";
    }
    const QByteArray fallback = cache + "/rivelo";
    makeFolders(fallback);
    return isPrivateFolder(fallback) ? QFile::decodeName(fallback) : QString();
}

bool SingleInstance::listening() const {
    return listenFd_ >= 0;
}

bool SingleInstance::claim() {
    if (claimed_) {
        return true;
    }
    if (busClaim_) {
        if (const std::optional<bool> first = busClaim_()) {
            claimed_ = *first;
            return *first;
        }
    }
    const QString folder = privateFolder();
    if (folder.isEmpty()) {
        warn(QStringLiteral("no private folder for the single-instance lock ($XDG_RUNTIME_DIR "
                            "and $XDG_CACHE_HOME/rivelo are missing or not private); running "
                            "anyway"));
        claimed_ = true;
        return true;
    }
    const QString base = folder + u'/' + fileNameOf(key_);
    const QString lockPath = base + QStringLiteral(".lock");
    serverPath_ = base + QStringLiteral(".socket");

    // Close-on-exec: a program started by a button must not keep the lock after this copy ends.
    lockFd_ = ::open(QFile::encodeName(lockPath).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0) {
        warn(QStringLiteral("cannot open %1: %2; running anyway").arg(lockPath, errorText(errno)));
        serverPath_.clear();
        claimed_ = true;
        return true;
    }
    int rc;
    do {
        rc = ::flock(lockFd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(lockFd_);
        lockFd_ = -1;
        if (err == EWOULDBLOCK) {
            askFirstCopyToShow();
            return false;
        }
        warn(QStringLiteral("cannot lock %1: %2; running anyway").arg(lockPath, errorText(err)));
        serverPath_.clear();
        claimed_ = true;
        return true;
    }

    claimed_ = true;
    listen();
    return true;
}

void SingleInstance::listen() {
    const QByteArray path = QFile::encodeName(serverPath_);
    // This copy is the first: a socket file left here belongs to a copy that has ended.
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        ::unlink(path.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int err = fd < 0 ? errno : bindAndListen(fd, path);
    if (err != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        warn(QStringLiteral("cannot listen on %1: %2; a second copy will not find this one")
                 .arg(serverPath_, errorText(err)));
        return;
    }
    listenFd_ = fd;
    listenNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listenNotifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
}

void SingleInstance::askFirstCopyToShow() {
    sockaddr_un addr;
    if (!socketAddress(QFile::encodeName(serverPath_), addr)) {
        return; // no copy can listen there
    }
    // The first copy may hold the lock but not listen yet: try again for a while.
    const QDeadlineTimer reach(kReachFirstMs);
    int fd;
    while ((fd = connectTo(addr, reach)) < 0) {
        if (reach.hasExpired()) {
            return; // it runs but does not answer; this copy still ends
        }
        QThread::msleep(kRetryMs);
    }
    const QByteArray request = QByteArray(kShowRequest) + '\n';
    sendAll(fd, request, QDeadlineTimer(kReachFirstMs));
    ::close(fd);
}

void SingleInstance::acceptConnections() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            new Connection(
                fd, [this] { emit showRequested(); }, this);
        } else if (errno != EINTR && errno != ECONNABORTED) {
            return; // none left (EAGAIN), or none can be taken now: the notifier tells again
        }
    }
}

} // namespace rivelo
