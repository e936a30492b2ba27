#include "desktop/single_instance.h"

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

// What a later copy sends, what the first answers once it has taken the request, and the most a
// connection may send before it is dropped.
constexpr char kShowRequest[] = "show";
constexpr char kShowAnswer[] = "ok";
constexpr qsizetype kMaxRequest = 64;
// How long a later copy tries to connect (the first may have taken the lock and not listen yet),
// how long it waits for the answer (the first answers once its start-up reaches the event loop),
// and how long the first copy keeps a connection that sends nothing.
constexpr int kReachFirstMs = 3000;
constexpr int kRetryMs = 50;
constexpr int kAnswerMs = 20000;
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

// What a file of this mode is, for a message.
QString kindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return QStringLiteral("a regular file");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("a FIFO");
    }
    if (S_ISDIR(mode)) {
        return QStringLiteral("a folder");
    }
    if (S_ISLNK(mode)) {
        return QStringLiteral("a symbolic link");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("a device");
    }
    return QStringLiteral("not a socket");
}

// The user at the other end of a socket: the connecting copy's for an accepted one, the listening
// copy's (when it began to listen) for a connected one.
std::optional<uid_t> peerUid(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) {
        return std::nullopt;
    }
    return cred.uid;
}

QString userText(std::optional<uid_t> uid) {
    return uid ? QStringLiteral("user %1").arg(*uid) : QStringLiteral("an unknown user");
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

// Waits until fd is ready for events (POLLIN or POLLOUT), or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(deadline.remainingTime()));
        if (rc > 0) {
            return (p.revents & (events | POLLHUP | POLLERR)) != 0;
        }
        if (rc == 0 || errno != EINTR) {
            return false;
        }
    }
}

// A connection to the socket at addr, or -1 with err set (ENOENT or ECONNREFUSED: nobody listens
// there yet; EAGAIN: its queue is full).
int connectTo(const sockaddr_un& addr, const QDeadlineTimer& deadline, int& err) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        err = errno;
        return -1;
    }
    if (::connect(fd, asSockaddr(addr), sizeof addr) == 0) {
        return fd;
    }
    err = errno;
    // Interrupted or still under way: the connection goes on and its end is told by writability.
    if (err == EINPROGRESS || err == EINTR) {
        socklen_t len = sizeof err;
        if (!waitFor(fd, POLLOUT, deadline)) {
            err = ETIMEDOUT;
        } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) {
            err = errno;
        } else if (err == 0) {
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
                   waitFor(fd, POLLOUT, deadline)) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// Reads the first line fd sends before the deadline (without its '\n'). Nothing when the peer
// closes first, fails, sends too much without one, or the deadline passes (timedOut).
std::optional<QByteArray> readLine(int fd, const QDeadlineTimer& deadline, bool& timedOut) {
    timedOut = false;
    QByteArray got;
    while (got.size() <= kMaxRequest) {
        if (const qsizetype end = got.indexOf('\n'); end >= 0) {
            return got.left(end);
        }
        char chunk[kMaxRequest];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            got.append(chunk, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLIN, deadline)) {
                timedOut = deadline.hasExpired();
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// One connection of a later copy. Reads whatever has come whenever the socket has data, never
// waiting for more, and ends after a full line (a "show" line is answered and asks for the
// window), after more than kMaxRequest bytes without one, when the other end closes, or after
// kIdleConnectionMs.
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
                if (show) {
                    // A few bytes into an empty socket: they fit at once, and a later copy that
                    // has gone loses nothing.
                    const QByteArray answer = QByteArray(kShowAnswer) + '\n';
                    ::send(fd_, answer.constData(), static_cast<size_t>(answer.size()),
                           MSG_NOSIGNAL | MSG_DONTWAIT);
                }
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

bool peerIsOwnUser(std::optional<uid_t> peerUid, uid_t ownUid) {
    return peerUid.has_value() && *peerUid == ownUid;
}

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent), key_(key) {}

SingleInstance::~SingleInstance() {
    // The socket file goes before the lock is released: the next first copy makes its own. Only
    // the file this copy made: whatever has taken its place since is left alone.
    if (listenFd_ >= 0) {
        delete listenNotifier_;
        ::close(listenFd_);
        const QByteArray path = QFile::encodeName(serverPath_);
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) &&
            st.st_dev == listenDev_ && st.st_ino == listenIno_) {
            ::unlink(path.constData());
        }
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

SingleInstance::Claim SingleInstance::claim() {
    if (!claimed_) {
        claimed_ = takeLock();
        // The bus name only once the lock is this copy's: whatever the bus says, this copy runs.
        if (*claimed_ == Claim::First && busClaim_) {
            busName_ = busClaim_();
        }
    }
    return *claimed_;
}

SingleInstance::Claim SingleInstance::takeLock() {
    const QString folder = privateFolder();
    if (folder.isEmpty()) {
        warn(QStringLiteral("no private folder for the single-instance lock ($XDG_RUNTIME_DIR "
                            "and $XDG_CACHE_HOME/rivelo are missing or not private); running "
                            "anyway"));
        return Claim::First;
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
        return Claim::First;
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
            return askFirstCopyToShow(lockPath) ? Claim::Shown : Claim::Unreachable;
        }
        warn(QStringLiteral("cannot lock %1: %2; running anyway").arg(lockPath, errorText(err)));
        serverPath_.clear();
        return Claim::First;
    }
    listen();
    return Claim::First;
}

void SingleInstance::listen() {
    const QByteArray path = QFile::encodeName(serverPath_);
    // This copy is the first: a socket file left here belongs to a copy that has ended.
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        ::unlink(path.constData());
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    int err = fd < 0 ? errno : bindAndListen(fd, path);
    if (err == 0 && ::lstat(path.constData(), &st) != 0) {
        err = errno;
        ::unlink(path.constData());
    }
    if (err != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        warn(QStringLiteral("cannot listen on %1: %2; a second copy will not find this one")
                 .arg(serverPath_, errorText(err)));
        return;
    }
    listenFd_ = fd;
    listenDev_ = st.st_dev;
    listenIno_ = st.st_ino;
    listenNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listenNotifier_, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
}

bool SingleInstance::askFirstCopyToShow(const QString& lockPath) {
    const auto fail = [&](const QString& why) {
        reason_ =
            QStringLiteral("another copy holds %1 but cannot be reached: %2").arg(lockPath, why);
        warn(reason_);
        return false;
    };
    const QByteArray path = QFile::encodeName(serverPath_);
    sockaddr_un addr;
    if (!socketAddress(path, addr)) {
        return fail(QStringLiteral("%1 is too long for a socket's name").arg(serverPath_));
    }
    // The first copy may hold the lock but not listen yet: try again for a while.
    const QDeadlineTimer reach(kReachFirstMs);
    int fd;
    int err = 0;
    for (;;) {
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && !S_ISSOCK(st.st_mode)) {
            return fail(
                QStringLiteral("%1 is %2, not its socket").arg(serverPath_, kindOf(st.st_mode)));
        }
        if ((fd = connectTo(addr, reach, err)) >= 0) {
            break;
        }
        const bool notYet = err == ENOENT || err == ECONNREFUSED || err == EAGAIN;
        if (!notYet || reach.hasExpired()) {
            return fail(
                QStringLiteral("nothing answers on %1 (%2)").arg(serverPath_, errorText(err)));
        }
        QThread::msleep(kRetryMs);
    }
    // Nothing goes to a socket that another user serves.
    const std::optional<uid_t> peer = peerUid(fd);
    if (!peerIsOwnUser(peer, ::geteuid())) {
        ::close(fd);
        return fail(QStringLiteral("%1 is served by %2, not by this user")
                        .arg(serverPath_, userText(peer)));
    }
    const QDeadlineTimer answerDeadline(kAnswerMs);
    bool timedOut = false;
    std::optional<QByteArray> answer;
    if (sendAll(fd, QByteArray(kShowRequest) + '\n', answerDeadline)) {
        answer = readLine(fd, answerDeadline, timedOut);
    }
    ::close(fd);
    if (answer && answer->trimmed() == kShowAnswer) {
        return true;
    }
    if (timedOut) {
        return fail(QStringLiteral("the copy on %1 did not answer within %2 s")
                        .arg(serverPath_)
                        .arg(kAnswerMs / 1000));
    }
    return fail(answer ? QStringLiteral("the copy on %1 gave an unknown answer").arg(serverPath_)
                       : QStringLiteral("the copy on %1 closed the connection without answering")
                             .arg(serverPath_));
}

void SingleInstance::acceptConnections() {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            // Only this user's copies may ask (the folder keeps others out; this holds without).
            if (const std::optional<uid_t> peer = peerUid(fd); !peerIsOwnUser(peer, ::geteuid())) {
                ::close(fd);
                warn(QStringLiteral("refused a connection on %1 from %2 (not this user)")
                         .arg(serverPath_, userText(peer)));
                continue;
            }
            new Connection(
                fd, [this] { emit showRequested(); }, this);
        } else if (errno != EINTR && errno != ECONNABORTED) {
            return; // none left (EAGAIN), or none can be taken now: the notifier tells again
        }
    }
}

} // namespace rivelo
